#pragma once
// The seeded random generator. Float ranges include both ends; integer ranges exclude the upper
// bound (and give the lower one when both are equal). The mapping from raw bits to values is our
// own so a seed gives the same numbers with every standard library.

#include <cstdint>
#include <random>

#include "engine/core/Color.h"

namespace Engine {

class RandomGenerator {
public:
    explicit RandomGenerator(uint64_t seed = 0) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32() { return static_cast<uint32_t>(m_engine()); }
    float Value();                  // 0..1, both included
    float Range(float a, float b);  // a..b, both included
    int Range(int a, int b);        // a..b-1; a when a == b; (b, a] when b < a
    Color ColorHSV(float hueMin, float hueMax, float satMin, float satMax, float valMin,
                   float valMax, float alphaMin = 1.0f, float alphaMax = 1.0f);

private:
    std::mt19937 m_engine;
};

// Static view of the current world's generator, for game code.
class Random {
public:
    static float Value();
    static float Range(float a, float b);
    static int Range(int a, int b);
    static Color ColorHSV(float hueMin, float hueMax, float satMin, float satMax, float valMin,
                          float valMax, float alphaMin = 1.0f, float alphaMax = 1.0f);
    static void InitState(uint64_t seed);
};

}  // namespace Engine
