// Smooth rewinds of looping tweens and sequences, and tweens that start on a property another tween
// still holds (mid-loop, mid-rewind): every way back ends on the true start pose, within one loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "TweenFixture.h"
#include "engine/core/Transform.h"

using namespace Engine;
using namespace TweenTesting;

namespace {

// What the cases animate: x of the local position, x of the local scale and the local rotation.
using Pose = std::array<float, 6>;

float Distance(const Pose& a, const Pose& b) {
    float d = 0.0f;
    for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

std::string Show(const Pose& p) {
    std::string s = "(";
    for (float v : p) s += std::to_string(v) + " ";
    return s + ")";
}

enum class Shape {
    Move,      // one tween of the local position
    Spin,      // one tween of the local rotation, a quarter turn about Y
    Sequence,  // a sequence: a move, then a scale, half a second each
};

struct RewindCase {
    const char* name;
    Shape shape;
    LoopType type;
    int loops;  // -1 endless
    bool relative;
    int framesBefore;  // frames played before the smooth rewind (20 frames a loop)
};

class RewindTest : public TweenFixture {
protected:
    static constexpr float LOOP = 1.0f;  // seconds of one loop in every case
    static constexpr int LOOP_FRAMES = 20;

    RewindTest() {
        t.SetLocalPosition({0.5f, 0, 0});
        t.SetLocalScale({1, 1, 1});
    }

    Pose Now() const {
        glm::quat q = t.LocalRotation();
        if (q.w < 0.0f) q = -q;
        return {t.LocalPosition().x, t.LocalScale().x, q.x, q.y, q.z, q.w};
    }

    Tween Build(const RewindCase& c) {
        Tween tw;
        switch (c.shape) {
            case Shape::Move:
                tw = tweens.LocalMove(t, {1.5f, 0, 0}, LOOP)
                         .SetEase(Ease::InOutSine)
                         .SetRelative(c.relative);
                break;
            case Shape::Spin:
                tw = tweens.LocalRotate(t, {0, 90, 0}, LOOP, RotateMode::Fast)
                         .SetEase(Ease::InOutSine)
                         .SetRelative(c.relative);
                break;
            case Shape::Sequence:
                tw = tweens.Sequence();
                tw.Append(tweens.LocalMove(t, {1.5f, 0, 0}, LOOP / 2)
                              .SetEase(Ease::OutQuad)
                              .SetRelative(c.relative))
                    .Append(tweens.LocalScale(t, {2, 2, 2}, LOOP / 2)
                                .SetEase(Ease::InOutSine)
                                .SetRelative(c.relative));
                break;
        }
        return tw.SetLoops(c.loops, c.type);
    }
};

const RewindCase REWIND_CASES[] = {
    {"move restart, mid third loop", Shape::Move, LoopType::Restart, -1, false, 47},
    {"move restart, right after a loop end", Shape::Move, LoopType::Restart, 5, true, 41},
    {"move yoyo, on the way back", Shape::Move, LoopType::Yoyo, -1, true, 75},
    {"move yoyo, on the way out", Shape::Move, LoopType::Yoyo, -1, false, 85},
    {"move incremental, first loop", Shape::Move, LoopType::Incremental, -1, true, 12},
    {"move incremental, fifth loop", Shape::Move, LoopType::Incremental, -1, true, 93},
    {"move incremental, just after a loop end", Shape::Move, LoopType::Incremental, 8, true, 61},
    {"spin incremental, third loop", Shape::Spin, LoopType::Incremental, -1, true, 55},
    {"spin yoyo, on the way back", Shape::Spin, LoopType::Yoyo, -1, false, 33},
    {"sequence restart, second half of a loop", Shape::Sequence, LoopType::Restart, -1, false, 75},
    {"sequence restart, relative steps", Shape::Sequence, LoopType::Restart, 9, true, 48},
    {"sequence yoyo, on the way back", Shape::Sequence, LoopType::Yoyo, -1, true, 66},
    {"sequence incremental, fourth loop", Shape::Sequence, LoopType::Incremental, -1, true, 67},
    {"sequence incremental, first half", Shape::Sequence, LoopType::Incremental, -1, true, 87},
};

TEST_F(RewindTest, SmoothRewindReturnsToTheStartWithinOneLoopWithoutJumps) {
    for (const RewindCase& c : REWIND_CASES) {
        SCOPED_TRACE(c.name);
        t.SetLocalPosition({0.5f, 0, 0});
        t.SetLocalScale({1, 1, 1});
        t.SetLocalRotation(glm::quat(1, 0, 0, 0));
        const Pose start = Now();
        Tween tw = Build(c);
        // The first loop as it plays, for the replay below.
        std::array<Pose, LOOP_FRAMES / 2> firstPass{};
        float largestStep = 0.0f;
        Pose last = start;
        for (int f = 0; f < c.framesBefore; ++f) {
            Step();
            if (f < static_cast<int>(firstPass.size())) firstPass[static_cast<size_t>(f)] = Now();
            largestStep = std::max(largestStep, Distance(Now(), last));
            last = Now();
        }
        ASSERT_TRUE(tw.IsValid());
        const float away = Distance(Now(), start);

        tw.SmoothRewind();
        int arrived = -1;
        float rewindStep = 0.0f;
        for (int f = 0; f < 3 * LOOP_FRAMES; ++f) {
            Step();
            rewindStep = std::max(rewindStep, Distance(Now(), last));
            last = Now();
            if (arrived < 0 && Distance(Now(), start) < 1e-4f) arrived = f + 1;
        }
        EXPECT_GE(arrived, 1) << "ends at " << Show(Now()) << ", started at " << Show(start);
        EXPECT_LE(arrived, LOOP_FRAMES + 1) << "frames to get back";
        EXPECT_LT(Distance(Now(), start), 1e-4f) << "stays at the start";
        EXPECT_FALSE(tw.IsPlaying());
        // Smooth: no frame moves further than the play itself did in one frame, or than a steady
        // walk of the way back over a third of a loop would.
        EXPECT_LE(rewindStep, std::max(away * 3.0f / LOOP_FRAMES, largestStep) + 1e-4f)
            << "away " << away;

        // Played again, it repeats its first loop from the start values.
        tw.Play();
        for (size_t f = 0; f < firstPass.size(); ++f) {
            Step();
            EXPECT_LT(Distance(Now(), firstPass[f]), 1e-4f)
                << "frame " << f << ": " << Show(Now()) << " want " << Show(firstPass[f]);
        }
        tw.Kill();
    }
}

TEST_F(RewindTest, RewindOfAnIncrementalSequenceRestoresTheFirstLoopsStart) {
    const RewindCase c{"sequence incremental", Shape::Sequence, LoopType::Incremental, -1, true, 0};
    const Pose start = Now();
    Tween tw = Build(c);
    Step(LOOP_FRAMES * 3 + 5);
    ASSERT_GT(Distance(Now(), start), 1.0f);
    tw.Rewind();
    EXPECT_LT(Distance(Now(), start), 1e-4f) << Show(Now());
    tw.Play();
    Step(LOOP_FRAMES / 2);
    EXPECT_NEAR(t.LocalPosition().x, 2.0f, 1e-4f);  // the first loop's move, from the start
    EXPECT_NEAR(t.LocalScale().x, 1.0f, 1e-4f);
}

// The pattern of an effect that pulses while nobody watches and calms down while somebody does:
// every "leave" builds a new endless pulse from where the object stands (as a scene tween
// component does), every "arrive" smoothly rewinds the latest pulse.
struct Visit {
    int pulseFrames;  // frames the new pulse plays before the next arrival
    int calmFrames;   // frames between the smooth rewind and the next leave
};

TEST_F(RewindTest, NewPulsesStartFromTheTrueStartWhateverTheVisits) {
    struct PulseCase {
        const char* name;
        LoopType type;
        bool relative;
    };
    const PulseCase pulses[] = {
        {"relative yoyo", LoopType::Yoyo, true},
        {"relative restart", LoopType::Restart, true},
        {"absolute yoyo", LoopType::Yoyo, false},
        {"relative incremental", LoopType::Incremental, true},
    };
    // Leave mid-pulse, leave mid-rewind, stay calm for long, arrive at once again...
    const Visit visits[] = {{37, 4},  {13, 30}, {5, 2},  {90, 11}, {0, 7},  {23, 1},
                            {61, 19}, {8, 9},   {44, 3}, {2, 40},  {17, 6}, {29, 13}};
    const float rest = 1.0f, amount = 0.12f;
    for (const PulseCase& p : pulses) {
        SCOPED_TRACE(p.name);
        t.SetLocalScale(glm::vec3(rest));
        auto pulse = [&] {
            return tweens.LocalScale(t, glm::vec3(p.relative ? amount : rest + amount), 0.6f)
                .SetLoops(-1, p.type)
                .SetEase(Ease::InOutSine)
                .SetRelative(p.relative);
        };
        // How far one pulse can climb from rest in the longest visit (90 frames, 7.5 loops).
        const float reach = p.type == LoopType::Incremental ? amount * 8.0f : amount;
        Tween latest = pulse();
        float highest = 0.0f;
        for (int round = 0; round < 3; ++round) {
            for (const Visit& v : visits) {
                // The first frame of a new pulse shows its start: rest, whatever was going on.
                Step();
                EXPECT_NEAR(t.LocalScale().x, rest, 0.02f) << "a new pulse starts from rest";
                for (int f = 1; f < v.pulseFrames; ++f) {
                    Step();
                    highest = std::max(highest, t.LocalScale().x);
                }
                latest.SmoothRewind();
                for (int f = 0; f < v.calmFrames; ++f) {
                    Step();
                    highest = std::max(highest, t.LocalScale().x);
                }
                latest = pulse();  // leaves: a new pulse
            }
        }
        EXPECT_LE(highest, rest + reach + 1e-4f) << "peaks never climb from visit to visit";
        // The last arrival: back at rest within one loop, and it stays there.
        Step(5);
        latest.SmoothRewind();
        Step(13);
        EXPECT_NEAR(t.LocalScale().x, rest, 1e-4f);
        Step(40);
        EXPECT_NEAR(t.LocalScale().x, rest, 1e-4f);
        tweens.KillAll();
    }
}

TEST_F(RewindTest, AFiniteTweenOnAPulsingPropertyKeepsItsCallbacksAndTheOldPulseStops) {
    t.SetLocalScale({1, 1, 1});
    Tween pulse = tweens.LocalScale(t, {0.5f, 0.5f, 0.5f}, 0.5f)
                      .SetRelative()
                      .SetLoops(-1, LoopType::Yoyo)
                      .SetEase(Ease::Linear);
    Step(7);  // mid-pulse: 1.35
    int completions = 0;
    tweens.LocalScale(t, {2, 2, 2}, 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    Step();
    // The pulse let go of the scale at its start, and went; the punch reads that as its start.
    EXPECT_FALSE(pulse.IsValid());
    EXPECT_NEAR(t.LocalScale().x, 1.0f + 0.05f / 0.5f, 1e-4f);
    Step(9);
    EXPECT_EQ(completions, 1);
    EXPECT_NEAR(t.LocalScale().x, 2.0f, 1e-4f);
    Step(10);  // the old pulse does not pull the scale back
    EXPECT_NEAR(t.LocalScale().x, 2.0f, 1e-4f);
    // Tweens of other properties, and finite tweens, are left alone.
    Tween move = tweens.LocalMove(t, {1, 0, 0}, 1.0f).SetLoops(-1, LoopType::Yoyo);
    Step(3);
    Tween scale = tweens.LocalScale(t, {3, 3, 3}, 1.0f);
    Step(2);
    EXPECT_TRUE(move.IsPlaying());  // a tween of the scale leaves the position's pulse alone
    Tween move2 = tweens.LocalMove(t, {0, 1, 0}, 0.5f);
    Step(2);
    EXPECT_FALSE(move.IsValid());
    EXPECT_TRUE(move2.IsPlaying());
    Tween scale2 = tweens.LocalScale(t, {1, 1, 1}, 0.2f);
    Step(2);
    EXPECT_TRUE(scale.IsPlaying());  // finite: both run, as before, and both complete
    Step(20);
    EXPECT_FALSE(scale.IsValid());
    EXPECT_FALSE(scale2.IsValid());
    EXPECT_TRUE(errors.empty());
}

TEST_F(RewindTest, AFiniteTweenBeingRewoundHandsItsStartToTheNextAndStaysPaused) {
    t.SetLocalScale({1, 1, 1});
    Tween grow =
        tweens.LocalScale(t, {2, 2, 2}, 1.0f).SetEase(Ease::Linear).SetLoops(3, LoopType::Restart);
    Step(30);  // 1.5 in the second loop
    grow.SmoothRewind();
    Step(4);  // on the way back: 1.3
    EXPECT_NEAR(t.LocalScale().x, 1.3f, 1e-4f);
    Tween next = tweens.LocalScale(t, {0.5f, 0.5f, 0.5f}, 1.0f).SetRelative().SetEase(Ease::Linear);
    Step();
    EXPECT_NEAR(t.LocalScale().x, 1.025f, 1e-4f);  // from 1, not from 1.3
    EXPECT_TRUE(grow.IsValid());
    EXPECT_FALSE(grow.IsPlaying());
    Step(19);
    EXPECT_NEAR(t.LocalScale().x, 1.5f, 1e-4f);
    EXPECT_FALSE(next.IsValid());
    // The paused one plays its first loop again when told.
    grow.Play();
    Step(5);
    EXPECT_NEAR(t.LocalScale().x, 1.25f, 1e-4f);
}

TEST_F(RewindTest, PlayDuringARewindGoesOnFromAPoseOfTheFirstLoop) {
    // Along its own path (restart loops): on from where the rewind stands; blending back
    // (incremental loops): from the start values, as the first loop did.
    struct Case {
        LoopType type;
        float after;  // x five frames after the play
    };
    for (const Case& c : {Case{LoopType::Restart, 0.5f + 1.5f * 0.75f},
                          Case{LoopType::Incremental, 0.5f + 1.5f * 0.25f}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        t.SetLocalPosition({0.5f, 0, 0});
        Tween tw = tweens.LocalMove(t, {1.5f, 0, 0}, LOOP)
                       .SetRelative()
                       .SetEase(Ease::Linear)
                       .SetLoops(-1, c.type);
        Step(3 * LOOP_FRAMES + 15);  // 0.75 into the fourth loop
        tw.SmoothRewind();
        Step(5);
        tw.Play();
        Step(5);
        EXPECT_NEAR(t.LocalPosition().x, c.after, 1e-4f);
        EXPECT_TRUE(tw.IsPlaying());
        tw.Kill();
    }
}

}  // namespace
