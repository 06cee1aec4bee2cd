// Easing curves at their key points.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/tween/Ease.h"

using namespace Engine;

namespace {

// Checks Evaluate for single points on the curves, for both ends of every curve, and for the link
// between an ease's number and its name. Each EaseCase holds one curve, one time and the value
// expected there, and the parameterised test runs once per case.
struct EaseCase {
    Ease ease;
    float t;
    float expected;
};

class EaseAt : public testing::TestWithParam<EaseCase> {};

TEST_P(EaseAt, GivesTheCurveValue) {
    const EaseCase& c = GetParam();
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-4f) << EaseName(c.ease) << " at " << c.t;
}

INSTANTIATE_TEST_SUITE_P(
    KeyPoints, EaseAt,
    testing::Values(
        EaseCase{Ease::Linear, 0.25f, 0.25f}, EaseCase{Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
        EaseCase{Ease::OutSine, 0.5f, std::sqrt(0.5f)}, EaseCase{Ease::InOutSine, 0.5f, 0.5f},
        EaseCase{Ease::InOutSine, 0.25f, 0.5f - 0.5f * std::sqrt(0.5f)},
        EaseCase{Ease::InQuad, 0.5f, 0.25f}, EaseCase{Ease::OutQuad, 0.5f, 0.75f},
        EaseCase{Ease::Unset, 0.5f, 0.75f},  // unset is out-quad
        EaseCase{Ease::InOutQuad, 0.25f, 0.125f}, EaseCase{Ease::InCubic, 0.5f, 0.125f},
        EaseCase{Ease::OutCubic, 0.5f, 0.875f}, EaseCase{Ease::InOutCubic, 0.25f, 0.0625f},
        EaseCase{Ease::InQuart, 0.5f, 0.0625f}, EaseCase{Ease::OutQuart, 0.5f, 0.9375f},
        EaseCase{Ease::InQuint, 0.5f, 0.03125f}, EaseCase{Ease::OutQuint, 0.5f, 0.96875f},
        EaseCase{Ease::InOutQuint, 0.75f, 0.984375f}, EaseCase{Ease::InExpo, 0.5f, 1.0f / 32.0f},
        EaseCase{Ease::OutExpo, 0.5f, 1.0f - 1.0f / 32.0f}, EaseCase{Ease::InOutExpo, 0.5f, 0.5f},
        EaseCase{Ease::InCirc, 0.5f, 1.0f - std::sqrt(0.75f)},
        EaseCase{Ease::OutCirc, 0.5f, std::sqrt(0.75f)}, EaseCase{Ease::InOutCirc, 0.5f, 0.5f},
        EaseCase{Ease::OutElastic, 0.1f, 1.25f}, EaseCase{Ease::InElastic, 0.9f, -0.25f},
        EaseCase{Ease::InOutElastic, 0.5f, 0.5f}, EaseCase{Ease::InBack, 0.5f, -0.0876975f},
        EaseCase{Ease::OutBack, 0.5f, 1.0876975f}, EaseCase{Ease::InOutBack, 0.5f, 0.5f},
        EaseCase{Ease::OutBounce, 0.5f, 0.765625f}, EaseCase{Ease::InBounce, 0.5f, 0.234375f},
        EaseCase{Ease::InOutBounce, 0.25f, 0.1171875f},
        // Flash: five swings, so at 1/5 it has reached the end value and at 2/5 it is back.
        EaseCase{Ease::Flash, 0.2f, 1.0f}, EaseCase{Ease::Flash, 0.4f, 0.0f},
        EaseCase{Ease::Flash, 0.1f, 0.5f}, EaseCase{Ease::InFlash, 0.1f, 0.25f},
        EaseCase{Ease::OutFlash, 0.1f, 0.75f}, EaseCase{Ease::InOutFlash, 0.3f, 0.5f}));

// The tolerance is tight enough to catch a curve that only comes close to its ends: a plain
// 2^(10(t - 1)) gives about 0.001 at t = 0, which would fail here.
TEST(EaseEnds, EveryCurveStartsAtZeroAndEndsAtOne) {
    for (int i = 0; i < EASE_COUNT; ++i) {
        Ease e = static_cast<Ease>(i);
        EXPECT_NEAR(Evaluate(e, 0.0f), 0.0f, 1e-6f) << EaseName(e);
        EXPECT_NEAR(Evaluate(e, 1.0f), 1.0f, 1e-6f) << EaseName(e);
    }
}

// Pins the numeric values, so an enumerator added or moved in the middle shows up as a wrong name
// further on. The table samples the range instead of listing every number.
TEST(EaseNumbers, MatchTheDataNumbering) {
    struct Named {
        int number;
        const char* name;
    };
    const Named table[] = {
        {0, "Unset"},        {1, "Linear"},      {2, "InSine"},     {4, "InOutSine"},
        {5, "InQuad"},       {10, "InOutCubic"}, {11, "InQuart"},   {16, "InOutQuint"},
        {17, "InExpo"},      {22, "InOutCirc"},  {23, "InElastic"}, {27, "OutBack"},
        {31, "InOutBounce"}, {32, "Flash"},      {33, "InFlash"},   {35, "InOutFlash"}};
    for (const Named& n : table) EXPECT_STREQ(EaseName(static_cast<Ease>(n.number)), n.name);
    // 36 is one past InOutFlash, the last named curve, and has to give a null name.
    EXPECT_EQ(EaseName(static_cast<Ease>(36)), nullptr);
    // Numbers outside the table fall back to the default curve rather than failing.
    EXPECT_NEAR(Evaluate(static_cast<Ease>(99), 0.5f), 0.75f, 1e-6f);
}

}  // namespace
