// The timer service: once after the interval, order within a frame, owner destroyed or disabled.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/timer/Timer.h"

using namespace Engine;

namespace {

// Runs a real world at a fixed 60 steps per second and checks in which frame timer callbacks fire,
// in what order, and what cancels them. Callbacks append to a shared log, mostly through Note,
// which puts the current frame number in front, so one comparison checks both timing and order.
// Tests schedule through the service, step the world, then compare the log; nothing fires until
// the world is stepped.
constexpr float DT = 1.0f / 60.0f;

struct Owner : Component {};

class TimerTest : public testing::Test {
protected:
    TimerTest()
        : go(world.CreateObject("Customer")),
          owner(go.AddComponent<Owner>()),
          timers(world.GetService<TimerService>()) {}
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(DT);
    }
    void Note(const std::string& what) {
        log.push_back(std::to_string(world.GetTime().frameCount) + ":" + what);
    }

    // The declaration order matters: members initialise in this order, and the object, its
    // component and the service reference are each obtained from something declared earlier.
    World world{3};
    GameObject& go;
    Owner& owner;
    TimerService& timers;
    std::vector<std::string> log;
};

struct IntervalCase {
    float seconds;
    int frame;  // the frame (at 60 per second) in which it fires
};

class TimerInterval : public TimerTest, public testing::WithParamInterface<IntervalCase> {};

TEST_P(TimerInterval, FiresOnceInTheFrameTheIntervalIsReached) {
    const IntervalCase& c = GetParam();
    Timer timer = timers.After(owner, c.seconds, [this] { Note("fire"); });
    EXPECT_TRUE(timer.IsPending());
    // For cases due in frame 1 this steps zero frames, so the checks below also prove that After
    // never runs the callback on the spot, even for a zero or negative interval.
    Step(c.frame - 1);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(timer.IsPending());
    Step(1);
    EXPECT_EQ(log, std::vector<std::string>{std::to_string(c.frame) + ":fire"});
    EXPECT_FALSE(timer.IsPending());
    // Two more seconds, longer than the intervals under test, would reveal a timer that repeats.
    Step(120);
    EXPECT_EQ(log.size(), 1u);
}

// The expected frame is the interval times 60, rounded up, and at least 1: 0.51 s is 30.6 frames,
// so it fires in frame 31, while zero and negative intervals fire in the first step.
INSTANTIATE_TEST_SUITE_P(Intervals, TimerInterval,
                         testing::Values(IntervalCase{0.5f, 30}, IntervalCase{1.0f, 60},
                                         IntervalCase{0.01f, 1}, IntervalCase{0.0f, 1},
                                         IntervalCase{-3.0f, 1}, IntervalCase{2.0f / 60.0f, 2},
                                         IntervalCase{0.51f, 31}));

// Both intervals end within frame 2 (1.2 and 1.8 frames). The later one is created first, so
// creation order alone would fail; equal intervals keep their creation order.
TEST_F(TimerTest, TimersDueTogetherRunInDueOrder) {
    timers.After(owner, 0.03f, [this] { Note("late"); });
    timers.After(owner, 0.02f, [this] { Note("early"); });
    timers.After(owner, 0.02f, [this] { Note("early-second"); });
    Step(2);
    EXPECT_EQ(log, (std::vector<std::string>{"2:early", "2:early-second", "2:late"}));
}

TEST_F(TimerTest, CancelledTimerNeverFires) {
    Timer timer = timers.After(owner, 0.1f, [this] { Note("fire"); });
    // Halfway: 0.1 s would be reached in frame 6.
    Step(3);
    timer.Cancel();
    Step(20);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(timers.PendingCount(), 0u);
    timer.Cancel();  // again: nothing
}

TEST_F(TimerTest, OwnerDestroyedCancelsButDisabledDoesNot) {
    GameObject& other = world.CreateObject("Other");
    Owner& second = other.AddComponent<Owner>();
    timers.After(owner, 0.5f, [this] { Note("destroyed-owner"); });
    timers.After(second, 0.5f, [this] { Note("disabled-owner"); });
    Step(10);
    world.Destroy(go);
    second.SetEnabled(false);
    other.SetActive(false);
    // Ends at frame 50, well past frame 30 where both timers were due.
    Step(40);
    EXPECT_EQ(log, std::vector<std::string>{"30:disabled-owner"});
}

TEST_F(TimerTest, DestroyAskedForInTheSameFrameCancels) {
    struct Killer : Component {
        bool armed = false;
        void Update() override {
            if (armed) GetWorld().Destroy(GetGameObject());
        }
    };
    Killer& k = go.AddComponent<Killer>();
    timers.After(owner, 0.5f, [this] { Note("fire"); });
    // Stops one frame short, so the destroy request from Update and the timer's due time both fall
    // in frame 30.
    Step(29);
    k.armed = true;
    Step(5);
    EXPECT_TRUE(log.empty());
}

TEST_F(TimerTest, TimerMadeInACallbackRunsNextFrameAtTheEarliest) {
    timers.After(owner, 0.0f, [this] {
        Note("first");
        // If a zero interval could run in the same pass, a callback that rearms itself would never
        // let the frame end.
        timers.After(owner, 0.0f, [this] { Note("second"); });
    });
    Step(1);
    EXPECT_EQ(log, std::vector<std::string>{"1:first"});
    Step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"1:first", "2:second"}));
}

TEST_F(TimerTest, RemainingCountsDownAndHandlesOutliveTheService) {
    // Declared outside the block so that the handle survives the world it came from.
    Timer timer;
    {
        World other{1};
        GameObject& g = other.CreateObject("G");
        Owner& o = g.AddComponent<Owner>();
        timer = other.GetService<TimerService>().After(o, 1.0f, [] {});
        other.Step(0.25f);
        EXPECT_NEAR(timer.Remaining(), 0.75f, 1e-5f);
    }
    EXPECT_FALSE(timer.IsPending());  // its world is gone
    EXPECT_EQ(timer.Remaining(), 0.0f);
}

TEST_F(TimerTest, CancelAllOfAnOwner) {
    timers.After(owner, 0.1f, [this] { Note("a"); });
    timers.After(owner, 0.2f, [this] { Note("b"); });
    EXPECT_EQ(timers.CancelAll(owner), 2);
    Step(30);
    EXPECT_TRUE(log.empty());
}

TEST_F(TimerTest, RunsBeforeTweensAndAfterUpdate) {
    struct Probe : Component {
        std::vector<std::string>* out = nullptr;
        void Update() override { out->push_back("update"); }
        void LateUpdate() override { out->push_back("late"); }
    };
    Probe& p = go.AddComponent<Probe>();
    // Must be set before the first step, because Update and LateUpdate write through this pointer.
    p.out = &log;
    timers.After(owner, 0.0f, [this] { log.push_back("timer"); });
    Step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"update", "timer", "late"}));
}

}  // namespace

// Stopping everything under an object cancels the timers of its components and of those of the
// objects under it, and no others; the objects stay.
TEST_F(TimerTest, StoppingEverythingUnderAnObjectCancelsItsTimersAndItsChildrensOnly) {
    GameObject& child = world.CreateObject("Basket");
    child.GetTransform().SetParent(&go.GetTransform());
    Owner& childOwner = child.AddComponent<Owner>();
    GameObject& other = world.CreateObject("Shelf");
    Owner& otherOwner = other.AddComponent<Owner>();
    timers.After(owner, 0.1f, [this] { Note("root"); });
    timers.After(childOwner, 0.1f, [this] { Note("child"); });
    timers.After(otherOwner, 0.1f, [this] { Note("other"); });
    // One frame in, all three timers are still pending; they are due in frame 6.
    Step();
    world.StopEverythingUnder(go);
    Step(20);
    // Fatal on purpose: the next line indexes the first entry.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("other"), std::string::npos);
    EXPECT_TRUE(go.GetTransform().Find("Basket")) << "the objects stay";
}
