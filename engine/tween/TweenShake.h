#pragma once
// Private to the tweening library: the rotation shake's pose. A shake runs through seeded random
// waypoints (Euler offsets about its start rotation) and eases between them.

#include <glm/glm.hpp>

#include "engine/tween/TweenSlot.h"

namespace Engine::detail {

// The Euler offset (degrees) of a shake at eased progress f (0 to 1) of its loop.
glm::vec3 ShakeOffset(const TweenSlot& s, const TweenCold& cold, float f);

}  // namespace Engine::detail
