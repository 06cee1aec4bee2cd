// Single tweens: timing, loops, relative values, rotations, jumps, shakes, control and handles.

#include <gtest/gtest.h>

#include "TweenFixture.h"
#include "engine/core/Transform.h"

using namespace Engine;
using namespace TweenTesting;

namespace {

// Checks single tweens by stepping a world in frames of 0.05 s and comparing transforms, callback
// counts and handle state after a known number of frames. The shared fixture supplies one object,
// its transform and the world's tween manager; a test asks the manager for a tween, chains
// settings on the returned handle and then steps. Expected values come from frames times 0.05 over
// the duration, so the tests that sample midway mostly set a linear ease. Loops, rotations and
// shakes run one body over a table of cases. Later tests cover control through the handle,
// destruction of targets, callbacks that change tweens during a step, and handles that outlive
// their world.
class TweenTest : public TweenFixture {};

TEST_F(TweenTest, MovesOverItsDurationWithTheEaseAndCompletesOnce) {
    int completions = 0;
    Tween tw = tweens.LocalMove(t, {0, 2, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] {
        ++completions;
    });
    // Ten frames are 0.5 s, half of the duration, so the linear ease puts y at 0.5 * 2 = 1.
    Step(10);
    ExpectVec(t.LocalPosition(), {0, 1, 0});
    Step(10);
    ExpectVec(t.LocalPosition(), {0, 2, 0});
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(tw.IsValid());  // removed once finished
    // Extra frames past the end would raise the count again if a finished tween were still
    // advanced.
    Step(5);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, UnsetEaseIsOutQuad) {
    tweens.LocalMove(t, {4, 0, 0}, 1.0f);
    // At half time the out-quad curve gives 1 - (1 - 0.5)^2 = 0.75, so x is 3 of 4. A linear
    // default would give 2.
    Step(10);
    EXPECT_NEAR(t.LocalPosition().x, 4.0f * 0.75f, 1e-4f);
}

TEST_F(TweenTest, DelayWaitsBeforeTheStartValueIsRead) {
    tweens.LocalMove(t, {0, 2, 0}, 1.0f).SetDelay(0.5f).SetEase(Ease::Linear);
    Step(5);  // still waiting
    ExpectVec(t.LocalPosition(), {0, 0, 0});
    t.SetLocalPosition({0, 1, 0});  // moved during the delay: the tween starts from here
    Step(15);                       // the rest of the delay and half the move
    // The fifteen frames are 0.75 s: 0.25 s ends the delay and 0.5 s is half of the way from y 1
    // to y 2. A start read at creation would give y 1 here.
    ExpectVec(t.LocalPosition(), {0, 1.5f, 0});
    Step(10);
    ExpectVec(t.LocalPosition(), {0, 2, 0});
}

TEST_F(TweenTest, RelativeEndsAtTheStartPlusTheGivenValue) {
    t.SetLocalPosition({1, 1, 1});
    tweens.LocalMove(t, {0, 2, 0}, 0.5f).SetRelative().SetDelay(0.25f);
    t.SetLocalPosition({3, 0, 0});  // start read after the delay, not at creation
    // One second covers the 0.25 s delay and the 0.5 s move. The end is (3, 0, 0) + (0, 2, 0);
    // with the start taken at creation it would be (1, 3, 1).
    Step(20);
    ExpectVec(t.LocalPosition(), {3, 2, 0});
}

// One row of the loop table. A negative loop count means endless, and the length of expected
// decides how long the test runs, so rows for finite tweens repeat their last value to show that
// it stays.
struct LoopCase {
    const char* name;
    LoopType type;
    int loops;
    std::vector<float> expected;  // x after every 0.25 s (frames 5, 10, ...)
};

class LoopTest : public TweenFixture, public testing::WithParamInterface<LoopCase> {};

TEST_P(LoopTest, FollowsTheLoopType) {
    const LoopCase& c = GetParam();
    int completions = 0;
    tweens.LocalMove(t, {1, 0, 0}, 0.5f)
        .SetEase(Ease::Linear)
        .SetLoops(c.loops, c.type)
        .OnComplete([&] { ++completions; });
    std::vector<float> xs;
    for (size_t i = 0; i < c.expected.size(); ++i) {
        // Five frames are 0.25 s, half of one 0.5 s loop, so the samples fall in turn on the
        // middle and on the end of a loop.
        Step(5);
        xs.push_back(t.LocalPosition().x);
    }
    ASSERT_EQ(xs.size(), c.expected.size());
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i], c.expected[i], 1e-4f) << c.name << " sample " << i;
    // An endless tween has no end to report; the other rows complete once for the whole tween, not
    // once per loop.
    EXPECT_EQ(completions, c.loops < 0 ? 0 : 1);
}

// The sample on a loop boundary tells the types apart. After 0.5 s restart already reads 0, the
// start of its second loop, while yoyo reads 1 and turns back. Incremental begins each loop where
// the last one ended, so three loops finish at x 3. The last restart loop stays at 1 instead of
// wrapping to 0.
INSTANTIATE_TEST_SUITE_P(
    Loops, LoopTest,
    testing::Values(
        LoopCase{"restart", LoopType::Restart, 2, {0.5f, 0.0f, 0.5f, 1.0f, 1.0f}},
        LoopCase{"yoyo", LoopType::Yoyo, 2, {0.5f, 1.0f, 0.5f, 0.0f, 0.0f}},
        LoopCase{
            "incremental", LoopType::Incremental, 3, {0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.0f}},
        LoopCase{"endless yoyo", LoopType::Yoyo, -1, {0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 1.0f, 0.5f}},
        LoopCase{"zero means one", LoopType::Restart, 0, {0.5f, 1.0f, 1.0f}}),
    [](const auto& info) {
        // GoogleTest does not accept spaces in parameter names, so "endless yoyo" becomes
        // "endless_yoyo".
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST_F(TweenTest, RelativeYoyoPunchReturnsToItsStart) {
    // The scale punch of the HUD: grow by 0.2 and come back, completing once after the return.
    int completions = 0;
    tweens.LocalScale(t, {0.2f, 0.2f, 0.2f}, 0.5f)
        .SetRelative()
        .SetLoops(2, LoopType::Yoyo)
        .OnComplete([&] { ++completions; });
    // The first loop ends here at 1 + 0.2. Both samples lie on loop ends, so the result does not
    // depend on the ease, which is left at its default.
    Step(10);
    ExpectVec(t.LocalScale(), {1.2f, 1.2f, 1.2f});
    EXPECT_EQ(completions, 0);
    Step(10);
    ExpectVec(t.LocalScale(), {1, 1, 1});
    EXPECT_EQ(completions, 1);
}

// The poses are quaternions because different Euler angles can describe the same turn; the test
// compares them by the angle between them.
struct RotateCase {
    const char* name;
    glm::vec3 from;
    glm::vec3 to;
    RotateMode mode;
    glm::quat halfway;  // at half time (linear ease)
    glm::quat end;
};

glm::quat E(float x, float y, float z) {
    return Rotation::FromEuler({x, y, z});
}

class RotateTest : public TweenFixture, public testing::WithParamInterface<RotateCase> {};

// Gives the turn in degrees that separates two sets of Euler angles, so that 350 and -10 about one
// axis count as equal.
float AngleBetween(const glm::vec3& a, const glm::vec3& b) {
    return Rotation::Angle(Rotation::FromEuler(a), Rotation::FromEuler(b));
}

TEST_P(RotateTest, ReachesTheTargetTheWayTheModeSays) {
    const RotateCase& c = GetParam();
    t.SetLocalEulerAngles(c.from);
    tweens.LocalRotate(t, c.to, 1.0f, c.mode).SetEase(Ease::Linear);
    Step(10);
    // The halfway pose is what separates the modes: from 10 to 350 both Fast and FastBeyond360 end
    // alike, but one passes 0 and the other 180. The tolerance is in degrees.
    EXPECT_LT(Rotation::Angle(t.LocalRotation(), c.halfway), 0.05f) << c.name;
    Step(10);
    EXPECT_LT(Rotation::Angle(t.LocalRotation(), c.end), 0.05f) << c.name;
}

// From 0 to 540 the object passes 270 at half time and ends at 540 - 360 = 180. In the local axis
// row the added turn stands on the right of the product, which applies it in the object's own
// tilted frame.
INSTANTIATE_TEST_SUITE_P(
    Modes, RotateTest,
    testing::Values(
        // 10 to 350 degrees: the short way is 20 degrees backwards through 0.
        RotateCase{
            "fast_short_way", {0, 10, 0}, {0, 350, 0}, RotateMode::Fast, E(0, 0, 0), E(0, 350, 0)},
        RotateCase{"fast_beyond_360_long_way",
                   {0, 10, 0},
                   {0, 350, 0},
                   RotateMode::FastBeyond360,
                   E(0, 180, 0),
                   E(0, 350, 0)},
        RotateCase{"fast_beyond_360_full_turns",
                   {0, 0, 0},
                   {0, 540, 0},
                   RotateMode::FastBeyond360,
                   E(0, 270, 0),
                   E(0, 180, 0)},
        // Pitched up 90 degrees, then turned about the object's own Y axis / about the parent's Y
        // axis.
        RotateCase{"local_axis_add",
                   {90, 0, 0},
                   {0, 90, 0},
                   RotateMode::LocalAxisAdd,
                   E(90, 0, 0) * E(0, 45, 0),
                   E(90, 0, 0) * E(0, 90, 0)},
        RotateCase{"world_axis_add",
                   {90, 0, 0},
                   {0, 90, 0},
                   RotateMode::WorldAxisAdd,
                   E(90, 45, 0),
                   E(90, 90, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, ShortestWayTurnsBackwardsTwentyDegrees) {
    t.SetLocalEulerAngles({0, 10, 0});
    tweens.LocalRotate(t, {0, 350, 0}, 1.0f).SetEase(Ease::Linear);
    // The end pose cannot show whether the object turned 20 or 340 degrees, so the angle of each
    // frame is summed: twenty frames of one degree.
    float travelled = 0.0f;
    glm::quat previous = t.LocalRotation();
    for (int i = 0; i < 20; ++i) {
        Step();
        travelled += Rotation::Angle(previous, t.LocalRotation());
        previous = t.LocalRotation();
    }
    EXPECT_NEAR(travelled, 20.0f, 0.05f);
    EXPECT_NEAR(t.LocalEulerAngles().y, 350.0f, 0.01f);
}

TEST_F(TweenTest, WorldMoveAndRotateWorkUnderAParent) {
    GameObject& parent = world.CreateObject("Parent");
    // The parent is both moved and turned, so a world target written as a local value would land
    // somewhere else.
    parent.GetTransform().SetPosition({10, 0, 0});
    parent.GetTransform().SetEulerAngles({0, 90, 0});
    t.SetParent(&parent.GetTransform(), false);
    // Two tweens run on one transform at once; neither may disturb what the other writes.
    tweens.Move(t, {0, 0, 5}, 0.5f);
    tweens.Rotate(t, {0, 45, 0}, 0.5f);
    Step(10);
    ExpectVec(t.Position(), {0, 0, 5});
    EXPECT_LT(AngleBetween(t.EulerAngles(), {0, 45, 0}), 0.05f);
}

TEST_F(TweenTest, JumpArcsAndLandsOnItsTarget) {
    t.SetPosition({0, 0, 0});
    tweens.Jump(t, {4, 0, 0}, 1.5f, 2, 1.0f).SetEase(Ease::Linear);
    // Entry i is taken after i + 1 frames, so ys[4] is the height at 0.25 s and ys[9] the one at
    // 0.5 s. Two hops in one second last 0.5 s each and peak in their middle.
    auto ys = Record(20, [&] { return t.Position().y; });
    EXPECT_NEAR(ys[4], 1.5f, 1e-4f);   // top of the first hop at a quarter of the way
    EXPECT_NEAR(ys[9], 0.0f, 1e-4f);   // between the hops
    EXPECT_NEAR(ys[14], 1.5f, 1e-4f);  // top of the second hop
    ExpectVec(t.Position(), {4, 0, 0});
}

TEST_F(TweenTest, LocalJumpWithNoPowerIsAStraightMove) {
    // With the parent at y 5 the local target y 1 is world y 6, so mixing up the two spaces would
    // show.
    GameObject& parent = world.CreateObject("Stack");
    parent.GetTransform().SetPosition({0, 5, 0});
    t.SetParent(&parent.GetTransform(), false);
    tweens.LocalJump(t, {0, 1, 0}, 0.0f, 1, 0.5f);
    Step(10);
    ExpectVec(t.LocalPosition(), {0, 1, 0});
    ExpectVec(t.Position(), {0, 6, 0});
}

struct ShakeCase {
    const char* name;
    ShakeRandomness mode;
    bool fadeOut;
};

class ShakeTest : public TweenFixture, public testing::WithParamInterface<ShakeCase> {};

TEST_P(ShakeTest, SwingsWithinItsStrengthAndEndsWhereItStarted) {
    const ShakeCase& c = GetParam();
    t.SetLocalEulerAngles({0, 30, 0});
    glm::quat start = t.LocalRotation();
    tweens.ShakeRotation(t, 0.5f, 90.0f, 10, 90.0f, c.fadeOut, c.mode);
    float largest = 0.0f;
    // Nine of the ten frames are measured here. The last one is left for the check below that the
    // start rotation comes back.
    for (int i = 0; i < 9; ++i) {
        Step();
        largest = std::max(largest, Rotation::Angle(start, t.LocalRotation()));
    }
    EXPECT_GT(largest, 10.0f) << c.name;   // it really shook
    // Ninety degrees on three axes at once combine to about 90 * sqrt(3) = 155.9, which is where
    // the limit of 157 comes from.
    EXPECT_LT(largest, 157.0f) << c.name;  // never beyond the strength on all three axes
    // Without a fade the swing need not have died down by the ninth frame, so the final frame
    // itself has to restore the start rotation.
    Step();
    EXPECT_LT(Rotation::Angle(start, t.LocalRotation()), 1e-3f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Modes, ShakeTest,
                         testing::Values(ShakeCase{"full", ShakeRandomness::Full, true},
                                         ShakeCase{"harmonic", ShakeRandomness::Harmonic, true},
                                         ShakeCase{"harmonic_no_fade", ShakeRandomness::Harmonic,
                                                   false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, PlayBackwardsReturnsTowardsTheStartAndStops) {
    Tween tw = tweens.LocalMove(t, {2, 0, 0}, 1.0f).SetEase(Ease::Linear);
    Step(10);
    tw.PlayBackwards();
    // Ten frames forward reached x 1; five frames back take off 0.25 * 2 = 0.5.
    Step(5);
    EXPECT_NEAR(t.LocalPosition().x, 0.5f, 1e-4f);
    // Only five of these ten frames are needed to reach the start. The others show that the tween
    // stops there and does not run below zero.
    Step(10);
    EXPECT_NEAR(t.LocalPosition().x, 0.0f, 1e-4f);
    EXPECT_TRUE(tw.IsValid());  // reaching the start is not completing
    EXPECT_FALSE(tw.IsPlaying());
    tw.Play();
    // Playing again from the start needs the full second, after which the tween completes and is
    // removed as usual.
    Step(20);
    EXPECT_NEAR(t.LocalPosition().x, 2.0f, 1e-4f);
    EXPECT_FALSE(tw.IsValid());
}

TEST_F(TweenTest, RewindJumpsToTheStartAndWaitsTheDelayAgain) {
    Tween tw = tweens.LocalMove(t, {2, 0, 0}, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f);
    Step(20);  // 0.5 delay + 0.5 of the move
    EXPECT_NEAR(t.LocalPosition().x, 1.0f, 1e-4f);
    tw.Rewind();
    // No step lies between the rewind and this check: the start value is written at once, not in
    // the next frame.
    EXPECT_NEAR(t.LocalPosition().x, 0.0f, 1e-4f);
    Step(5);
    EXPECT_NEAR(t.LocalPosition().x, 0.0f, 1e-4f);  // paused
    tw.Play();
    // Nine frames are 0.45 s, one frame short of the 0.5 s delay.
    Step(9);
    EXPECT_NEAR(t.LocalPosition().x, 0.0f, 1e-4f);  // the delay again
    // One frame ends the delay and the other ten are half of the move.
    Step(11);
    EXPECT_NEAR(t.LocalPosition().x, 1.0f, 1e-4f);
}

TEST_F(TweenTest, RewindWithoutDelayPlaysAtOnce) {
    Tween tw = tweens.LocalMove(t, {2, 0, 0}, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f);
    Step(20);
    // Passing false leaves the delay out: five frames then give 0.25 of the way, x 0.5. With the
    // delay waited again x would still be 0.
    tw.Rewind(false);
    tw.Play();
    Step(5);
    EXPECT_NEAR(t.LocalPosition().x, 0.5f, 1e-4f);
}

TEST_F(TweenTest, SmoothRewindAnimatesBackAndStaysThere) {
    Tween tw = tweens.LocalScale(t, {2, 2, 2}, 1.0f).SetEase(Ease::Linear);
    Step(10);
    tw.SmoothRewind();
    // The way back takes as long as the time already played, here 0.5 s from scale 1.5 to 1. Entry
    // 4 is five frames in, at 1.25, entry 9 is the arrival, and the last two frames show that it
    // stays.
    auto xs = Record(12, [&] { return t.LocalScale().x; });
    EXPECT_NEAR(xs[4], 1.25f, 1e-4f);  // halfway back
    EXPECT_NEAR(xs[9], 1.0f, 1e-4f);
    EXPECT_NEAR(xs[11], 1.0f, 1e-4f);
    EXPECT_TRUE(tw.IsValid());
    EXPECT_FALSE(tw.IsPlaying());
}

TEST_F(TweenTest, CompleteJumpsToTheEndAndKillStopsWhereItIs) {
    int completions = 0;
    Tween a = tweens.LocalMove(t, {2, 0, 0}, 1.0f).OnComplete([&] { ++completions; });
    // Only 0.1 s of the second has passed, so the end value below can come only from Complete.
    Step(2);
    a.Complete();
    ExpectVec(t.LocalPosition(), {2, 0, 0});
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(a.IsValid());

    // This tween starts from x 2, where the first one left the object, so half of the way to 0 is
    // x 1. Kill must leave it there.
    Tween b = tweens.LocalMove(t, {0, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] {
        ++completions;
    });
    Step(10);
    b.Kill();
    Step(10);
    ExpectVec(t.LocalPosition(), {1, 0, 0});
    EXPECT_EQ(completions, 1);

    Tween c = tweens.LocalMove(t, {5, 0, 0}, 1.0f).OnComplete([&] { ++completions; });
    Step();
    // With true the tween is finished first: the end value is written and the callback runs, which
    // raises the count to 2.
    c.Kill(true);
    ExpectVec(t.LocalPosition(), {5, 0, 0});
    EXPECT_EQ(completions, 2);
}

TEST_F(TweenTest, OperationsOnAFinishedTweenDoNothing) {
    Tween tw = tweens.LocalMove(t, {1, 0, 0}, 0.1f);
    // The tween lasts two frames; the third is a spare one.
    Step(3);
    ASSERT_FALSE(tw.IsValid());
    // No tween here leads to x 7, so any write through the dead handle would show.
    t.SetLocalPosition({7, 0, 0});
    tw.Rewind();
    tw.PlayBackwards();
    tw.SmoothRewind();
    tw.Complete();
    tw.Kill();
    // Setters on a dead handle still return something to chain on, and the empty error list below
    // shows that they log nothing.
    tw.SetEase(Ease::Linear).SetLoops(3);
    Step(5);
    ExpectVec(t.LocalPosition(), {7, 0, 0});
    EXPECT_TRUE(errors.empty());
    // A slot reused by a new tween does not answer to the old handle.
    Tween fresh = tweens.LocalMove(t, {0, 0, 0}, 1.0f);
    EXPECT_TRUE(fresh.IsValid());
    EXPECT_FALSE(tw.IsValid());
    EXPECT_FALSE(tw == fresh);
}

TEST_F(TweenTest, AutoKillOffKeepsAFinishedTweenForBackwardPlay) {
    Tween tw = tweens.LocalMove(t, {1, 0, 0}, 0.5f).SetEase(Ease::Linear).SetAutoKill(false);
    // The move takes ten frames; the two extra ones must not count as played time, or ten frames
    // backwards would stop short of the start.
    Step(12);
    EXPECT_TRUE(tw.IsComplete());
    tw.PlayBackwards();
    Step(10);
    EXPECT_NEAR(t.LocalPosition().x, 0.0f, 1e-4f);
    EXPECT_FALSE(tw.IsComplete());
}

TEST_F(TweenTest, DestroyingTheTargetKillsWithoutCompleting) {
    int completions = 0;
    Tween tw = tweens.LocalMove(t, {2, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] {
        ++completions;
    });
    Step(10);
    world.Destroy(go);
    // Thirty frames would be more than enough to finish the move, so a count of 0 means that the
    // tween was killed and not merely late.
    Step(30);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(tw.IsValid());
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, DestroyRequestedThisFrameStopsTheTweenBeforeItFinishes) {
    // Asked for in Update of the frame in which the tween would have ended.
    struct Destroyer : Component {
        bool armed = false;
        void Update() override {
            if (armed) GetWorld().Destroy(GetGameObject());
        }
    };
    auto& d = go.AddComponent<Destroyer>();
    int completions = 0;
    tweens.LocalMove(t, {2, 0, 0}, 0.5f).OnComplete([&] { ++completions; });
    // The tween would end in frame ten. Arming after nine puts the request into that very frame,
    // so the count stays 0 only if the tween notices the pending destruction before it completes.
    Step(9);
    d.armed = true;
    Step(3);
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, GenericTweensDriveValuesThroughGetterAndSetter) {
    // The lambdas capture nothing and reach the panel through the void pointer handed to To, so
    // the panel has to outlive the tweens that use it.
    struct Panel {
        float alpha = 0.0f;
        glm::vec2 anchored{0.0f};
        Color color{1, 1, 1, 0};
    } panel;
    tweens
        .To<float>([](void* c) { return static_cast<Panel*>(c)->alpha; },
                   [](void* c, float v) { static_cast<Panel*>(c)->alpha = v; }, &panel, 1.0f, 0.5f)
        .SetEase(Ease::Linear);
    tweens
        .To<glm::vec2>([](void* c) { return static_cast<Panel*>(c)->anchored; },
                       [](void* c, glm::vec2 v) { static_cast<Panel*>(c)->anchored = v; }, &panel,
                       {100, -50}, 0.5f)
        .SetEase(Ease::Linear);
    tweens
        .To<Color>([](void* c) { return static_cast<Panel*>(c)->color; },
                   [](void* c, Color v) { static_cast<Panel*>(c)->color = v; }, &panel,
                   Color(0, 0, 0, 1), 0.5f)
        .SetEase(Ease::Linear);
    // Half of the time: alpha is 0.5, the anchor is half of (100, -50), red has fallen from 1 to
    // 0.5 and the colour's alpha has risen from 0 to 0.5.
    Step(5);
    EXPECT_NEAR(panel.alpha, 0.5f, 1e-4f);
    EXPECT_NEAR(panel.anchored.x, 50.0f, 1e-3f);
    EXPECT_NEAR(panel.anchored.y, -25.0f, 1e-3f);
    EXPECT_NEAR(panel.color.r, 0.5f, 1e-4f);
    EXPECT_NEAR(panel.color.a, 0.5f, 1e-4f);
    Step(5);
    EXPECT_NEAR(panel.alpha, 1.0f, 1e-6f);
    EXPECT_EQ(panel.color, Color(0, 0, 0, 1));
}

TEST_F(TweenTest, GenericTweenWithATargetDiesWithIt) {
    float value = 0.0f;
    // The value is a plain float outside the object; only the last argument, &go, ties the tween's
    // life to it.
    tweens
        .To<float>([](void* c) { return *static_cast<float*>(c); },
                   [](void* c, float v) { *static_cast<float*>(c) = v; }, &value, 1.0f, 1.0f, &go)
        .SetEase(Ease::Linear);
    Step(10);
    world.Destroy(go);
    // These frames would carry the value on to 1 if the tween were still alive.
    Step(20);
    EXPECT_NEAR(value, 0.5f, 1e-4f);
}

TEST_F(TweenTest, BadSettingsAreReportedAndChangeNothing) {
    Tween tw = tweens.LocalMove(t, {1, 0, 0}, 1.0f).SetEase(Ease::Linear);
    // Each bad call logs one error and keeps the earlier setting. SetLoops refuses both of its
    // arguments when the type is bad, so the count stays 1 and does not become 2.
    tw.SetEase(static_cast<Ease>(77)).SetDelay(-1.0f).SetLoops(2, static_cast<LoopType>(9));
    EXPECT_EQ(errors.size(), 3u);
    EXPECT_EQ(tw.Delay(), 0.0f);
    EXPECT_EQ(tw.Loops(), 1);
    Step(10);
    EXPECT_NEAR(t.LocalPosition().x, 0.5f, 1e-4f);  // still linear
}

TEST_F(TweenTest, NewTweensFirstRunInTheNextFrame) {
    // A tween made in a completion callback must not jump ahead within the same step.
    Tween second;
    tweens.LocalMove(t, {1, 0, 0}, 0.1f).SetEase(Ease::Linear).OnComplete([&] {
        second = tweens.LocalMove(t, {1, 1, 0}, 0.1f).SetEase(Ease::Linear);
    });
    // The first tween ends in the second frame and its callback creates the next one there. If
    // that one ran in the same step, y would already be 0.5.
    Step(2);
    ExpectVec(t.LocalPosition(), {1, 0, 0});
    Step(1);
    ExpectVec(t.LocalPosition(), {1, 0.5f, 0});
}

TEST_F(TweenTest, PoolStopsGrowingOnceWarm) {
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 50; ++i) tweens.LocalMove(t, {1, 0, 0}, 0.1f);
        // The tweens last two frames, so after four all fifty are gone and their slots are free
        // for the next round.
        Step(4);
    }
    size_t warm = tweens.PoolSize();
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 50; ++i) tweens.LocalMove(t, {1, 0, 0}, 0.1f);
        Step(4);
    }
    // Five more rounds of the same load must fit into the slots that the first three left behind.
    EXPECT_EQ(tweens.PoolSize(), warm);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

}  // namespace

namespace {

TEST_F(TweenTest, CallbacksMayKillOrReplayWhileTheStepRuns) {
    // A completion callback that kills another tween (not yet advanced this frame) and replays
    // itself.
    Tween victim;
    int completions = 0;
    // Auto kill is off so that the tween is still there to be restarted from its own completion
    // callback and to be asked for its state at the end.
    Tween looper = tweens.LocalMove(t, {1, 0, 0}, 0.1f).SetEase(Ease::Linear).SetAutoKill(false);
    looper.OnComplete([&] {
        ++completions;
        victim.Kill();
        // The limit ends the replay: the callback runs three times and restarts the tween twice.
        if (completions < 3) looper.Restart();
    });
    // Made after the callback was set but before any step, so the callback finds a valid handle in
    // victim when it first runs.
    victim = tweens.LocalScale(t, {3, 3, 3}, 1.0f);
    Step(20);
    EXPECT_EQ(completions, 3);
    EXPECT_FALSE(victim.IsValid());
    // The victim ran only until the looper first completed, in the second frame, so its scale lies
    // between 1 and 3.
    glm::vec3 stopped = t.LocalScale();
    Step(20);
    ExpectVec(t.LocalScale(), stopped);  // stopped where it was when killed
    EXPECT_GT(stopped.x, 1.0f);
    EXPECT_LT(stopped.x, 3.0f);
    EXPECT_TRUE(looper.IsComplete());
}

TEST_F(TweenTest, EndlessTweenCannotBeCompletedButCanBeKilled) {
    Tween tw = tweens.LocalMove(t, {1, 0, 0}, 0.5f).SetLoops(-1);
    Step(3);
    // Endless loops have no end to jump to, so this call leaves the tween playing.
    tw.Complete();
    EXPECT_TRUE(tw.IsValid());
    EXPECT_TRUE(tw.IsPlaying());
    // The request to complete first cannot be met either, but the kill itself still happens.
    tw.Kill(true);
    EXPECT_FALSE(tw.IsValid());
}

TEST_F(TweenTest, GotoPlacesTheTweenAlongItsLoops) {
    Tween tw =
        tweens.LocalMove(t, {2, 0, 0}, 1.0f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
    // The first second goes out to x 2, and 0.5 s of the second loop brings it back to 1. The
    // value is written at once, without a step.
    tw.Goto(1.5f);
    EXPECT_NEAR(t.LocalPosition().x, 1.0f, 1e-4f);  // halfway back in the second loop
    EXPECT_FALSE(tw.IsPlaying());
    // With true the tween plays on from there: 0.25 s plus five frames is 0.5 s, halfway out in
    // the first loop.
    tw.Goto(0.25f, true);
    Step(5);
    EXPECT_NEAR(t.LocalPosition().x, 1.0f, 1e-4f);
}

TEST_F(TweenTest, FreeFunctionsUseTheCurrentWorld) {
    Tween tw = Tweening::LocalScale(t, {2, 2, 2}, 0.5f);
    // The count is read from the fixture's manager, which shows that the free function used this
    // world.
    EXPECT_EQ(tweens.ActiveCount(), 1u);
    Step(10);
    ExpectVec(t.LocalScale(), {2, 2, 2});
    EXPECT_FALSE(tw.IsValid());
}

TEST(TweenHandles, ReadInvalidOnceTheirWorldIsGone) {
    // Declared outside the inner block so that the handle outlives the world that made its tween.
    Tween kept;
    {
        World other(2);
        GameObject& go = other.CreateObject("G");
        kept = other.GetService<TweenManager>().LocalMove(go.GetTransform(), {1, 0, 0}, 1.0f);
        EXPECT_TRUE(kept.IsValid());
    }
    EXPECT_FALSE(kept.IsValid());
    kept.Kill();  // harmless
    // A handle that never belonged to a tween reads the same as one whose world is gone.
    EXPECT_FALSE(Tween().IsValid());
}

}  // namespace

// Stopping everything under an object kills the tweens on it and on the objects under it where
// they are, without completing them; a tween elsewhere plays on.
TEST_F(TweenTest, StoppingEverythingUnderAnObjectKillsItsTweensAndItsChildrensWithoutCompleting) {
    Engine::GameObject& child = world.CreateObject("Lid");
    // The lid hangs under the box, while "Other" stays outside, so one call must tell the two
    // apart.
    child.GetTransform().SetParent(&t);
    Engine::GameObject& other = world.CreateObject("Other");
    int completions = 0;
    auto done = [&] { ++completions; };
    tweens.LocalMove(t, {0, 2, 0}, 1.0f).SetEase(Ease::Linear).OnComplete(done);
    tweens.LocalMove(child.GetTransform(), {2, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete(done);
    tweens.LocalMove(other.GetTransform(), {0, 0, 2}, 1.0f).SetEase(Ease::Linear).OnComplete(done);
    // Stopping at half time separates the outcomes: a killed tween stays at 1, a completed one
    // would jump to 2.
    Step(10);
    world.StopEverythingUnder(go);
    Step(20);
    ExpectVec(t.LocalPosition(), {0, 1, 0});
    ExpectVec(child.GetTransform().LocalPosition(), {1, 0, 0});
    ExpectVec(other.GetTransform().LocalPosition(), {0, 0, 2});
    EXPECT_EQ(completions, 1) << "only the tween elsewhere completes";
}
