#pragma once
// Private to the tweening library: the jump's arc. A jump moves like a position tween and adds,
// on the vertical, one parabola per hop.

#include <algorithm>
#include <cmath>

#include "engine/tween/TweenSlot.h"

namespace Engine::detail {

// The height added at eased progress f: each hop is a parabola over its share of the (eased)
// way, and the tween lands on its target.
inline float JumpLift(const TweenSlot& s, float f) {
    float fc = std::clamp(f, 0.0f, 1.0f);
    float hops = fc * s.param1;
    float ph = hops - std::floor(hops);
    if (fc >= 1.0f) ph = 0.0f;
    return s.param0 * 4.0f * ph * (1.0f - ph);
}

}  // namespace Engine::detail
