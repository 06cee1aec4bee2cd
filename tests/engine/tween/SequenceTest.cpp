// Sequences: placement of appended, joined and inserted tweens, callbacks, nesting, loops and
// control.

#include <gtest/gtest.h>

#include "TweenFixture.h"
#include "engine/core/Transform.h"

using namespace Engine;
using namespace TweenTesting;

namespace {

// Builds sequences of tweens, steps the world in frames of 0.05 s and compares poses and a log of
// callbacks with what the timeline should give. Move makes a linear tween that logs its
// completion, and Note stamps each entry with the frame number, so "10:a" means that a ended at
// 0.5 s. Children are added before the first Step, because a sequence that has started refuses
// more. From then on the sequence drives them, and pausing, rewinding or completing goes through
// its handle.
class SequenceTest : public TweenFixture {
protected:
    // A linear move of `t` whose completion is logged under `name`.
    Tween Move(const char* name, glm::vec3 to, float seconds) {
        // The callback keeps only the pointer, so the text must outlive the tween; the string
        // literals passed here do.
        return tweens.LocalMove(t, to, seconds).SetEase(Ease::Linear).OnComplete([this, name] {
            Note(name);
        });
    }
    void Note(const char* what) {
        log.push_back(std::to_string(world.GetTime().frameCount) + ":" + what);
    }
};

// The joined scale starts together with "a" and ends earlier, so it adds no length, and the
// inserted move ends exactly at 1.25 s. The total is therefore 0.5 + 0.5 + 0.25. Where a tween's
// end and a callback share a time, as "a" and "cb" do in frame 10, the one added first runs first.
TEST_F(SequenceTest, AppendJoinInsertAndCallbacksRunInTimeOrderOnce) {
    GameObject& other = world.CreateObject("Other");
    Tween s = tweens.Sequence();
    s.Append(Move("a", {1, 0, 0}, 0.5f))  // 0.0 - 0.5
        .Join(tweens.LocalScale(other.GetTransform(), {2, 2, 2}, 0.25f).OnComplete([this] {
            Note("join");
        }))
        .AppendCallback([this] { Note("cb"); })  // at 0.5
        .Append(Move("b", {1, 1, 0}, 0.5f))      // 0.5 - 1.0
        .AppendInterval(0.25f)                   // 1.0 - 1.25
        .InsertCallback(0.1f, [this] { Note("early"); })
        .Insert(1.0f,
                tweens.LocalMove(other.GetTransform(), {0, 0, 3}, 0.25f).SetEase(Ease::Linear))
        .AppendCallback([this] { Note("end"); })  // at 1.25
        .OnComplete([this] { Note("done"); });
    EXPECT_FLOAT_EQ(s.Duration(), 1.25f);
    Step(5);  // 0.25
    ExpectVec(t.LocalPosition(), {0.5f, 0, 0});
    ExpectVec(other.GetTransform().LocalScale(), {2, 2, 2});
    Step(15);  // 1.0
    ExpectVec(t.LocalPosition(), {1, 1, 0});
    Step(10);
    ExpectVec(other.GetTransform().LocalPosition(), {0, 0, 3});
    EXPECT_EQ(log, (std::vector<std::string>{"2:early", "5:join", "10:a", "10:cb", "20:b", "25:end",
                                             "25:done"}));
    // A finished sequence is killed by default, which makes its handle invalid.
    EXPECT_FALSE(s.IsValid());
}

// The second tween must read its start when its turn comes, not when it is built. Built at the
// origin, it would otherwise end at (1, 0, 0) instead of (1, 2, 0). After 15 frames it is halfway,
// at x = 0.5.
TEST_F(SequenceTest, LaterTweenOnTheSameTargetStartsWhereTheEarlierEnded) {
    Tween s = tweens.Sequence();
    s.Append(tweens.LocalMove(t, {0, 2, 0}, 0.5f).SetEase(Ease::Linear))
        .Append(tweens.LocalMove(t, {1, 0, 0}, 0.5f).SetRelative().SetEase(Ease::Linear));
    Step(15);
    ExpectVec(t.LocalPosition(), {0.5f, 2, 0});
    Step(5);
    ExpectVec(t.LocalPosition(), {1, 2, 0});
}

// The child's delay counts as part of its length, 0.5 + 0.5 = 1 s, so whatever is appended next
// waits for both.
TEST_F(SequenceTest, ChildDelayShiftsItsPlace) {
    Tween s = tweens.Sequence();
    s.Append(Move("a", {1, 0, 0}, 0.5f).SetDelay(0.5f)).AppendCallback([this] { Note("after"); });
    EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
    Step(10);
    ExpectVec(t.LocalPosition(), {0, 0, 0});
    Step(10);
    EXPECT_EQ(log, (std::vector<std::string>{"20:a", "20:after"}));
}

// The inner sequence starts at 0.25 s, so its moves end in frames 10 and 15. Four entries share
// frame 15, and their order matters: the last child, the inner sequence, the callback appended
// after it, then the outer sequence.
TEST_F(SequenceTest, NestedSequencesRunInPlaceAndFireTheirOwnCallbacks) {
    Tween inner = tweens.Sequence();
    inner.Append(Move("in1", {1, 0, 0}, 0.25f))
        .Append(Move("in2", {2, 0, 0}, 0.25f))
        .OnComplete([this] { Note("inner"); });
    Tween outer = tweens.Sequence();
    outer.AppendInterval(0.25f)
        .Append(inner)
        .AppendCallback([this] { Note("outer-cb"); })
        .OnComplete([this] { Note("outer"); });
    EXPECT_TRUE(inner.IsNested());
    Step(20);
    ExpectVec(t.LocalPosition(), {2, 0, 0});
    EXPECT_EQ(
        log, (std::vector<std::string>{"10:in1", "15:in2", "15:inner", "15:outer-cb", "15:outer"}));
    inner.Play();  // controlled only through its sequence
}

TEST_F(SequenceTest, RestartLoopsGoBackToTheStartEachTime) {
    Tween s = tweens.Sequence();
    s.Append(Move("a", {1, 0, 0}, 0.25f))
        .Append(Move("b", {1, 1, 0}, 0.25f))
        .AppendCallback([this] { Note("cb"); });
    s.SetLoops(2);
    // 12 frames are 0.6 s, 0.1 s into the second loop: x is 0.1 / 0.25 = 0.4, and y is back at 0
    // although the first loop ended with it at 1.
    Step(12);  // into the second loop
    ExpectVec(t.LocalPosition(), {0.4f, 0, 0});
    Step(8);
    ExpectVec(t.LocalPosition(), {1, 1, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"5:a", "10:b", "10:cb", "15:a", "20:b", "20:cb"}));
}

TEST_F(SequenceTest, YoyoSequencePlaysBackAndFiresOnlyGoingForward) {
    Tween s = tweens.Sequence();
    s.Append(Move("a", {1, 0, 0}, 0.25f))
        .Append(Move("b", {1, 1, 0}, 0.25f))
        .SetLoops(2, LoopType::Yoyo);
    // 0.75 s is one loop of 0.5 s forward and 0.25 s of the way back.
    Step(15);
    ExpectVec(t.LocalPosition(), {1, 0.0f, 0});  // halfway back: b undone, a at its end
    Step(5);
    ExpectVec(t.LocalPosition(), {0, 0, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"5:a", "10:b"}));
}

TEST_F(SequenceTest, IncrementalLoopsAccumulateARelativeTurn) {
    // An endless print cycle: a quarter turn, a pause, a callback; every cycle turns further.
    int cycles = 0;
    Tween s = tweens.Sequence();
    s.Append(tweens.LocalRotate(t, {0, 90, 0}, 0.25f, RotateMode::FastBeyond360)
                 .SetRelative()
                 .SetEase(Ease::InOutSine))
        .AppendInterval(0.25f)
        .AppendCallback([&] { ++cycles; })
        .SetLoops(-1, LoopType::Incremental);
    // One cycle is 10 frames. Its turn starts from the angle the previous cycle reached, so the
    // readings go 90, 180 and, after four cycles, 360, which reads as 0.
    Step(10);
    EXPECT_NEAR(t.LocalEulerAngles().y, 90.0f, 0.01f);
    Step(10);
    EXPECT_NEAR(t.LocalEulerAngles().y, 180.0f, 0.01f);
    Step(20);
    EXPECT_NEAR(t.LocalEulerAngles().y, 0.0f, 0.01f);  // four quarter turns
    EXPECT_EQ(cycles, 4);
}

TEST_F(SequenceTest, RewindPutsEveryChildBackAndPauses) {
    GameObject& other = world.CreateObject("Other");
    Tween s = tweens.Sequence();
    s.Append(Move("a", {1, 0, 0}, 0.25f))
        .Append(tweens.LocalScale(other.GetTransform(), {3, 3, 3}, 0.25f))
        .SetDelay(0.1f);
    // 0.45 s less the delay of 0.1 s leaves 0.35 s: "a" has ended and the scale is partly done, so
    // the rewind has one finished and one running child to undo.
    Step(9);
    s.Rewind();
    ExpectVec(t.LocalPosition(), {0, 0, 0});
    ExpectVec(other.GetTransform().LocalScale(), {1, 1, 1});
    // Nothing may move here, because a rewind also pauses.
    Step(5);
    ExpectVec(t.LocalPosition(), {0, 0, 0});
    s.Play();
    Step(2);  // the delay again
    ExpectVec(t.LocalPosition(), {0, 0, 0});
    // Five frames are the length of "a", counted from the end of the repeated delay.
    Step(5);
    ExpectVec(t.LocalPosition(), {1, 0, 0});
}

TEST_F(SequenceTest, PlayBackwardsUnwindsInReverseOrder) {
    Tween s = tweens.Sequence();
    // Without SetAutoKill(false) the sequence would be gone once complete, with nothing left to
    // play backwards.
    s.Append(Move("a", {1, 0, 0}, 0.25f)).Append(Move("b", {1, 1, 0}, 0.25f)).SetAutoKill(false);
    Step(10);
    EXPECT_TRUE(s.IsComplete());
    s.PlayBackwards();
    // Undoes "b" alone, which leaves the pose that "a" ended on.
    Step(5);
    ExpectVec(t.LocalPosition(), {1, 0, 0});
    Step(5);
    ExpectVec(t.LocalPosition(), {0, 0, 0});
    EXPECT_EQ(log.size(), 2u);  // no completions on the way back
}

TEST_F(SequenceTest, CompleteRunsTheRestAndItsCallbacks) {
    Tween s = tweens.Sequence();
    s.Append(Move("a", {1, 0, 0}, 1.0f))
        .AppendCallback([this] { Note("cb"); })
        .Append(Move("b", {1, 1, 0}, 1.0f));
    s.OnComplete([this] { Note("done"); });
    Step(2);
    // Complete runs what is left inside the call, in timeline order, so every entry carries frame
    // 2 and no further Step is needed.
    s.Complete();
    ExpectVec(t.LocalPosition(), {1, 1, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"2:a", "2:cb", "2:b", "2:done"}));
}

TEST_F(SequenceTest, DestroyedChildTargetKillsTheWholeSequence) {
    GameObject& shirt = world.CreateObject("Shirt");
    Tween s = tweens.Sequence();
    s.Append(tweens.Jump(shirt.GetTransform(), {0, 0, 2}, 1.5f, 1, 0.5f))
        .Join(tweens.Rotate(shirt.GetTransform(), {0, 90, 0}, 0.5f))
        .OnComplete([this] { Note("landed"); });
    Step(4);
    // 0.2 s into a sequence of 0.5 s. Both children animate this object, and a kill must not count
    // as a completion, so "landed" stays out of the log.
    world.Destroy(shirt);
    Step(20);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(s.IsValid());
}

TEST_F(SequenceTest, LinkedOwnerKillsTheSequence) {
    GameObject& owner = world.CreateObject("Owner");
    Tween s = tweens.Sequence();
    // An interval and a callback have no target whose destruction could end the sequence, so the
    // link is what ties it to an object's life.
    s.AppendInterval(0.5f).AppendCallback([this] { Note("cb"); }).SetLink(owner);
    Step(2);
    world.Destroy(owner);
    Step(20);
    EXPECT_TRUE(log.empty());
}

// Each refused call reports one error and leaves the sequence as it was. An endless child has no
// end after which the next could be placed, and a sequence inside itself would have no finite
// length.
TEST_F(SequenceTest, MisuseIsReportedAndLosesNothing) {
    Tween running = Move("run", {1, 0, 0}, 0.5f);
    Step(1);
    Tween s = tweens.Sequence();
    s.AppendInterval(1.0f);
    s.Append(running);                                            // already started on its own
    s.Append(tweens.LocalMove(t, {0, 0, 1}, 0.1f).SetLoops(-1));  // endless
    s.Append(s);                                                  // itself
    s.Insert(-1.0f, tweens.LocalScale(t, {2, 2, 2}, 0.1f));
    EXPECT_EQ(errors.size(), 4u);
    EXPECT_FALSE(running.IsNested());
    Step(1);
    // The earlier Step started the sequence, so its timeline is fixed and this becomes the fifth
    // error.
    s.Append(tweens.LocalScale(t, {2, 2, 2}, 0.1f));  // the sequence has started
    EXPECT_EQ(errors.size(), 5u);
    Step(10);
    EXPECT_EQ(log, (std::vector<std::string>{"10:run"}));  // the refused tween ran on by itself
}

// Each build takes one sequence and three children and lasts 0.2 s, four frames. Stepping six lets
// them all finish and return to the pool before the next build.
TEST_F(SequenceTest, ThreeTweenSequencesReuseThePool) {
    auto build = [&] {
        Tween s = tweens.Sequence();
        s.Append(tweens.LocalMove(t, {1, 0, 0}, 0.1f))
            .Join(tweens.LocalScale(t, {2, 2, 2}, 0.1f))
            .Append(tweens.LocalRotate(t, {0, 90, 0}, 0.1f))
            .AppendCallback([this] { Note("x"); });
    };
    for (int i = 0; i < 3; ++i) {
        build();
        Step(6);
    }
    // The first three rounds may grow the pool. The ten after them must not, and the 13 log
    // entries show that reused tweens still run their callbacks.
    size_t warm = tweens.PoolSize();
    for (int i = 0; i < 10; ++i) {
        build();
        Step(6);
    }
    EXPECT_EQ(tweens.PoolSize(), warm);
    EXPECT_EQ(log.size(), 13u);
}

}  // namespace

namespace {

TEST_F(SequenceTest, EndlessCycleOfNestedSequencesRunsEveryPartEachLoop) {
    // A print cycle: a relative quarter turn of the parent, wings down (nested, joined), a pause,
    // wings up (nested); every part's completion runs once per cycle and the turn accumulates.
    GameObject& wingA = world.CreateObject("WingA", &t);
    GameObject& wingB = world.CreateObject("WingB", &t);
    // The angle is absolute: 80 lowers both wings and 0 raises them again, whatever the parent's
    // turn is.
    auto wings = [&](float angle, const char* name) {
        Tween s = tweens.Sequence();
        s.Append(tweens.LocalRotate(wingA.GetTransform(), {angle, 0, 0}, 0.1f))
            .Join(tweens.LocalRotate(wingB.GetTransform(), {angle, 0, 0}, 0.1f))
            .OnComplete([this, name] { Note(name); });
        return s;
    };
    Tween cycle = tweens.Sequence();
    cycle.Append(tweens.LocalRotate(t, {0, 90, 0}, 0.1f, RotateMode::FastBeyond360).SetRelative())
        .Append(wings(80, "down"))
        .AppendInterval(0.1f)
        .Append(wings(0, "up"))
        .SetLoops(-1, LoopType::Incremental);
    EXPECT_FLOAT_EQ(cycle.Duration(), 0.4f);
    Step(8);  // first cycle: turn, down, pause, up (two frames each)
    EXPECT_NEAR(t.LocalEulerAngles().y, 90.0f, 0.01f);
    EXPECT_NEAR(wingA.GetTransform().LocalEulerAngles().x, 0.0f, 0.01f);
    Step(8);
    EXPECT_NEAR(t.LocalEulerAngles().y, 180.0f, 0.01f);
    // Frame 20 is two cycles of eight frames plus the turn and the lowering of the third. The
    // parent has gathered 3 x 90 = 270 degrees, but the wing reads 80 and not a multiple of it,
    // because only the relative turn adds up from loop to loop.
    Step(4);  // turned and lowered in the third cycle
    EXPECT_NEAR(t.LocalEulerAngles().y, 270.0f, 0.01f);
    EXPECT_NEAR(wingB.GetTransform().LocalEulerAngles().x, 80.0f, 0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"4:down", "8:up", "12:down", "16:up", "20:down"}));
}

}  // namespace

namespace {

TEST_F(SequenceTest, SceneLoadKillsTweensBoundToNothingAndKeepsSurvivors) {
    // The loader builds nothing and only reports success, so what is left afterwards depends on
    // the load itself.
    world.SetSceneLoader([](World&, int) { return true; });
    go.MarkSurviveLoad();
    Tween callbacksOnly = tweens.Sequence();
    callbacksOnly.AppendInterval(0.5f).AppendCallback([this] { Note("stale"); });
    float value = 0.0f;
    // The getter and setter reach the value through a bare pointer, so there is no object whose
    // survival could keep this tween alive.
    Tween unbound =
        tweens.To<float>([](void* c) { return *static_cast<float*>(c); },
                         [](void* c, float v) { *static_cast<float*>(c) = v; }, &value, 1.0f, 1.0f);
    Tween survivor = Move("survivor", {1, 0, 0}, 0.5f);
    Step(2);
    world.LoadScene(1);
    // The handles are checked one frame after the load is asked for.
    Step(1);
    EXPECT_FALSE(callbacksOnly.IsValid());
    EXPECT_FALSE(unbound.IsValid());
    EXPECT_TRUE(survivor.IsValid());
    Step(10);
    // "stale" was also due in frame 10, so its absence shows that the callback went with its
    // sequence.
    EXPECT_EQ(log, std::vector<std::string>{"10:survivor"});
}

}  // namespace
