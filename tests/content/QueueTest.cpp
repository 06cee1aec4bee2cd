// The checkout queues of the shipped game under the order customers really arrive in: one who
// joined first may still be walking from the back of the store while later ones, who were
// nearer, already stand in the places behind the front. The counter must still serve them all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShippedCustomers.h"
#include "ShippedGame.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/Instantiate.h"
#include "engine/nav/Nav.h"
#include "game/customers/CustomerController.h"
#include "game/customers/CustomersGenerationManager.h"
#include "game/store/StoreCounter.h"
#include "game/store/StoreCountersManager.h"

namespace {

using namespace ContentTest;
using Orvane::CustomerSystem::CustomerController;
using Orvane::StoreSystem::StoreCounter;

std::string Str(const glm::vec3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) +
           ")";
}

class ShippedQueue : public ShippedCustomers {
protected:
    ShippedQueue() : ShippedCustomers(7) {}
    void SetUp() override {
        ShippedCustomers::SetUp();
        if (HasFatalFailure()) return;
        const auto& counters = Orvane::StoreSystem::StoreCountersManager::Instance->storeCounters;
        ASSERT_FALSE(counters.empty());
        counter = counters[0].Get();
        ASSERT_NE(counter, nullptr);
        generator->SetEnabled(false);  // only the customers of the test
    }

    StoreCounter* counter = nullptr;
};

TEST_F(ShippedQueue, ACustomerWhoJoinedFirstFromFarAwayIsServedWithThoseWhoStoodInLineBeforeIt) {
    struct Case {
        const char* what;
        glm::vec3 firstFrom;  // where the first to join starts walking
        int nearBehind;       // customers joining next from beside their places
    };
    const Case cases[] = {
        {"the first comes from the back of the store", {2.0f, 0.0f, 9.0f}, 4},
        {"the first comes from the far side of the store", {-6.0f, 0.0f, 0.0f}, 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<Engine::Ref<CustomerController>> queue;  // served ones leave and are deleted
        queue.emplace_back(&Join(k.firstFrom));
        for (int i = 1; i <= k.nearBehind; ++i) {
            glm::vec3 beside = counter->QueueSpot(i);
            beside.x += i % 2 ? -0.9f : 0.9f;
            queue.emplace_back(&Join(beside));
        }
        const int joined = static_cast<int>(queue.size());
        // The player tends the counter from now on; every sale takes a few seconds.
        int frame = 0;
        for (; frame < 60 * 60 * 3 && counter->CustomersCount() > 0; ++frame) {
            counter->isSupervised = true;
            game.Step(1, DT);
        }
        EXPECT_EQ(counter->CustomersCount(), 0)
            << joined - counter->CustomersCount() << " of " << joined
            << " were served in three minutes; the front one stands at "
            << Str(counter->customersInQueue.front()->GetTransform().Position())
            << ", its place at " << Str(counter->QueueSpot(0));
        for (const auto& c : queue)
            if (c) game.world.Destroy(c->GetGameObject());
        game.Step(2, DT);
    }
}

// The front customer pushed behind the next one (by a customer walking out through the line, say)
// stands between it and the wall: the one now physically ahead takes the place ahead, and the
// counter goes on selling.
TEST_F(ShippedQueue, AFrontCustomerStuckBehindTheNextOneDoesNotHoldUpTheCounter) {
    const glm::vec3 wallSide = glm::vec3(counter->QueueSpot(2)) +
                               glm::vec3(counter->QueueSpot(2).x > 0 ? 0.4f : -0.4f, 0.0f, 0.0f);
    const Engine::Ref<CustomerController> queue[] = {&Join(wallSide), &Join(counter->QueueSpot(1)),
                                                     &Join(counter->QueueSpot(3))};
    ASSERT_EQ(counter->CustomersCount(), 3);
    int frame = 0;
    for (; frame < 60 * 60 && counter->CustomersCount() > 0; ++frame) {
        counter->isSupervised = true;
        game.Step(1, DT);
    }
    EXPECT_EQ(counter->CustomersCount(), 0)
        << "served " << 3 - counter->CustomersCount()
        << " of 3 in a minute; the front one stands at "
        << Str(counter->customersInQueue.front()->GetTransform().Position()) << ", its place at "
        << Str(counter->QueueSpot(0));
    for (const auto& c : queue)  // served ones leave and are deleted
        if (c) game.world.Destroy(c->GetGameObject());
}

}  // namespace
