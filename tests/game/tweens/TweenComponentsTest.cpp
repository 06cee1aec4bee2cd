// The scene-configured tween components: loading, play and completion events, loops, relative
// replays, rewinds, rotate modes and destruction mid-tween.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/Codecs.h"
#include "engine/data/Dump.h"
#include "engine/tween/Tween.h"
#include "game/tweens/Move.h"
#include "game/tweens/Rotate.h"
#include "game/tweens/Scale.h"
#include "support/TestScene.h"

using namespace Engine;
using namespace Orvane::Tweens;
using TestSupport::TestWorld;

namespace {

// Seconds per frame. The frame counts in the tests follow from it: a loop of 0.25 s takes 5
// frames, one of 0.5 s takes 10.
constexpr float DT = 0.05f;

// Receives the components' events from scene wiring and notes the frame of each.
class TweenEventProbe : public Component {
    ENGINE_TYPE(TweenEventProbe)
public:
    std::vector<std::string> events;
    // An entry such as "2:played" holds both the frame and the kind, so comparing the list checks
    // timing, order and number of events at once.
    void Played() { events.push_back(std::to_string(GetWorld().GetTime().frameCount) + ":played"); }
    void Completed() {
        events.push_back(std::to_string(GetWorld().GetTime().frameCount) + ":completed");
    }
};

// Registration lets the scene name these methods in the "call" field of an event.
ENGINE_REGISTER(TweenEventProbe) {
    t.Method("Played", &TweenEventProbe::Played);
    t.Method("Completed", &TweenEventProbe::Completed);
}

// One object "T" carrying `component` (JSON fields), and a probe "P" wired to its two events.
std::string Scene(const std::string& type, const std::string& fields,
                  const std::string& objectExtra = "") {
    // `fields` is put between two commas, so it must hold at least one field and neither start nor
    // end with a comma. `objectExtra` follows the object's name directly and must bring its own
    // leading comma.
    return R"({"objects": [
      {"id": "p", "name": "P", "components": [{"type": "TweenEventProbe"}]},
      {"id": "t", "name": "T")" +
           objectExtra + R"(, "components": [{"type": ")" + type + R"(", )" + fields +
           R"(, "eventsOnPlayTween": [{"target": "#p:TweenEventProbe", "call": "Played"}],
              "eventsOnComplete": [{"target": "#p:TweenEventProbe", "call": "Completed"}]}]}]})";
}

class TweenComponentsTest : public testing::Test {
protected:
    void Load(const std::string& type, const std::string& fields,
              const std::string& objectExtra = "") {
        w.LoadOk(Scene(type, fields, objectExtra));
        object = w.Find("T");
        // A failed ASSERT leaves only Load, not the test that called it.
        ASSERT_NE(object, nullptr);
        probe = w.Find("P")->GetComponent<TweenEventProbe>();
    }
    void Step(int frames = 1) { w.Step(frames, DT); }
    Transform& T() { return object->GetTransform(); }
    template <class C>
    C& Get() {
        // Not checked for null: the component must be on T and not yet destroyed.
        return *object->GetComponent<C>();
    }

    TestWorld w;
    GameObject* object = nullptr;
    TweenEventProbe* probe = nullptr;
};

void ExpectVec(const glm::vec3& got, const glm::vec3& want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

TEST_F(TweenComponentsTest, ScaleByYoyoPunchGrowsAndReturnsCompletingOnce) {
    // Two yoyo loops are one way out and one way back, 5 frames each: 1 grows by 0.2 to 1.2 at
    // frame 5 and is 1 again at frame 10. The turn at frame 5 must not count as a completion.
    Load("Scale", R"("scaleType": 1, "amount": [0.2, 0.2, 0.2], "loopCount": 2, "loopType": "Yoyo",
                     "loopDuration": 0.25, "loopEase": "Linear", "playOnAwake": true)");
    EXPECT_EQ(probe->events, std::vector<std::string>{"0:played"});  // played when created
    Step(5);
    ExpectVec(T().LocalScale(), {1.2f, 1.2f, 1.2f});
    Step(5);
    ExpectVec(T().LocalScale(), {1, 1, 1});
    EXPECT_EQ(probe->events, (std::vector<std::string>{"0:played", "10:completed"}));
    EXPECT_TRUE(Get<Scale>().IsComplete());
    Step(10);
    EXPECT_EQ(probe->events.size(), 2u);
}

TEST_F(TweenComponentsTest, MoveToWithDelayAnnouncesThePlayBeforeWaiting) {
    Load(
        "Move",
        R"("moveType": 0, "position": [0, 2, 0], "delay": 0.5, "loopDuration": 0.5, "loopEase": 1)");
    Step(2);
    // Played at frame 2, the tween waits 10 frames and moves for 10. It is still at 0 at frame 12,
    // halfway at frame 17 and done at frame 22.
    Get<Move>().PlayTween();
    EXPECT_EQ(probe->events, std::vector<std::string>{"2:played"});
    Step(10);
    ExpectVec(T().LocalPosition(), {0, 0, 0});
    Step(5);
    ExpectVec(T().LocalPosition(), {0, 1, 0});
    Step(5);
    ExpectVec(T().LocalPosition(), {0, 2, 0});
    EXPECT_EQ(probe->events, (std::vector<std::string>{"2:played", "22:completed"}));
}

// The rotations are Euler angles in degrees, expected after the first and the second play. A mode
// that goes to a fixed target stays at 90 on the replay; one that adds reaches 180.
struct RotateCase {
    const char* name;
    int rotateType;
    int rotateMode;
    glm::vec3 afterFirst;
    glm::vec3 afterSecond;
};

class RotateComponent : public TweenComponentsTest,
                        public testing::WithParamInterface<RotateCase> {};

TEST_P(RotateComponent, ReachesItsTargetAndReplaysByTheMode) {
    const RotateCase& c = GetParam();
    // Both "rotation" and "amount" are given in each case with the same numbers, so only the type
    // and mode make the results differ.
    Load("Rotate", "\"rotateType\": " + std::to_string(c.rotateType) +
                       ", \"rotateMode\": " + std::to_string(c.rotateMode) +
                       R"(, "rotation": [0, 90, 0], "amount": [0, 90, 0], "loopDuration": 0.25)");
    auto& r = Get<Rotate>();
    r.PlayTween();
    // The turn takes 5 frames; the sixth leaves room for rounding at the end.
    Step(6);
    // The angle between the rotations is compared, not their Euler numbers, because one rotation
    // can be written in several ways: (0, 180, 0) is the same as (180, 0, 180).
    EXPECT_LT(Rotation::Angle(T().LocalRotation(), Rotation::FromEuler(c.afterFirst)), 0.05f)
        << c.name;
    r.PlayTween();
    Step(6);
    EXPECT_LT(Rotation::Angle(T().LocalRotation(), Rotation::FromEuler(c.afterSecond)), 0.05f)
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RotateComponent,
    testing::Values(RotateCase{"rotate_to_fast", 0, 0, {0, 90, 0}, {0, 90, 0}},
                    RotateCase{"rotate_by_fast_same_as_to", 1, 0, {0, 90, 0}, {0, 90, 0}},
                    RotateCase{"rotate_by_local_axis_add", 1, 3, {0, 90, 0}, {0, 180, 0}},
                    RotateCase{"rotate_by_world_axis_add", 1, 2, {0, 90, 0}, {0, 180, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenComponentsTest, EndlessLoopsNeverComplete) {
    Load("Move",
         R"("moveType": 1, "amount": [1, 0, 0], "loopCount": -1, "loopType": 1, "loopDuration": 0.1,
                    "playOnAwake": true)");
    // 5 s is fifty loops of 0.1 s, so a loop's end taken for the tween's end would have shown up
    // in the events.
    Step(100);
    EXPECT_FALSE(Get<Move>().IsComplete());
    EXPECT_EQ(probe->events, std::vector<std::string>{"0:played"});
    EXPECT_TRUE(Get<Move>().Tweener().IsPlaying());
}

TEST_F(TweenComponentsTest, RelativeReplayAddsToWhereTheLastEndedAndRewindGoesBackToThat) {
    Load("Move",
         R"("moveType": 1, "amount": [0, 0, 1], "loopDuration": 0.5, "loopEase": "Linear")");
    auto& m = Get<Move>();
    m.PlayTween();
    Step(10);
    ExpectVec(T().LocalPosition(), {0, 0, 1});
    // A relative tween takes its start from where the object is now: from z = 1, half of the
    // amount gives 1.5 after 5 of the 10 frames.
    m.PlayTween();
    Step(5);
    ExpectVec(T().LocalPosition(), {0, 0, 1.5f});
    // Takes effect inside the call, so the position is checked without a step.
    m.Rewind();
    ExpectVec(T().LocalPosition(), {0, 0, 1});  // the second tween's start, not the first's
    Step(5);
    ExpectVec(T().LocalPosition(), {0, 0, 1});  // paused
    m.PlayBackwards();                          // already at its start: stays
    Step(3);
    ExpectVec(T().LocalPosition(), {0, 0, 1});
}

TEST_F(TweenComponentsTest, PlayBackwardsReturnsTheRunningTween) {
    Load(
        "Scale",
        R"("scaleType": 0, "scale": [3, 3, 3], "loopDuration": 1, "loopEase": "Linear", "playOnAwake": true)");
    Step(10);
    // After 10 of 20 frames the scale is 2, halfway from 1 to 3. Five frames back give 1.5 and
    // five more reach 1; the rest of the steps show that it stops there.
    Get<Scale>().PlayBackwards();
    Step(5);
    ExpectVec(T().LocalScale(), {1.5f, 1.5f, 1.5f});
    Step(10);
    ExpectVec(T().LocalScale(), {1, 1, 1});
    EXPECT_FALSE(Get<Scale>().IsComplete());
}

TEST_F(TweenComponentsTest, BeforeTheFirstPlayRewindAndBackwardsDoNothing) {
    // No play on awake, and the object starts away from the origin, so a rewind to a default
    // position would be noticed.
    Load("Move", R"("moveType": 0, "position": [5, 0, 0], "loopDuration": 0.5)",
         R"(, "position": [1, 1, 1])");
    auto& m = Get<Move>();
    EXPECT_FALSE(m.Tweener().IsValid());
    m.Rewind();
    m.PlayBackwards();
    Step(5);
    ExpectVec(T().LocalPosition(), {1, 1, 1});
    EXPECT_TRUE(probe->events.empty());
}

struct DestroyCase {
    const char* name;
    bool wholeObject;
};

class DestroyMidTween : public TweenComponentsTest,
                        public testing::WithParamInterface<DestroyCase> {};

TEST_P(DestroyMidTween, KeepsTheIntermediateValueWithoutCompleting) {
    Load(
        "Move",
        R"("moveType": 0, "position": [2, 0, 0], "loopDuration": 1, "loopEase": "Linear", "playOnAwake": true)");
    Step(10);
    // A copy, because the object and its transform are gone after the first branch destroys them.
    // Ten of 20 frames from 0 to 2 give x = 1.
    glm::vec3 reached = T().LocalPosition();
    Transform* keep = &T();
    if (GetParam().wholeObject) {
        w.world.Destroy(*object);
        Step(30);
        ExpectVec(reached, {1, 0, 0});
    } else {
        // A component goes at the end of the frame it is destroyed in; from then on nothing moves.
        w.world.Destroy(Get<Move>());
        Step(1);
        // Read again because the tween may still move the object in the frame in which the
        // component goes.
        reached = keep->LocalPosition();
        Step(30);
        ExpectVec(keep->LocalPosition(), reached);  // the object lives on, unmoved
        EXPECT_LT(reached.x, 2.0f);
    }
    // The probe sits on P and survives both ways of destroying. The tween would have completed at
    // frame 20, well before the steps end.
    EXPECT_EQ(probe->events, std::vector<std::string>{"0:played"});
}

INSTANTIATE_TEST_SUITE_P(Ways, DestroyMidTween,
                         testing::Values(DestroyCase{"object", true},
                                         DestroyCase{"component", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenComponentsTest, PunchReplayedMidwayNeverPassesOnePeak) {
    // The money label's punch: rewind the running punch, then play a new one.
    Load(
        "Scale",
        R"("scaleType": 1, "amount": [0.5, 0.5, 0.5], "loopCount": 2, "loopType": 1, "loopDuration": 0.2,
                     "loopEase": 4)");
    auto& s = Get<Scale>();
    float peak = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // Each round plays 3 of the 4 frames up to the peak and is then cut short. A relative
        // punch starts from the current scale, so without the rewind each replay would climb from
        // the height the last one reached. In the first round there is no tween yet to rewind.
        s.Rewind();
        s.PlayTween();
        for (int f = 0; f < 3; ++f) {
            Step();
            peak = std::max(peak, T().LocalScale().x);
        }
    }
    // A whole punch takes 8 frames, so these let the last one pass its peak and settle.
    for (int f = 0; f < 20; ++f) {
        Step();
        peak = std::max(peak, T().LocalScale().x);
    }
    EXPECT_LE(peak, 1.5f + 1e-4f);
    // The lower bound shows that the peak was really met, so the upper one is not passed by a
    // punch that hardly moves.
    EXPECT_GT(peak, 1.45f);
    ExpectVec(T().LocalScale(), {1, 1, 1});
}

TEST_F(TweenComponentsTest, SmoothRewindOfTheTweenerAnimatesBackAndStops) {
    Load(
        "Scale",
        R"("scaleType": 0, "scale": [2, 2, 2], "loopDuration": 0.5, "loopEase": "Linear", "playOnAwake": true)");
    Step(6);
    // Six of 10 frames bring the scale to 1.6. The rewind runs at the same pace, 0.1 per frame, so
    // three frames later it is 1.3. Arriving at the start fires no completion.
    Get<Scale>().Tweener().SmoothRewind();
    Step(3);
    ExpectVec(T().LocalScale(), {1.3f, 1.3f, 1.3f});
    Step(10);
    ExpectVec(T().LocalScale(), {1, 1, 1});
    EXPECT_TRUE(probe->events.size() == 1u);
}

TEST_F(TweenComponentsTest, DelegatesAddedAtRunTimeFollowTheSceneCalls) {
    Load("Move", R"("moveType": 1, "amount": [1, 0, 0], "loopDuration": 0.1)");
    auto& m = Get<Move>();
    std::vector<std::string> order;
    // Notes how many scene events had arrived when the delegate ran. After played and completed
    // that is 2, and 4 on the second play; a delegate called before the scene's own would note 1
    // and 3. Added once, it serves both plays.
    m.AddDelegateOnComplete(
        [&] { order.push_back("delegate:" + std::to_string(probe->events.size())); });
    m.PlayTween();
    Step(3);
    m.PlayTween();
    Step(3);
    EXPECT_EQ(order, (std::vector<std::string>{"delegate:2", "delegate:4"}));
}

TEST_F(TweenComponentsTest, DumpShowsTheWorkingState) {
    Load("Move", R"("moveType": 0, "position": [0, 3, 0], "loopDuration": 1, "playOnAwake": true)");
    // Four of 20 frames, so the dump is taken from a tween that is still running.
    Step(4);
    auto dump = DumpObject(w.world, *object);
    // Points into `dump`, which must stay alive and unchanged while the fields are read.
    const Json* fields = nullptr;
    for (auto& c : dump["components"])
        if (c["type"] == "Move") fields = &c["fields"];
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ((*fields)["m_targetPosition"], Json::array({0, 3, 0}));
    EXPECT_EQ((*fields)["IsComplete"], false);
    EXPECT_EQ((*fields)["Tweener"]["playing"], true);
    EXPECT_EQ((*fields)["m_isMovingTo"], true);
}

TEST_F(TweenComponentsTest, BadSceneValuesAreReportedWithTheirPlace) {
    auto errors = w.Load(Scene("Rotate", R"("loopEase": "Wobbly", "rotation": [0, 90, 0])"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].ToString().find("loopEase"), std::string::npos) << errors[0].ToString();
    EXPECT_NE(errors[0].ToString().find("InOutSine"),
              std::string::npos);  // lists the names it knows
    // "Tweener" appears among the dumped fields but cannot be set from a scene.
    auto more = w.Load(Scene("Scale", R"("Tweener": 3)"), "second.json");
    ASSERT_FALSE(more.empty());
}

}  // namespace
