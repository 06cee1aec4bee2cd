// Jumps: the factories of world and local jumps (power and hop count kept in the slot's
// parameters); the arc itself is JumpLift in TweenJump.h.

#include "engine/tween/TweenJump.h"

#include <algorithm>

#include "engine/core/Transform.h"

namespace Engine {

using namespace detail;

Tween TweenManager::Jump(Transform& t, const glm::vec3& to, float power, int jumps, float d) {
    uint32_t i = NewSlot(KIND_JUMP, VALUE_VEC3, &t, d);
    TweenSlot& s = At(i);
    s.context = &t;
    Cold(i).given = glm::vec4(to, 0.0f);
    s.param0 = power;
    s.param1 = static_cast<float>(std::max(1, jumps));
    return Handle(i);
}
Tween TweenManager::LocalJump(Transform& t, const glm::vec3& to, float power, int jumps, float d) {
    Tween h = Jump(t, to, power, jumps, d);
    At(h.m_index).kind = KIND_LOCAL_JUMP;
    return h;
}

}  // namespace Engine
