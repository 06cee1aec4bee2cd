// The checkout counter: queue spots and moving up, the sale loop with its resets and timing, the
// time-left label and the progress arc. Queued customers walk with real agents on a small mesh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/nav/Nav.h"
#include "engine/render/Renderer.h"
#include "engine/ui/WorldDisplay.h"
#include "game/core/GameManager.h"
#include "game/customers/CustomerController.h"
#include "game/customers/StoreTestSupport.h"
#include "game/store/StoreCounter.h"
#include "game/store/StoreCountersManager.h"

namespace {

using namespace Orvane::StoreSystem;
using Orvane::CustomerSystem::CustomerController;
using Orvane::CustomerSystem::AI::CustomerCounterController;
using Orvane::UI::RadialFillTimerUI;
using TestSupport::TestWorld;

// The value is rounded to hundredths first and trailing zeros are cut afterwards, so 1.999 becomes
// 2.00 and then "2s". A tiny negative rest, as a summed timer can leave, must read "0s" without a
// minus sign. The float nearest to 0.995 lies slightly above it, which is why that case rounds up
// to "1s".
TEST(StoreCounterLabel, TimeLeftShowsAtMostTwoDecimalsWithoutTrailingZeros) {
    struct Case {
        float seconds;
        const char* text;
    };
    const Case cases[] = {{3.0f, "3s"},     {1.257f, "1.26s"}, {0.5f, "0.5s"},     {2.0f, "2s"},
                          {0.1f, "0.1s"},   {1.999f, "2s"},    {10.25f, "10.25s"}, {0.004f, "0s"},
                          {1.75f, "1.75s"}, {0.0f, "0s"},      {-0.001f, "0s"},    {0.995f, "1s"}};
    for (const Case& c : cases) EXPECT_EQ(FormatTimeLeft(c.seconds), c.text) << c.seconds;
}

// The degrees are progress times 360, rounded up: 0.001 gives 0.36 and so 1, and 0.5001 gives
// 180.036 and so 181. The case of one third guards the precision of the product. The float is a
// little above 1/3, but multiplied in float it rounds to exactly 120, while a product in double
// would keep the excess and come out as 121.
TEST(StoreCounterArc, ArcIsTheCeilingOfProgressInDegrees) {
    struct Case {
        float progress;
        int degrees;
    };
    const Case cases[] = {{0.0f, 0},      {0.001f, 1},    {0.25f, 90}, {0.5f, 180},
                          {0.5001f, 181}, {0.9999f, 360}, {1.0f, 360}, {1.0f / 3.0f, 120}};
    for (const Case& c : cases)
        EXPECT_EQ(RadialFillTimerUI::ArcDegrees(c.progress), c.degrees) << c.progress;
}

constexpr float DT = 0.25f;  // exact in binary, so summed frame times hit the sale duration exactly

// Each test gets a freshly loaded store whose sale takes 2 seconds, or eight frames of DT. The raw
// pointers refer to components inside the world t, so they are valid while the fixture lives.
// Supervision is left to the tests, which set isSupervised themselves once their queue is ready.
class Counter : public ::testing::Test {
protected:
    // The duration goes into the scene as text, and one frame runs before the components are
    // fetched. A failed ASSERT in SetUp makes gtest skip the test body, so the tests can use the
    // four pointers unchecked.
    void SetUp() override {
        CustomersTest::StoreOptions o;
        o.sellDuration = "2";
        t.LoadOk(CustomersTest::StoreScene(o));
        t.Step(1, DT);
        counter = t.Find("Counter")->GetComponent<StoreCounter>();
        label = t.Find("Counter/Label")->GetComponent<Engine::WorldText>();
        arc = t.Find("Counter/Arc")->GetComponent<Engine::Renderer>();
        game = Orvane::GameManager::Instance.Get();
        ASSERT_TRUE(counter && label && arc && game);
    }
    // A customer reduced to what the counter meets: agent, root controller, counter sub-controller.
    CustomerCounterController& MakeCustomer(glm::vec3 at) {
        Engine::GameObject& go = t.world.CreateObject("Customer" + std::to_string(++made));
        go.GetTransform().SetPosition(at);
        auto& agent = go.AddComponent<Engine::NavAgent>();
        agent.speed = 6.0f;
        agent.acceleration = 30.0f;
        agent.radius = 0.3f;
        go.AddComponent<CustomerController>();
        go.AddComponent<Orvane::CustomerSystem::AI::CustomerStoreAccesswayController>().SetEnabled(
            false);
        go.AddComponent<Orvane::CustomerSystem::AI::CustomerShoppingController>().SetEnabled(false);
        go.AddComponent<Orvane::CustomerSystem::AI::CustomerDeletionController>().SetEnabled(false);
        return go.AddComponent<CustomerCounterController>();
    }
    // Queues n customers and waits until all of them stand at their spots.
    std::vector<CustomerCounterController*> QueueStanding(int n) {
        std::vector<CustomerCounterController*> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(&MakeCustomer({-3.0f + i, 0, -3}));
            t.Step(1, DT);  // Start of the root controller
            counter->AddCustomer(*out.back());
        }
        // The wait is capped at 200 frames, 50 seconds of game time, so a customer who never
        // arrives cannot hang the run; the expectations after the loop then report it.
        for (int frame = 0; frame < 200; ++frame) {
            bool all = true;
            for (auto* c : out) all &= c->ReachedQueuePosition();
            if (all) break;
            t.Step(1, DT);
        }
        for (auto* c : out) EXPECT_TRUE(c->ReachedQueuePosition());
        return out;
    }
    // Reads the whole degrees from the material itself, so the tests check what is handed to the
    // shader and not a value kept by the counter.
    int Arc() { return arc->GetMaterial().GetInt("_Arc1"); }
    // This is the label object's own active flag; a hidden parent would not change the answer.
    bool LabelShown() { return label->GetGameObject().ActiveSelf(); }
    Engine::NavAgent& AgentOf(CustomerCounterController* c) {
        return *c->GetComponent<Engine::NavAgent>();
    }

    TestWorld t;
    StoreCounter* counter = nullptr;
    Engine::WorldText* label = nullptr;
    Engine::Renderer* arc = nullptr;
    Orvane::GameManager* game = nullptr;
    int made = 0;
};

TEST_F(Counter, JoiningSendsTheCustomerToTheSpotBehindTheLast) {
    glm::vec3 first = t.Find("Counter/Queue")->GetTransform().Position();
    for (int i = 0; i < 3; ++i) {
        auto& c = MakeCustomer({-3.0f + i, 0, -3});
        t.Step(1, DT);
        counter->AddCustomer(c);
        EXPECT_EQ(AgentOf(&c).destination, first + static_cast<float>(i) * glm::vec3(0, 0, -1.2f))
            << i;
        EXPECT_TRUE(AgentOf(&c).canMove);
        EXPECT_EQ(counter->CustomersCount(), i + 1);
    }
}

// Forty frames are 10 seconds, enough for five sales, and the front customer is in place. What
// holds the timer at zero is therefore the missing supervision alone.
TEST_F(Counter, UnsupervisedFullQueueMakesNoProgress) {
    auto queue = QueueStanding(3);
    t.Step(40, DT);
    EXPECT_FLOAT_EQ(counter->TimePassedNormalized(), 0.0f);
    EXPECT_EQ(Arc(), 0);
    EXPECT_FALSE(LabelShown());
    EXPECT_EQ(counter->CustomersCount(), 3);
    EXPECT_EQ(game->money, 0);
}

// Ten frames are 2.5 seconds, longer than one sale, so a timer that ran without a customer would
// show up here.
TEST_F(Counter, SupervisedEmptyQueueHidesTheLabelAndShowsNoArc) {
    counter->isSupervised = true;
    t.Step(10, DT);
    EXPECT_FALSE(LabelShown());
    EXPECT_EQ(Arc(), 0);
}

TEST_F(Counter, FrontCustomerStillWalkingHoldsTheSaleAtFullTime) {
    counter->isSupervised = true;
    // The start is far from the counter. At 6 units a second the customer covers at most 1.5 units
    // in the one frame after joining, and the ASSERT below confirms that the walk is still going
    // on.
    auto& c = MakeCustomer({-8, 0, -8});
    t.Step(1, DT);
    counter->AddCustomer(c);
    t.Step(1, DT);
    ASSERT_FALSE(c.ReachedQueuePosition());
    // A waiting sale differs from an empty queue: the label is visible and shows the whole
    // duration, while the arc stays at zero.
    EXPECT_TRUE(LabelShown());
    EXPECT_EQ(label->text, "2s");
    EXPECT_EQ(Arc(), 0);
}

// After frame n the timer holds n times 0.25. The first frame leaves 1.75 s at a progress of
// 0.125, which is 45 degrees; the seventh leaves 0.25 s at 315 degrees. All these sums are exact
// in binary, so the labels and arcs can be compared without a tolerance.
TEST_F(Counter, SaleComesOnTheFrameTheSummedTimeReachesTheDurationAndCountsDown) {
    auto queue = QueueStanding(1);
    counter->isSupervised = true;
    const char* labels[] = {"1.75s", "1.5s", "1.25s", "1s", "0.75s", "0.5s", "0.25s"};
    const int arcs[] = {45, 90, 135, 180, 225, 270, 315};
    for (int frame = 0; frame < 7; ++frame) {
        t.Step(1, DT);
        ASSERT_EQ(counter->CustomersCount(), 1) << "sold early, frame " << frame;
        EXPECT_EQ(label->text, labels[frame]);
        EXPECT_EQ(Arc(), arcs[frame]);
    }
    // The eighth frame brings the sum to exactly 2, and reaching the duration is enough. The same
    // frame must take the customer out of the queue, pay 5 to 7 coins and clear the display, since
    // nobody is left to serve.
    t.Step(1, DT);
    EXPECT_EQ(counter->CustomersCount(), 0);
    EXPECT_GE(game->money, 5);
    EXPECT_LT(game->money, 8);
    EXPECT_EQ(Arc(), 0);
    EXPECT_FALSE(LabelShown());
    EXPECT_FALSE(queue[0]->Enabled());  // the customer was served and moved on
}

TEST_F(Counter, BreakingTheSupervisionLosesTheProgress) {
    auto queue = QueueStanding(1);
    counter->isSupervised = true;
    t.Step(6, DT);  // 1.5 of 2 seconds
    EXPECT_FLOAT_EQ(counter->TimeLeft(), 0.5f);
    // A single unsupervised frame is enough to drop the 1.5 seconds already gathered. Had they
    // been kept, the sale would come after two more frames instead of eight.
    counter->isSupervised = false;
    t.Step(1, DT);
    EXPECT_FLOAT_EQ(counter->TimePassedNormalized(), 0.0f);
    counter->isSupervised = true;
    t.Step(7, DT);
    EXPECT_EQ(counter->CustomersCount(), 1) << "the full two seconds are needed again";
    t.Step(1, DT);
    EXPECT_EQ(counter->CustomersCount(), 0);
}

// The sale, the removal of the front and the new destinations all fall in the eighth frame:
// queue[1] is sent to the first spot and queue[2] to the second, 1.2 behind it.
TEST_F(Counter, ServingTheFrontMovesTheRestUpAndTheNextSaleStartsAtOnce) {
    auto queue = QueueStanding(3);
    glm::vec3 first = t.Find("Counter/Queue")->GetTransform().Position();
    glm::vec3 step(0, 0, -1.2f);
    counter->isSupervised = true;
    t.Step(8, DT);
    ASSERT_EQ(counter->CustomersCount(), 2);
    EXPECT_EQ(counter->customersInQueue[0].Get(), queue[1]);
    EXPECT_EQ(AgentOf(queue[1]).destination, first);
    EXPECT_EQ(AgentOf(queue[2]).destination, first + step);
    EXPECT_TRUE(AgentOf(queue[2]).canMove);
    // Still walking up, the new front counts as in place: the next sale's time runs.
    EXPECT_TRUE(queue[1]->ReachedQueuePosition());
    // One frame after the sale 1.75 s are left, so the new timer started from zero in the frame
    // right after the sale, with no pause for the walk.
    t.Step(1, DT);
    EXPECT_FLOAT_EQ(counter->TimeLeft(), 1.75f);
}

// The effect is found by the path Counter/Money, so it has to be a child of the counter, and its
// place is checked in local coordinates. The register's rotation is noted before the sale and
// compared one short frame after it, while the shake is under way.
TEST_F(Counter, EachSaleSpawnsTheMoneyEffectUnderTheCounterAndShakesTheRegister) {
    auto queue = QueueStanding(1);
    Engine::Transform& reg = t.Find("Counter/Register")->GetTransform();
    glm::quat before = reg.LocalRotation();
    counter->isSupervised = true;
    t.Step(8, DT);
    Engine::GameObject* money = t.Find("Counter/Money");
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->GetTransform().LocalPosition(), glm::vec3(0, 1.5f, 0));
    t.Step(1, 1.0f / 60.0f);
    EXPECT_GT(Engine::Rotation::Angle(before, reg.LocalRotation()), 0.5f);
}

}  // namespace
