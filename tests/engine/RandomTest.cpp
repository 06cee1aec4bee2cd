// Range rules of the seeded generator.

#include <gtest/gtest.h>

#include <set>

#include "engine/core/Random.h"

using Engine::RandomGenerator;

namespace {

// Draws many values from generators with fixed seeds and checks the bounds, the spread and the
// repeatability of the results. Integer ranges leave out their second bound, even when the bounds
// are reversed, and an empty range returns the bound itself. Colours are checked by working
// saturation and value back out of the channels.
TEST(Random, IntegerRangesExcludeTheUpperBound) {
    RandomGenerator r(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(r.Range(5, 8));
    EXPECT_EQ(seen, (std::set<int>{5, 6, 7}));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(r.Range(5, 5), 5);
    for (int i = 0; i < 200; ++i) {
        int v = r.Range(3, 1);  // reversed bounds: (1, 3]
        EXPECT_TRUE(v == 2 || v == 3) << v;
    }
    for (int i = 0; i < 200; ++i) {
        int v = r.Range(-2, 0);
        EXPECT_TRUE(v == -2 || v == -1) << v;
    }
}

TEST(Random, FloatRangesIncludeBothEnds) {
    RandomGenerator r(11);
    float lo = 10, hi = -10;
    for (int i = 0; i < 200000; ++i) {
        float v = r.Range(0.0f, 1.0f);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // With an even spread about 20 of the 200000 draws fall within 1e-4 of each end, so missing
    // one would be very unlikely.
    EXPECT_LT(lo, 1e-4f);
    EXPECT_GT(hi, 1.0f - 1e-4f);
    EXPECT_FLOAT_EQ(r.Range(2.5f, 2.5f), 2.5f);
}

TEST(Random, SameSeedSameSequence) {
    RandomGenerator a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        int x = a.Range(0, 1000);
        EXPECT_EQ(x, b.Range(0, 1000));
        // Two seeds may agree on a single draw, so the difference is gathered over all 100.
        differs |= x != c.Range(0, 1000);
    }
    EXPECT_TRUE(differs);
}

TEST(Random, HsvColoursStayInsideTheirRanges) {
    RandomGenerator r(3);
    for (int i = 0; i < 500; ++i) {
        // Only the hue varies; saturation is pinned to 0.5 and value to 1. The largest channel
        // must then be 1 and the smallest 0.5, since (1 - 0.5) / 1 = 0.5.
        Engine::Color c = r.ColorHSV(0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f);
        float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
        EXPECT_NEAR(mx, 1.0f, 1e-5f);              // value 1
        EXPECT_NEAR((mx - mn) / mx, 0.5f, 1e-4f);  // saturation 0.5
        EXPECT_FLOAT_EQ(c.a, 1.0f);
    }
    Engine::Color red = Engine::Color::FromHSV(0.0f, 1.0f, 1.0f);
    EXPECT_EQ(red, Engine::Color(1, 0, 0, 1));
    // Hue counts a full turn as 1, so a third of it is green. 1/3 is not exact in a float, hence
    // the tolerance.
    Engine::Color green = Engine::Color::FromHSV(1.0f / 3.0f, 1.0f, 1.0f);
    EXPECT_NEAR(green.g, 1.0f, 1e-5f);
    EXPECT_NEAR(green.r, 0.0f, 1e-5f);
}

}  // namespace
