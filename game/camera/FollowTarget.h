#pragma once
// Eases its own object towards another object's world position plus a fixed world offset, after
// every per-frame update. Each frame it covers speed x delta time (clamped to 0..1) of the
// remaining distance; it never turns its object.

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"

namespace Engine {
class Transform;
}

namespace Orvane::CameraSystem {

class FollowTarget : public Engine::Component {
    ENGINE_TYPE(FollowTarget)
public:
    Engine::Ref<Engine::Transform> target;  // may be missing: the follower then stays put
    float speed = 0.0f;                     // fraction of the remaining distance per second
    glm::vec3 offset{0.0f};                 // goal minus target position, world axes, metres

    void LateUpdate() override;
};

}  // namespace Orvane::CameraSystem
