#include "game/camera/PrintCameraController.h"

#include "engine/data/Codecs.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenCodecs.h"

namespace Orvane::CameraSystem {

ENGINE_REGISTER(Repositioner) {
    t.Field("position", &Repositioner::position);
    t.Field("rotation", &Repositioner::rotation);
    t.Field("duration", &Repositioner::duration).Range(0, 600);
    t.Field("ease", &Repositioner::ease);
}

ENGINE_REGISTER(PrintCameraController) {
    using P = PrintCameraController;
    t.Field("teleportToStart", &P::teleportToStart);
    t.Field("teleportToPrint", &P::teleportToPrint);
    t.Field("moveToColorSelection", &P::moveToColorSelection);
    t.Field("moveToPrintSlowly", &P::moveToPrintSlowly);
    t.Method("MoveToStart", &P::MoveToStart);
    t.Method("MoveToPrint", &P::MoveToPrint);
    t.Method("MoveToColorSelection", &P::MoveToColorSelection);
    t.Method("MoveToPrintSlowly", &P::MoveToPrintSlowly);
}

void PrintCameraController::MoveToStart() {
    Reposition(teleportToStart);
}
void PrintCameraController::MoveToPrint() {
    Reposition(teleportToPrint);
}
void PrintCameraController::MoveToColorSelection() {
    Reposition(moveToColorSelection);
}
void PrintCameraController::MoveToPrintSlowly() {
    Reposition(moveToPrintSlowly);
}

void PrintCameraController::Reposition(const Repositioner& r) {
    auto& tweens = GetWorld().GetService<Engine::TweenManager>();
    Engine::Transform& self = GetTransform();
    if (r.duration <= 0.0f) {
        // A teleport lands now: as a tween it would only start in the next frame, and the frame
        // between would show the studio from wherever the camera was left (the close-up of
        // the last visit) through the clearing fade.
        tweens.KillInvolving([&self](const Engine::Object& o) { return &o == &self; });
        self.SetPosition(r.position);
        self.SetEulerAngles(r.rotation);
        return;
    }
    tweens.Sequence()
        .Append(tweens.Move(self, r.position, r.duration).SetEase(r.ease))
        .Join(
            tweens.Rotate(self, r.rotation, r.duration, Engine::RotateMode::Fast).SetEase(r.ease));
}

}  // namespace Orvane::CameraSystem
