/*
 * Gives game code static access to the current World's time and random generator, so a World must
 * exist before those calls are made. The generator maps raw 32-bit draws to floats, integers and
 * colours with its own arithmetic, and colours pass on through the hue conversion here. Log lines
 * take a separate path through one process-wide sink and need no World.
 */
#include <cmath>
#include <iostream>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace Engine {

// --- Time ------------------------------------------------------------------------------------

float Time::DeltaTime() {
    return World::Current().GetTime().deltaTime;
}
double Time::Elapsed() {
    return World::Current().GetTime().elapsed;
}
int64_t Time::FrameCount() {
    return World::Current().GetTime().frameCount;
}
int Time::TargetFrameRate() {
    return World::Current().GetTime().targetFrameRate;
}
void Time::SetTargetFrameRate(int fps) {
    World::Current().GetTime().targetFrameRate = fps;
}

// --- Colour ----------------------------------------------------------------------------------

Color Color::FromHSV(float h, float s, float v, float a) {
    // Keeps the fraction, so hue repeats each whole turn: -0.25 becomes 0.75.
    h = h - std::floor(h);
    float c = v * s;
    float hp = h * 6.0f;
    float x = c * (1.0f - std::fabs(std::fmod(hp, 2.0f) - 1.0f));
    float r = 0, g = 0, b = 0;
    // hp counts sixths of the wheel: hue 0.25 with s = v = 1 gives hp 1.5, x 0.5 and case 1, so
    // (0.5, 1, 0). The % 6 takes an hp rounded up to 6 back to red.
    switch (static_cast<int>(hp) % 6) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    float m = v - c;
    return {r + m, g + m, b + m, a};
}

// --- Random ----------------------------------------------------------------------------------

void RandomGenerator::Seed(uint64_t seed) {
    std::seed_seq seq{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32)};
    m_engine.seed(seq);
}

float RandomGenerator::Value() {
    // 24 random bits over 2^24 - 1 steps: 0 and 1 are both reachable.
    uint32_t bits = NextU32() >> 8;
    return static_cast<float>(bits) / 16777215.0f;
}

float RandomGenerator::Range(float a, float b) {
    float v = a + (b - a) * Value();
    // Rounding can step just past an end; min and max also allow a > b.
    return std::clamp(v, std::min(a, b), std::max(a, b));
}

int RandomGenerator::Range(int a, int b) {
    if (a == b) return a;
    int64_t lo = a, hi = b;
    if (b < a) {
        // Range(5, 2) becomes lo 3 and hi 6, so 3, 4 or 5. In 64 bits the + 1 cannot overflow.
        lo = static_cast<int64_t>(b) + 1;
        hi = static_cast<int64_t>(a) + 1;
    }
    uint64_t span = static_cast<uint64_t>(hi - lo);
    // Rejection keeps every value equally likely.
    uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
    uint64_t r;
    do {
        r = NextU32();
    } while (r >= limit);
    return static_cast<int>(lo + static_cast<int64_t>(r % span));
}

Color RandomGenerator::ColorHSV(float hueMin, float hueMax, float satMin, float satMax,
                                float valMin, float valMax, float alphaMin, float alphaMax) {
    // Separate statements fix the order of the four draws, which C++ leaves open for function
    // arguments.
    float h = Range(hueMin, hueMax);
    float s = Range(satMin, satMax);
    float v = Range(valMin, valMax);
    float a = Range(alphaMin, alphaMax);
    // A hue of exactly 1 is the same red as 0.
    return Color::FromHSV(h >= 1.0f ? 0.0f : h, s, v, a);
}

float Random::Value() {
    return World::Current().GetRandom().Value();
}
float Random::Range(float a, float b) {
    return World::Current().GetRandom().Range(a, b);
}
int Random::Range(int a, int b) {
    return World::Current().GetRandom().Range(a, b);
}
Color Random::ColorHSV(float h0, float h1, float s0, float s1, float v0, float v1, float a0,
                       float a1) {
    return World::Current().GetRandom().ColorHSV(h0, h1, s0, s1, v0, v1, a0, a1);
}
void Random::InitState(uint64_t seed) {
    World::Current().GetRandom().Seed(seed);
}

// --- Log -------------------------------------------------------------------------------------

namespace {
Log::Sink& CurrentSink() {
    // Built on first use, so it is ready even for lines logged during static construction.
    static Log::Sink s_sink;
    return s_sink;
}
}  // namespace

void Log::Write(LogLevel level, std::string_view line) {
    if (auto& sink = CurrentSink()) {
        sink(level, line);
        return;
    }
    if (level == LogLevel::Info) {
        std::cout << line << '\n';
    } else {
        std::cerr << (level == LogLevel::Warning ? "warning: " : "error: ") << line << '\n';
    }
}

// Returns the old sink so the caller can restore it; an empty one sends lines to the standard
// streams again.
Log::Sink Log::SetSink(Sink sink) {
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

}  // namespace Engine
