// Customer phases from the entrance to the deletion, with real agents on the test store's mesh.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/data/Instantiate.h"
#include "engine/nav/Nav.h"
#include "engine/render/Animator.h"
#include "engine/timer/Timer.h"
#include "game/core/GameManager.h"
#include "game/customers/CustomerAppearance.h"
#include "game/customers/CustomerBehaviourParameters.h"
#include "game/customers/CustomerController.h"
#include "game/customers/CustomersGenerationManager.h"
#include "game/customers/StoreTestSupport.h"
#include "game/store/StoreCounter.h"

namespace {

using namespace Orvane::CustomerSystem;
using namespace Orvane::CustomerSystem::AI;
using CustomersTest::FillShelf;
using CustomersTest::StoreOptions;
using CustomersTest::StoreScene;
using Orvane::StoreSystem::StoreCounter;
using Orvane::StoreSystem::StackSystem::ShelfController;
using TestSupport::TestWorld;

// These tests follow a customer through its phases: entering, shopping, observing a shelf,
// queueing at the counter, leaving and deletion. Load builds the store and stocks the shelf, Spawn
// adds a customer, and RunUntil steps the world at 30 frames per second until a phase is reached.
// Each phase is a component that is enabled or disabled, so the tests read progress from those
// flags and then check destination, emojis, stock and money. Scene options fix the random choices,
// for instance a buy share of 0 or an observe range with equal bounds.
constexpr float DT = 1.0f / 30.0f;

class Behaviour : public ::testing::Test {
protected:
    // Must run before Spawn, because it loads the store that customers look up in their first
    // frame. With shirts at 0 the shelf stays empty, which one test uses to send a customer
    // straight out.
    void Load(StoreOptions o, int shirts) {
        t.LoadOk(StoreScene(o));
        shelf = t.Find("Shelf")->GetComponent<ShelfController>();
        counter = t.Find("Counter")->GetComponent<StoreCounter>();
        ASSERT_TRUE(shelf && counter);
        if (shirts > 0) FillShelf(t, *shelf, shirts);
        t.Step(1, DT);
    }
    // Instantiates the customer template directly instead of waiting for the generator. The
    // reference is good only until the customer is deleted, so tests that go that far also hold a
    // Ref to the object.
    CustomerController& Spawn(glm::vec3 at = {0, 0, -8}) {
        std::vector<Engine::LoadError> errors;
        Engine::GameObject* source = t.assets.Template("customers/customer.json", errors);
        EXPECT_NE(source, nullptr);
        Engine::GameObject& go = Engine::Instantiate(*source, at, glm::quat(1, 0, 0, 0));
        // Numbered names let tests find parts by path, such as Customer1/Basket for the first
        // customer.
        go.SetName("Customer" + std::to_string(++spawned));
        t.Step(1, DT);  // its first frame: companions looked up, walking to the entrance
        return *go.GetComponent<CustomerController>();
    }
    // Steps until the condition holds; returns the seconds it took, or -1 after `limit` seconds.
    float RunUntil(const std::function<bool()>& done, float limit = 30.0f) {
        // The condition is checked before each step, so one that already holds returns 0 without
        // moving the world. The 30 second limit comes to about 900 steps.
        for (float time = 0.0f; time < limit; time += DT) {
            if (done()) return time;
            t.Step(1, DT);
        }
        // One last check covers the final step of the loop. The -1 makes the callers' ASSERT_GE
        // against 0 fail on a timeout.
        return done() ? limit : -1.0f;
    }
    static Engine::NavAgent& Agent(CustomerController& c) {
        return *c.GetComponent<Engine::NavAgent>();
    }
    // Observing has no component of its own, so it shows as all four phases being disabled at
    // once.
    static bool Observing(CustomerController& c) {
        return !c.Accessway()->Enabled() && !c.Shopping()->Enabled() && !c.Counter()->Enabled() &&
               !c.Deletion()->Enabled();
    }
    // Adds the flags as 0 or 1; a result of 1 proves that exactly one phase is in charge.
    static int Enabled(CustomerController& c) {
        return c.Accessway()->Enabled() + c.Shopping()->Enabled() + c.Counter()->Enabled() +
               c.Deletion()->Enabled();
    }
    // Counts only direct children of EmojiPoint with the given name.
    int Emojis(CustomerController& c, const std::string& name) {
        int n = 0;
        Engine::Transform* point = c.GetTransform().Find("EmojiPoint");
        for (Engine::Transform* child : point->Children())
            n += child->GetGameObject().Name() == name;
        return n;
    }
    TestWorld t;
    ShelfController* shelf = nullptr;
    StoreCounter* counter = nullptr;
    int spawned = 0;
};

TEST_F(Behaviour, EntersThroughTheEntranceThenHeadsForASpotBesideTheShelf) {
    Load(StoreOptions{}, 3);
    CustomerController& c = Spawn();
    EXPECT_TRUE(c.Accessway()->Enabled());
    EXPECT_EQ(c.Accessway()->storeAccessingState, StoreAccessingStates::EnteringStore);
    EXPECT_EQ(Agent(c).destination, glm::vec3(-6, 0, -4));
    EXPECT_TRUE(Agent(c).canMove);
    EXPECT_EQ(Enabled(c), 1);
    ASSERT_GE(RunUntil([&] { return c.Shopping()->Enabled(); }), 0.0f);
    EXPECT_FALSE(c.Accessway()->Enabled());
    // Arrival is judged within a distance, as the agent doesn't have to stop exactly on the
    // entrance point.
    EXPECT_LT(glm::distance(c.GetTransform().Position(), glm::vec3(-6, 0, -4)), 0.6f);
    // The destination is tested against a box around (0, 0, 3), one unit wide and 0.4 deep, rather
    // than against a fixed point.
    glm::vec3 d = Agent(c).destination;
    EXPECT_GE(d.x, -0.5f);
    EXPECT_LE(d.x, 0.5f);
    EXPECT_GE(d.z, 2.8f);
    EXPECT_LE(d.z, 3.2f);
    EXPECT_TRUE(Agent(c).canMove);
    EXPECT_EQ(c.Shopping()->currentStoreShelfWanderPoint.Get(),
              t.Find("ShelfSpot")->GetComponent<Orvane::StoreSystem::StoreShelfWanderPoint>());
}

TEST_F(Behaviour, ObservesTurnedToTheShelfForTheDrawnTimeStandingStill) {
    StoreOptions o;
    // Equal bounds turn the random observe time into exactly two seconds, so it can be measured
    // below.
    o.observe = "[2, 2]";
    Load(o, 3);
    CustomerController& c = Spawn();
    ASSERT_GE(RunUntil([&] { return c.Shopping()->Enabled(); }), 0.0f);
    ASSERT_GE(RunUntil([&] { return Observing(c); }), 0.0f);
    EXPECT_FALSE(Agent(c).canMove);
    // The animator is read one frame after the agent stops, which gives the customer an update in
    // which to pass the change on.
    t.Step(1, DT);
    auto* animator = c.GetComponent<Engine::Animator>();
    EXPECT_FALSE(animator->GetBool("Walking"));
    const int turnFrames = 18;  // 0.6 s
    t.Step(turnFrames, DT);
    glm::vec3 forward = c.GetTransform().Forward();
    glm::vec3 toShelf =
        t.Find("Shelf/Observe")->GetTransform().Position() - c.GetTransform().Position();
    // Height is dropped from both directions, so only the heading counts. A dot product above
    // 0.999 allows about 2.6 degrees of error.
    toShelf.y = 0;
    EXPECT_GT(glm::dot(glm::normalize(glm::vec3(forward.x, 0, forward.z)), glm::normalize(toShelf)),
              0.999f);
    // Two seconds in all, counted from the turn, then it takes a shirt and walks to the queue.
    float rest = RunUntil([&] { return c.Counter()->Enabled(); });
    ASSERT_GE(rest, 0.0f);
    // One step plus 18 turn frames, about 0.63 s, passed before the measurement began, so the rest
    // should be near 1.37 s. Two frames of slack absorb the stepping.
    EXPECT_NEAR(rest + (1 + turnFrames) * DT, 2.0f, 2 * DT);
}

TEST_F(Behaviour, ABuyerTakesTheNewestShirtShowsTheBasketAndQueues) {
    Load(StoreOptions{}, 3);
    CustomerController& c = Spawn();
    ASSERT_GE(RunUntil([&] { return c.Counter()->Enabled(); }), 0.0f);
    // Three shirts were stocked, so one purchase leaves two.
    EXPECT_EQ(shelf->Count(), 2);
    EXPECT_EQ(Enabled(c), 1);
    EXPECT_TRUE(t.Find("Customer1/Basket")->ActiveSelf());
    EXPECT_FALSE(t.Find("Customer1/Bag")->ActiveSelf());
    EXPECT_EQ(Emojis(c, "HappyEmoji"), 1);
    EXPECT_EQ(Emojis(c, "AngryEmoji"), 0);
    ASSERT_EQ(counter->CustomersCount(), 1);
    EXPECT_EQ(c.Counter()->StoreCounter(), counter);
    // It is the only customer in the queue, so it heads for the front spot, index 0.
    EXPECT_EQ(Agent(c).destination, counter->QueueSpot(0));
    EXPECT_TRUE(Agent(c).canMove);
    ASSERT_GE(RunUntil([&] { return c.Counter()->ReachedQueuePosition(); }), 0.0f);
    EXPECT_FALSE(Agent(c).canMove);
    t.Step(1, DT);
    EXPECT_FALSE(c.GetComponent<Engine::Animator>()->GetBool("Walking"));
    // Unsupervised, it waits however long it takes.
    t.Step(static_cast<int>(10 / DT), DT);
    EXPECT_TRUE(c.Counter()->Enabled());
    EXPECT_EQ(Orvane::GameManager::Instance->money, 0);
}

TEST_F(Behaviour, AServedCustomerPaysLeavesWithTheBagAndIsDeletedBeyondTheExit) {
    StoreOptions o;
    o.supervised = "true";
    o.sellDuration = "1";
    Load(o, 3);
    CustomerController& c = Spawn();
    auto* generator = CustomersGenerationManager::Instance.Get();
    // Spawn bypasses the generator, so the customer is entered in its list by hand; otherwise the
    // count of live customers at the end would prove nothing about the deletion.
    generator->customerControllers.emplace_back(&c);
    // A Ref reads empty once its object is destroyed, which makes it usable as the sign that the
    // customer is gone.
    Engine::Ref<Engine::GameObject> object = &c.GetGameObject();
    ASSERT_GE(RunUntil([&] { return c.Counter()->Enabled(); }), 0.0f);
    // Taken before the payment, so the old emoji can be told apart from a new one with the same
    // name.
    Engine::Ref<Engine::GameObject> purchaseEmoji = t.Find("Customer1/EmojiPoint/HappyEmoji");
    ASSERT_TRUE(purchaseEmoji);
    ASSERT_GE(RunUntil([&] { return !c.Counter()->Enabled(); }), 0.0f);
    int money = Orvane::GameManager::Instance->money;
    // The gain lies in a range that includes 5 and excludes 8, so it is 5, 6 or 7.
    EXPECT_GE(money, 5);
    EXPECT_LT(money, 8);
    EXPECT_FALSE(t.Find("Customer1/Basket")->ActiveSelf());
    EXPECT_TRUE(t.Find("Customer1/Bag")->ActiveSelf());
    EXPECT_TRUE(c.Accessway()->Enabled());
    EXPECT_EQ(c.Accessway()->storeAccessingState, StoreAccessingStates::LeavingStore);
    EXPECT_EQ(Agent(c).destination, glm::vec3(6, 0, -4));
    EXPECT_TRUE(Agent(c).canMove);
    // Happy twice, one at a time: the payment's emoji took the place of the purchase's.
    t.Step(1, DT);
    EXPECT_FALSE(purchaseEmoji);
    EXPECT_EQ(Emojis(c, "HappyEmoji"), 1);
    EXPECT_EQ(counter->CustomersCount(), 0);
    ASSERT_GE(RunUntil([&] { return c.Deletion()->Enabled(); }), 0.0f);
    EXPECT_EQ(Enabled(c), 1);
    EXPECT_EQ(Agent(c).destination, glm::vec3(8, 0, -8));
    // From the exit it only goes on to the deletion point, never back in.
    ASSERT_GE(RunUntil([&] {
                  // The object is tested first because c no longer refers to a living customer
                  // after the deletion; the short circuit keeps it from being used then.
                  if (object && (c.Accessway()->Enabled() || c.Shopping()->Enabled()))
                      ADD_FAILURE() << "sent back in";
                  return !object;
              }),
              0.0f);
    EXPECT_EQ(generator->LiveCustomers(), 0);
    // Walking out and being deleted must not pay a second time.
    EXPECT_EQ(Orvane::GameManager::Instance->money, money);
}

TEST_F(Behaviour, WithEveryShelfEmptyACustomerWalksStraightOutWithoutAnEmoji) {
    Load(StoreOptions{}, 0);
    CustomerController& c = Spawn();
    Engine::Ref<Engine::GameObject> object = &c.GetGameObject();
    ASSERT_GE(RunUntil([&] {
                  // The state is what is waited for, since the same component is enabled while
                  // entering as well.
                  return c.Accessway()->storeAccessingState == StoreAccessingStates::LeavingStore;
              }),
              0.0f);
    EXPECT_TRUE(c.Accessway()->Enabled());
    EXPECT_FALSE(c.Shopping()->Enabled());
    EXPECT_EQ(c.Shopping()->currentStoreShelfWanderPoint.Get(), nullptr);
    EXPECT_EQ(Agent(c).destination, glm::vec3(6, 0, -4));
    EXPECT_EQ(Emojis(c, "AngryEmoji") + Emojis(c, "HappyEmoji"), 0);
    ASSERT_GE(RunUntil([&] { return c.Deletion()->Enabled(); }), 0.0f);
    ASSERT_GE(RunUntil([&] { return !object; }), 0.0f);
}

TEST_F(Behaviour, NeitherBuyingNorContinuingLeavesAngry) {
    StoreOptions o;
    // Shares of 0 force both decisions to no, so the customer observes once and then gives up.
    o.buy = "0";
    o.cont = "0";
    Load(o, 3);
    CustomerController& c = Spawn();
    ASSERT_GE(RunUntil([&] { return c.Shopping()->Enabled(); }), 0.0f);
    ASSERT_GE(RunUntil([&] { return Observing(c); }), 0.0f);
    ASSERT_GE(RunUntil([&] { return c.Accessway()->Enabled(); }), 0.0f);
    EXPECT_EQ(c.Accessway()->storeAccessingState, StoreAccessingStates::LeavingStore);
    EXPECT_EQ(Emojis(c, "AngryEmoji"), 1);
    // Nothing was bought, so all three shirts are still there.
    EXPECT_EQ(shelf->Count(), 3);
    EXPECT_EQ(Agent(c).destination, glm::vec3(6, 0, -4));
    EXPECT_TRUE(Agent(c).canMove);
}

TEST_F(Behaviour, NotBuyingButContinuingGoesToAnotherSpot) {
    StoreOptions o;
    o.buy = "0";
    o.cont = "1";
    Load(o, 3);
    CustomerController& c = Spawn();
    ASSERT_GE(RunUntil([&] { return c.Shopping()->Enabled(); }), 0.0f);
    ASSERT_GE(RunUntil([&] { return Observing(c); }), 0.0f);
    // Shopping was disabled while observing, so finding it enabled again means the customer chose
    // to go on.
    ASSERT_GE(RunUntil([&] { return c.Shopping()->Enabled(); }), 0.0f);
    EXPECT_TRUE(Agent(c).canMove);
    EXPECT_EQ(Emojis(c, "AngryEmoji"), 0);
    // And observes again, any number of times.
    ASSERT_GE(RunUntil([&] { return Observing(c); }), 0.0f);
    EXPECT_EQ(shelf->Count(), 3);
}

TEST_F(Behaviour, AShelfEmptiedBetweenTheDrawAndThePurchaseTurnsIntoTheContinueDecision) {
    StoreOptions o;
    // Six seconds of observing keep the first customer at the shelf long enough for the second to
    // join it.
    o.observe = "[6, 6]";
    o.cont = "0";
    // One shirt for two customers is what makes the second purchase fail.
    Load(o, 1);
    CustomerController& a = Spawn({-1, 0, -8});
    CustomerController& b = Spawn({1, 0, -8});
    ASSERT_GE(RunUntil([&] { return Observing(a) && Observing(b) && a.Shopping()->HasStarted(); }),
              0.0f);
    // Both observe timers fire in one frame: the first buys, the second finds the shelf empty.
    Engine::Timers::Service().CancelAll(*a.Shopping());
    Engine::Timers::Service().CancelAll(*b.Shopping());
    // The order decides the outcome: a takes the only shirt, and b then falls back to the continue
    // decision, which a share of 0 answers with no.
    a.ObservedShelf();
    b.ObservedShelf();
    EXPECT_TRUE(a.Counter()->Enabled());
    EXPECT_FALSE(b.Counter()->Enabled());
    EXPECT_TRUE(b.Accessway()->Enabled());
    EXPECT_EQ(b.Accessway()->storeAccessingState, StoreAccessingStates::LeavingStore);
    EXPECT_EQ(Emojis(b, "AngryEmoji"), 1);
    EXPECT_FALSE(shelf->HasShirts());
}

TEST_F(Behaviour, TheWalkAnimationFollowsTheCanMoveFlag) {
    Load(StoreOptions{}, 3);
    CustomerController& c = Spawn();
    auto* animator = c.GetComponent<Engine::Animator>();
    int checked = 0;
    RunUntil([&] {
        // The comparison waits until the customer has started, because before that nothing has yet
        // copied the flag to the animator.
        if (c.GetGameObject().IsLive() && c.HasStarted()) {
            EXPECT_EQ(animator->GetBool("Walking"), Agent(c).canMove);
            ++checked;
        }
        return c.Counter()->Enabled() && c.Counter()->ReachedQueuePosition();
    });
    // The result of RunUntil isn't asserted, so this count makes sure the comparison ran often
    // enough to mean something.
    EXPECT_GT(checked, 30);
}

TEST_F(Behaviour, AHappyEmojiMovesWithTheCustomer) {
    Load(StoreOptions{}, 3);
    CustomerController& c = Spawn();
    ASSERT_GE(RunUntil([&] { return c.Counter()->Enabled(); }), 0.0f);
    Engine::GameObject* emoji = t.Find("Customer1/EmojiPoint/HappyEmoji");
    ASSERT_NE(emoji, nullptr);
    glm::vec3 before = emoji->GetTransform().Position();
    Engine::Transform& point = t.Find("Customer1/EmojiPoint")->GetTransform();
    EXPECT_LT(glm::distance(before, point.Position()), 1e-4f);
    // Twenty frames are about 0.67 s of walking. The emoji must have moved more than 0.3 units in
    // the world and still sit on its point.
    t.Step(20, DT);
    EXPECT_GT(glm::distance(before, emoji->GetTransform().Position()), 0.3f);
    EXPECT_LT(glm::distance(emoji->GetTransform().Position(), point.Position()), 1e-4f);
}

}  // namespace
