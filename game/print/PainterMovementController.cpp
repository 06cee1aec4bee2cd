/*
 * Builds one looping tween sequence per painting: out to `end`, back to `start`, repeated. The
 * caller's callback waits in m_onComplete until the last loop is done. PaintingManager, a friend,
 * stops the sequence and clears that callback when a visit is abandoned.
 */
#include "game/print/PainterMovementController.h"

#include <algorithm>

#include "engine/data/Codecs.h"
#include "engine/tween/TweenCodecs.h"

namespace Orvane::PrintSystem::Painting {

ENGINE_REGISTER(PainterMovementController) {
    using P = PainterMovementController;
    t.Field("paintCount", &P::paintCount).Range(0, 100);
    t.Field("onSweep", &P::onSweep);
    t.Field("start", &P::start).Required();
    t.Field("end", &P::end).Required();
    t.Field("paintDuration", &P::paintDuration).Range(0, 60);
    t.Field("returnDuration", &P::returnDuration).Range(0, 60);
    t.DumpOnly("m_sweeps", &P::m_sweeps);
}

void PainterMovementController::Paint(std::function<void()> onComplete) {
    m_onComplete = std::move(onComplete);
    // Fires once per call to Paint, not once per loop.
    onSweep.Invoke();
    Engine::Transform* from = start.Get();
    Engine::Transform* to = end.Get();
    auto& tweens = GetWorld().GetService<Engine::TweenManager>();
    Engine::Tween sweeps = tweens.Sequence();
    // The first move sets out from wherever the painter stands, since only its target is given;
    // later loops set out from `start`, where the return move ended.
    if (from && to) {
        sweeps
            .Append(tweens.Move(GetTransform(), to->Position(), paintDuration)
                        .SetEase(Engine::Ease::InOutSine))
            .Append(tweens.Move(GetTransform(), from->Position(), returnDuration)
                        .SetEase(Engine::Ease::InOutSine));
    }
    // Three sweeps of 2 s out and 1 s back take 9 s in all.
    m_sweeps = sweeps.SetLoops(std::max(paintCount, 1), Engine::LoopType::Restart)
                   .SetLink(*this)
                   .OnComplete([this] {
                       // Moved out first: the callback may start the next painting.
                       auto done = std::move(m_onComplete);
                       // A moved-from std::function has no guaranteed content, so it is emptied
                       // explicitly. This must happen before the call, or it would wipe the
                       // callback of a painting started inside it.
                       m_onComplete = nullptr;
                       if (done) done();
                   });
}

}  // namespace Orvane::PrintSystem::Painting
