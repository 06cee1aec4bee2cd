// The portable sine, cosine and arc functions against the C library's: within two ulps over a
// sweep of angles and ratios, exact at the special values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "engine/core/PortableMath.h"

namespace {

namespace PM = Engine::PortableMath;

// Compares the portable functions with the C library's double-precision results over many inputs,
// then at chosen special values. The sweeps go through ExpectClose, which rounds the exact result
// to float and asks UlpsApart how many float steps separate the two. UlpsApart reads the bits as
// integers, in which neighbouring floats of one sign differ by 1, and subtracts in 64 bits because
// values of opposite sign can lie further apart than 32 bits hold.
int64_t UlpsApart(float a, float b) {
    if (a == b) return 0;
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    // Negative floats have the top bit set and their integers run the wrong way. Mirroring them
    // gives one rising scale through zero: -0 becomes 0 and the smallest negative float becomes
    // -1.
    if (ia < 0) ia = std::numeric_limits<int32_t>::min() - ia;
    if (ib < 0) ib = std::numeric_limits<int32_t>::min() - ib;
    return std::llabs(static_cast<int64_t>(ia) - ib);
}

// Near a zero of the function the ulp shrinks without end; there the error is judged absolutely.
void ExpectClose(float ours, double exact, const char* what, float at) {
    const float want = static_cast<float>(exact);
    if (std::fabs(exact) < 1e-6)
        EXPECT_NEAR(ours, exact, 1e-7) << what << '(' << at << ')';
    else
        EXPECT_LE(UlpsApart(ours, want), 2)
            << what << '(' << at << ") = " << ours << " vs " << want;
}

TEST(PortableMath, SineAndCosineFollowTheLibraryWithinTwoUlps) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> angle(-1000.0f, 1000.0f);
    for (int i = 0; i < 20000; ++i) {
        // The first 2000 angles step evenly from about -pi to just short of pi, hitting exactly 0
        // at i = 1000. The rest are random and reach many turns away from zero.
        const float a = i < 2000 ? (i - 1000) * 0.0031415926f : angle(rng);
        ExpectClose(PM::Sin(a), std::sin(static_cast<double>(a)), "Sin", a);
        ExpectClose(PM::Cos(a), std::cos(static_cast<double>(a)), "Cos", a);
    }
    EXPECT_EQ(PM::Sin(0.0f), 0.0f);
    EXPECT_EQ(PM::Cos(0.0f), 1.0f);
    EXPECT_TRUE(std::isnan(PM::Sin(std::numeric_limits<float>::infinity())));
}

TEST(PortableMath, ArcFunctionsFollowTheLibraryWithinTwoUlps) {
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < 20000; ++i) {
        const float y = coordinate(rng), x = coordinate(rng), u = unit(rng);
        ExpectClose(PM::Atan2(y, x), std::atan2(static_cast<double>(y), static_cast<double>(x)),
                    "Atan2", y);
        ExpectClose(PM::Asin(u), std::asin(static_cast<double>(u)), "Asin", u);
        ExpectClose(PM::Acos(u), std::acos(static_cast<double>(u)), "Acos", u);
    }
    struct Case {
        float y, x, want;
    };
    const float pi = 3.14159265358979f;
    // The cases cover the axes and opposite quadrants. (1, 1) and (-1, -1) have the same ratio y /
    // x, so only the signs can tell pi/4 from -3pi/4.
    for (const Case& c : {Case{0, 1, 0}, Case{1, 0, pi / 2}, Case{0, -1, pi}, Case{-1, 0, -pi / 2},
                          Case{1, 1, pi / 4}, Case{-1, -1, -3 * pi / 4}, Case{0, 0, 0}})
        EXPECT_FLOAT_EQ(PM::Atan2(c.y, c.x), c.want) << c.y << ", " << c.x;
    EXPECT_FLOAT_EQ(PM::Asin(1.0f), pi / 2);
    EXPECT_FLOAT_EQ(PM::Acos(-1.0f), pi);
    EXPECT_EQ(PM::Acos(1.0f), 0.0f);
    EXPECT_TRUE(std::isnan(PM::Asin(1.5f)));
}

TEST(PortableMath, PowersOfTwoFollowTheLibraryWithinTwoUlps) {
    for (int i = -2000; i <= 2000; ++i) {
        // The inputs run from -34.6 to 34.6. Below about -19.9 the result is under 1e-6 and
        // ExpectClose uses its absolute margin.
        const float x = i * 0.0173f;
        ExpectClose(PM::Exp2(x), std::exp2(static_cast<double>(x)), "Exp2", x);
    }
    // Whole exponents must be exact, since a float holds these powers of two without rounding.
    for (int k = -20; k <= 20; ++k) EXPECT_EQ(PM::Exp2(static_cast<float>(k)), std::ldexp(1.0f, k));
    // 2^200 is past the largest float, just under 2^128, and 2^-200 is below the smallest, 2^-149.
    EXPECT_EQ(PM::Exp2(200.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(PM::Exp2(-200.0f), 0.0f);
}

}  // namespace
