#pragma once
// The painter: sweeps from `start` to `end` and back, `paintCount` times, while the paint kit's
// decal tool on it paints the shirt below.

#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeDecl.h"
#include "engine/tween/Tween.h"

namespace Orvane::PrintSystem::Painting {

class PainterMovementController : public Engine::Component {
    ENGINE_TYPE(PainterMovementController)
public:
    // When a painting pass starts.
    Engine::EventList onSweep;
    int32_t paintCount = 1;                // sweeps per painting; 0 counts as 1
    Engine::Ref<Engine::Transform> start;  // a sweep begins and ends here
    Engine::Ref<Engine::Transform> end;    // the far point of a sweep
    float paintDuration = 0.0f;            // seconds, start -> end
    float returnDuration = 0.0f;           // seconds, end -> start

    // Runs the sweeps, then calls onComplete once.
    void Paint(std::function<void()> onComplete);

private:
    friend class PaintingManager;
    std::function<void()> m_onComplete;
    Engine::Tween m_sweeps;
};

}  // namespace Orvane::PrintSystem::Painting
