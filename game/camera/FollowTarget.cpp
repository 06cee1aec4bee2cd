#include "game/camera/FollowTarget.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/Codecs.h"

namespace Orvane::CameraSystem {

ENGINE_REGISTER(FollowTarget) {
    t.Field("target", &FollowTarget::target);
    t.Field("speed", &FollowTarget::speed).Range(-1000, 1000);  // below 0 the follow fraction clamps to standing still
    t.Field("offset", &FollowTarget::offset).Range(-1000, 1000);
}

void FollowTarget::LateUpdate() {
    const Engine::Transform* followed = target.Get();
    if (!followed) return;
    const float t = std::clamp(speed * Engine::Time::DeltaTime(), 0.0f, 1.0f);
    const glm::vec3 goal = followed->Position() + offset;
    Engine::Transform& self = GetTransform();
    // Weighted form so t = 1 lands exactly on the goal and t = 0 leaves the position untouched.
    self.SetPosition(self.Position() * (1.0f - t) + goal * t);
}

}  // namespace Orvane::CameraSystem
