#pragma once
// The camera of the printing mode: moves between four fixed stations as the stages change.

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"
#include "engine/tween/Ease.h"

namespace Orvane::CameraSystem {

// A camera station: world position, world Euler angles (degrees), the move's duration (seconds)
// and ease.
struct Repositioner {
    ENGINE_TYPE_NAMED(Repositioner, "Orvane.CameraSystem.Repositioner")
public:
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};
    float duration = 0.0f;
    Engine::Ease ease = Engine::Ease::Unset;
};

class PrintCameraController : public Engine::Component {
    ENGINE_TYPE(PrintCameraController)
public:
    Repositioner teleportToStart;
    Repositioner teleportToPrint;
    Repositioner moveToColorSelection;
    Repositioner moveToPrintSlowly;

    void MoveToStart();
    void MoveToPrint();
    void MoveToColorSelection();
    void MoveToPrintSlowly();

private:
    // Position and rotation together, the rotation the shortest way. A running move is not
    // stopped: the newer one simply wins where both drive the camera.
    void Reposition(const Repositioner& repositioner);
};

}  // namespace Orvane::CameraSystem
