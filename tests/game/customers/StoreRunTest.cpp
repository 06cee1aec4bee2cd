// A whole store run, headless: shirts lie on the shelves, customers come, buy, queue, are served
// at the supervised counters, walk out and are deleted, and the limit of live customers holds.

#include <gtest/gtest.h>

#include <set>

#include "game/core/GameManager.h"
#include "game/customers/CustomerController.h"
#include "game/customers/CustomersGenerationManager.h"
#include "game/customers/StoreTestSupport.h"
#include "game/store/StoreCounter.h"

namespace {

using Orvane::CustomerSystem::CustomerController;
using Orvane::CustomerSystem::CustomersGenerationManager;
using Orvane::StoreSystem::StackSystem::ShelfController;
using TestSupport::TestWorld;

// The run lasts 2700 frames of 1/30 s, 90 seconds of game time. Limits are checked on each frame,
// because a breach in the middle could be gone by the end, while totals are judged after the loop.
TEST(StoreRun, CustomersBuyAreServedLeaveAndNeverExceedTheLimit) {
    TestWorld t;
    std::ifstream in(TestSupport::FixturesDir() / "customers/store.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A fixture that is missing or can't be read gives an empty text, which is caught here before
    // the loader sees it.
    ASSERT_FALSE(text.empty());
    t.LoadOk(text);
    auto* left = t.Find("Store/ShelfLeft")->GetComponent<ShelfController>();
    auto* right = t.Find("Store/ShelfRight")->GetComponent<ShelfController>();
    ASSERT_TRUE(left && right);
    CustomersTest::FillShelf(t, *left, 4);
    CustomersTest::FillShelf(t, *right, 4);
    auto* generator = CustomersGenerationManager::Instance.Get();
    auto* game = Orvane::GameManager::Instance.Get();
    ASSERT_TRUE(generator && game);
    const int limit = generator->maxCustomers;
    // The pointers are kept after their customers are deleted, so they may be counted but never
    // followed. A new customer at a reused address would make the set smaller, not larger, so its
    // size is a safe lower bound.
    std::set<CustomerController*> seen;
    int mostAlive = 0, lastMoney = 0, queuedAtOnce = 0;
    for (int frame = 0; frame < 90 * 30; ++frame) {
        t.Step(1, 1.0f / 30.0f);
        int alive = 0;
        for (auto& o : t.world.Objects())
            if (auto* c = o->GetComponent<CustomerController>(); c && !o->IsDestroying()) {
                // Objects already marked for destruction are left out, so a customer on the way
                // out does not count against the limit.
                ++alive;
                seen.insert(c);
            }
        ASSERT_LE(generator->LiveCustomers(), limit) << "frame " << frame;
        ASSERT_LE(alive, limit) << "frame " << frame;
        mostAlive = std::max(mostAlive, alive);
        ASSERT_GE(game->money, lastMoney);  // money only rises
        lastMoney = game->money;
        int queued = 0;
        for (const char* name : {"Store/CounterA", "Store/CounterB"})
            queued +=
                t.Find(name)->GetComponent<Orvane::StoreSystem::StoreCounter>()->CustomersCount();
        queuedAtOnce = std::max(queuedAtOnce, queued);
    }
    // Eight shirts were laid out, four on each shelf, so this counts the shirts taken, paid for or
    // not. The lower money bound holds only when all of them have been paid for: with 8 taken, the
    // money must lie between 40 and 56.
    int sold = 8 - left->Count() - right->Count();
    EXPECT_GT(sold, 0);
    EXPECT_GT(game->money, 0);
    EXPECT_GE(game->money, sold * 5);  // every served shirt earned 5..7
    EXPECT_LE(game->money, sold * 7);
    // Equality shows that the limit was really reached; without it the checks in the loop could
    // pass in a store that stayed nearly empty.
    EXPECT_EQ(mostAlive, limit);
    EXPECT_GT(queuedAtOnce, 0);
    // More customers came than fit at once, so some were deleted after leaving.
    EXPECT_GT(static_cast<int>(seen.size()), limit);
    EXPECT_EQ(t.Find("Store/CounterA")
                      ->GetComponent<Orvane::StoreSystem::StoreCounter>()
                      ->CustomersCount() +
                  t.Find("Store/CounterB")
                      ->GetComponent<Orvane::StoreSystem::StoreCounter>()
                      ->CustomersCount(),
              0)
        << "shelves emptied long ago, every buyer should be served";
}

}  // namespace
