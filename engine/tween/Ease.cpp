/*
 * Turns linear progress t into eased progress with one formula per curve and no stored state, so
 * calls do not depend on each other. A switch holds the short formulas, and the bounce, elastic
 * and flash curves go to helpers above it. Many curves are mirrored from a partner as 1 - g(1 -
 * t), so a change to one side needs the same change on the other. Names come from a table indexed
 * by the enum's number, so its order must follow the enum.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/PortableMath.h"

namespace Engine {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float BACK = 1.70158f;  // overshoot of the back curves (about 10 %)
// InOutBack halves its output, which would shrink the overshoot of plain BACK to about 5 %. The
// larger factor, about 2.595, swings out about 20 % before the halving and so about 10 % after it.
constexpr float BACK_INOUT = BACK * 1.525f;
constexpr float ELASTIC_PERIOD = 0.3f;  // fraction of the duration per wobble
// Measured in u = 2t - 1, which covers 2 units over the duration, so one wobble takes 0.225 of the
// duration.
constexpr float ELASTIC_PERIOD_INOUT = 0.45f;

// Four parabolas of equal curvature whose seams all lie at 1, which keeps the curve continuous.
// This needs N = D * D: at t = 1 / D the first arc gives 7.5625 / 7.5625 = 1.
float OutBounce(float t) {
    constexpr float N = 7.5625f, D = 2.75f;
    if (t < 1.0f / D) return N * t * t;
    if (t < 2.0f / D) {
        // Moves the origin to the lowest point of this arc. For t = 0.5 the shifted value is about
        // -0.0455, and the result is 0.015625 + 0.75 = 0.765625.
        t -= 1.5f / D;
        return N * t * t + 0.75f;
    }
    if (t < 2.5f / D) {
        t -= 2.25f / D;
        return N * t * t + 0.9375f;
    }
    t -= 2.625f / D;
    return N * t * t + 0.984375f;
}

float InElastic(float t) {
    // At t = 0 the formula would leave about -0.0005 instead of 0, so both ends are pinned.
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    // A quarter period of shift makes the sine -1 at u = 0, so the curve arrives at exactly the
    // end value when its envelope is 1.
    constexpr float S = ELASTIC_PERIOD / 4.0f;
    float u = t - 1.0f;
    return -PortableMath::Exp2(10.0f * u) *
           PortableMath::Sin((u - S) * (2.0f * PI) / ELASTIC_PERIOD);
}

float OutElastic(float t) {
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    constexpr float S = ELASTIC_PERIOD / 4.0f;
    return PortableMath::Exp2(-10.0f * t) *
               PortableMath::Sin((t - S) * (2.0f * PI) / ELASTIC_PERIOD) +
           1.0f;
}

float InOutElastic(float t) {
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    constexpr float S = ELASTIC_PERIOD_INOUT / 4.0f;
    float u = 2.0f * t - 1.0f;
    float w = PortableMath::Sin((u - S) * (2.0f * PI) / ELASTIC_PERIOD_INOUT);
    // Both halves give 0.5 at u = 0, where w is -1, so the envelope can switch from growing to
    // fading without a step.
    if (u < 0.0f) return -0.5f * PortableMath::Exp2(10.0f * u) * w;
    return 0.5f * PortableMath::Exp2(-10.0f * u) * w + 1.0f;
}

// A triangle wave of FLASH_SWINGS half-periods, each half shaped by `shape`.
template <class F>
float FlashWave(float t, F shape) {
    if (t <= 0.0f) return 0.0f;
    // Past the end the wave would begin another swing: with a linear shape, t = 1.1 would give
    // 0.5.
    if (t >= 1.0f) return 1.0f;
    float x = t * FLASH_SWINGS;
    int half = static_cast<int>(x);
    float s = shape(x - static_cast<float>(half));
    // Even halves rise and odd ones fall. With 5 swings and a linear shape, t = 0.25 gives x =
    // 1.25, half 1 and s = 0.25, so the result is 0.75. The halves join only if `shape` maps 0 to
    // 0 and 1 to 1.
    return (half % 2 == 0) ? s : 1.0f - s;
}

}  // namespace

// t is not clamped here, and the polynomial curves extrapolate outside [0, 1]; TweenManager::Apply
// clamps before it calls.
float Evaluate(Ease ease, float t) {
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.0f - PortableMath::Cos(t * PI * 0.5f);
        case Ease::OutSine:
            return PortableMath::Sin(t * PI * 0.5f);
        case Ease::InOutSine:
            return -0.5f * (PortableMath::Cos(PI * t) - 1.0f);
        case Ease::InQuad:
            return t * t;
        case Ease::Unset:
        case Ease::OutQuad:
            return t * (2.0f - t);
        case Ease::InOutQuad:
            // The factor 2 makes each half reach 0.5 at t = 0.5. The higher powers need 4, 8 and
            // 16 for the same reason, e.g. 4 * 0.125 = 0.5 for the cubic.
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            float u = 1.0f - t;
            return 1.0f - 4.0f * u * u * u;
        }
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart: {
            float u = 1.0f - t;
            return 1.0f - u * u * u * u;
        }
        case Ease::InOutQuart: {
            if (t < 0.5f) return 8.0f * t * t * t * t;
            float u = 1.0f - t;
            return 1.0f - 8.0f * u * u * u * u;
        }
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint: {
            float u = 1.0f - t;
            return 1.0f - u * u * u * u * u;
        }
        case Ease::InOutQuint: {
            if (t < 0.5f) return 16.0f * t * t * t * t * t;
            float u = 1.0f - t;
            return 1.0f - 16.0f * u * u * u * u * u;
        }
        // The exponential curves are pinned to exact 0 and 1 at the ends (2^-10 would be left).
        case Ease::InExpo:
            return t <= 0.0f ? 0.0f : PortableMath::Exp2(10.0f * (t - 1.0f));
        case Ease::OutExpo:
            return t >= 1.0f ? 1.0f : 1.0f - PortableMath::Exp2(-10.0f * t);
        case Ease::InOutExpo:
            if (t <= 0.0f) return 0.0f;
            if (t >= 1.0f) return 1.0f;
            return t < 0.5f ? 0.5f * PortableMath::Exp2(20.0f * t - 10.0f)
                            : 1.0f - 0.5f * PortableMath::Exp2(-20.0f * t + 10.0f);
        case Ease::InCirc:
            // The max keeps a t just beyond 1 from taking the root of a negative number, which
            // would give NaN.
            return 1.0f - std::sqrt(std::max(0.0f, 1.0f - t * t));
        case Ease::OutCirc: {
            float u = t - 1.0f;
            return std::sqrt(std::max(0.0f, 1.0f - u * u));
        }
        case Ease::InOutCirc: {
            if (t < 0.5f) return 0.5f * (1.0f - std::sqrt(std::max(0.0f, 1.0f - 4.0f * t * t)));
            // Maps the second half to u from -1 to 0, e.g. t = 0.75 gives u = -0.5 and a result of
            // about 0.933.
            float u = 2.0f * t - 2.0f;
            return 0.5f * (std::sqrt(std::max(0.0f, 1.0f - u * u)) + 1.0f);
        }
        case Ease::InElastic:
            return InElastic(t);
        case Ease::OutElastic:
            return OutElastic(t);
        case Ease::InOutElastic:
            return InOutElastic(t);
        case Ease::InBack:
            return t * t * ((BACK + 1.0f) * t - BACK);
        case Ease::OutBack: {
            float u = t - 1.0f;
            return u * u * ((BACK + 1.0f) * u + BACK) + 1.0f;
        }
        case Ease::InOutBack: {
            float u = 2.0f * t;
            if (u < 1.0f) return 0.5f * (u * u * ((BACK_INOUT + 1.0f) * u - BACK_INOUT));
            // Shifts the second half from 1..2 to -1..0; both formulas give 0.5 at the join.
            u -= 2.0f;
            return 0.5f * (u * u * ((BACK_INOUT + 1.0f) * u + BACK_INOUT) + 2.0f);
        }
        case Ease::InBounce:
            return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t))
                            : 0.5f * OutBounce(2.0f * t - 1.0f) + 0.5f;
        case Ease::Flash:
            return FlashWave(t, [](float s) { return s; });
        case Ease::InFlash:
            return FlashWave(t, [](float s) { return s * s; });
        case Ease::OutFlash:
            return FlashWave(t, [](float s) { return s * (2.0f - s); });
        case Ease::InOutFlash:
            return FlashWave(t, [](float s) {
                return s < 0.5f ? 2.0f * s * s : 1.0f - 2.0f * (1.0f - s) * (1.0f - s);
            });
    }
    return t * (2.0f - t);  // numbers outside the table: the default curve
}

const char* EaseName(Ease ease) {
    // A missing string would leave a null at the end of the table, while one too many does not
    // compile.
    static const char* const NAMES[EASE_COUNT] = {
        "Unset",      "Linear",       "InSine",  "OutSine",  "InOutSine",  "InQuad",
        "OutQuad",    "InOutQuad",    "InCubic", "OutCubic", "InOutCubic", "InQuart",
        "OutQuart",   "InOutQuart",   "InQuint", "OutQuint", "InOutQuint", "InExpo",
        "OutExpo",    "InOutExpo",    "InCirc",  "OutCirc",  "InOutCirc",  "InElastic",
        "OutElastic", "InOutElastic", "InBack",  "OutBack",  "InOutBack",  "InBounce",
        "OutBounce",  "InOutBounce",  "Flash",   "InFlash",  "OutFlash",   "InOutFlash"};
    int i = static_cast<int>(ease);
    return (i >= 0 && i < EASE_COUNT) ? NAMES[i] : nullptr;
}

}  // namespace Engine
