/*
 * Holds a colour as four floats, opaque white by default, and stores channel values as given,
 * without clamping.
 */
#pragma once
// Linear RGBA colour, each channel 0..1.

#include <algorithm>

namespace Engine {

struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;

    // Blends alpha too; t is not limited, so 1.5 runs past y.
    static Color Lerp(const Color& x, const Color& y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                x.a + (y.a - x.a) * t};
    }
    // Hue, saturation and value each 0..1.
    static Color FromHSV(float h, float s, float v, float a = 1.0f);
};

}  // namespace Engine
