// Rotation shakes: the factory, which draws the shake's seed, and the waypoints the shake swings
// through.

#include "engine/tween/TweenShake.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"

namespace Engine {

using namespace detail;

namespace {

uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
float Unit(uint32_t h) {
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}  // [0, 1)

// Waypoint i of n of a rotation shake (Euler offsets in degrees); the first and last are zero.
glm::vec3 ShakePoint(const TweenSlot& s, const TweenCold& cold, int i, int n) {
    if (i <= 0 || i >= n) return glm::vec3(0.0f);
    glm::vec3 strength(cold.given);
    bool harmonic = s.shakeMode == 1;
    float fade = cold.fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(n) : 1.0f;
    // One main direction per shake; the swings alternate along it.
    uint32_t h0 = Hash(cold.seed);
    glm::vec3 base(Unit(h0) * 2.0f - 1.0f, Unit(Hash(h0 + 1)) * 2.0f - 1.0f,
                   Unit(Hash(h0 + 2)) * 2.0f - 1.0f);
    if (glm::dot(base, base) < 1e-4f) base = glm::vec3(0, 1, 0);
    base = glm::normalize(base);
    if (i % 2 == 0) base = -base;
    uint32_t h = Hash(cold.seed ^ (static_cast<uint32_t>(i) * 0x9e3779b9u));
    float spread = s.param1 * (harmonic ? 0.5f : 1.0f);
    float turn = glm::radians((Unit(h) * 2.0f - 1.0f) * spread);
    glm::vec3 axis(Unit(Hash(h + 1)) * 2.0f - 1.0f, Unit(Hash(h + 2)) * 2.0f - 1.0f,
                   Unit(Hash(h + 3)) * 2.0f - 1.0f);
    axis = glm::cross(base, axis);
    glm::vec3 dir = base;
    if (glm::dot(axis, axis) > 1e-6f) dir = Rotation::AngleAxis(glm::degrees(turn), axis) * base;
    float size = harmonic ? 1.0f : 0.5f + 0.5f * Unit(Hash(h + 4));
    return dir * strength * (fade * size);
}

}  // namespace

Tween TweenManager::ShakeRotation(Transform& t, float d, const glm::vec3& strength, int vibrato,
                                  float randomness, bool fadeOut, ShakeRandomness mode) {
    uint32_t i = NewSlot(KIND_SHAKE, VALUE_QUAT, &t, d);
    TweenSlot& s = At(i);
    s.context = &t;
    Cold(i).given = glm::vec4(strength, 0.0f);
    s.param0 = static_cast<float>(std::max(1, vibrato));
    s.param1 = std::clamp(randomness, 0.0f, 180.0f);
    Cold(i).fadeOut = fadeOut;
    s.shakeMode = static_cast<uint8_t>(mode == ShakeRandomness::Harmonic ? 1 : 0);
    s.ease =
        static_cast<uint8_t>(Ease::Linear);  // swings evenly spaced in time unless told otherwise
    m_randomState = Hash(m_randomState + 0x9e3779b9u);
    Cold(i).seed = m_randomState;
    return Handle(i);
}

namespace detail {

glm::vec3 ShakeOffset(const TweenSlot& s, const TweenCold& cold, float f) {
    int n = std::max(2, static_cast<int>(std::lround(s.param0 * s.duration)));
    float x = std::clamp(f, 0.0f, 1.0f) * static_cast<float>(n);
    int i = std::min(static_cast<int>(x), n - 1);
    float k = x - static_cast<float>(i);
    k = k * k * (3.0f - 2.0f * k);
    return glm::mix(ShakePoint(s, cold, i, n), ShakePoint(s, cold, i + 1, n), k);
}

}  // namespace detail

}  // namespace Engine
