#pragma once
// Easing curves. The numbers are the ones scene data stores: 0 unset (the library default,
// OutQuad), 1 linear, then In/Out/InOut of each family, then the flash curves.

#include <cstdint>

namespace Engine {

enum class Ease : int32_t {
    Unset = 0,
    Linear = 1,
    InSine = 2,
    OutSine = 3,
    InOutSine = 4,
    InQuad = 5,
    OutQuad = 6,
    InOutQuad = 7,
    InCubic = 8,
    OutCubic = 9,
    InOutCubic = 10,
    InQuart = 11,
    OutQuart = 12,
    InOutQuart = 13,
    InQuint = 14,
    OutQuint = 15,
    InOutQuint = 16,
    InExpo = 17,
    OutExpo = 18,
    InOutExpo = 19,
    InCirc = 20,
    OutCirc = 21,
    InOutCirc = 22,
    InElastic = 23,
    OutElastic = 24,
    InOutElastic = 25,
    InBack = 26,
    OutBack = 27,
    InOutBack = 28,
    InBounce = 29,
    OutBounce = 30,
    InOutBounce = 31,
    Flash = 32,
    InFlash = 33,
    OutFlash = 34,
    InOutFlash = 35,
};

inline constexpr Ease DEFAULT_EASE = Ease::OutQuad;
inline constexpr int32_t EASE_COUNT = 36;

// The curve value at t in [0, 1]: 0 at t = 0 and 1 at t = 1 for every curve; elastic and back
// leave [0, 1] on the way. Unset and out-of-range numbers evaluate as DEFAULT_EASE.
float Evaluate(Ease ease, float t);

// The name scene files may use instead of the number ("InOutSine"); null for an unknown number.
const char* EaseName(Ease ease);

// Flash curves swing between the start and the end value this many half-periods (odd, so the
// curve ends at the end value).
inline constexpr int FLASH_SWINGS = 5;

}  // namespace Engine
