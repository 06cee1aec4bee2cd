#pragma once
// A customer's behaviour from the entrance to its deletion: a root controller that takes the
// decisions between phases and four sub-controllers, at most one enabled at a time (the enabled
// one is the phase). The behaviour only sets the agent's destination and can-move flag and waits
// for it to report the destination reached.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"
#include "engine/data/TypeDecl.h"
#include "game/store/StoreCounter.h"
#include "game/store/StoreShelfWanderPoints.h"
#include "game/store/printers/PrinterController.h"
#include "game/store/stack/ShirtSource.h"

namespace Engine {
class NavAgent;
}

namespace Orvane::CustomerSystem {

class CustomerEmojisController;
namespace AI {
class CustomerStoreAccesswayController;
class CustomerShoppingController;
class CustomerCounterController;
class CustomerDeletionController;
}  // namespace AI

// The root controller. It lives in Orvane::CustomerSystem, where the shelf knows it, and is named
// in Orvane::CustomerSystem::AI too, beside its sub-controllers.
class CustomerController : public Engine::Component,
                           public StoreSystem::StackSystem::ShirtReceiver {
    ENGINE_TYPE(CustomerController)
public:
    // The printer of the shirt this customer took; written by the shelf when it hands it over.
    Engine::Ref<StoreSystem::Printers::PrinterController> printerShirtBoughtFrom;
    // The taken shirt's worth (a factor of the sale's draw) and design; written by the shelf too.
    float shirtSaleValue = 1.0f;
    std::shared_ptr<const PrintSystem::PrintDesign> shirtDesign;

    // The entrance or the exit was reached.
    void ReachedAccessway();
    // The observe time at a shelf is over: buy, try another shelf or leave.
    void ObservedShelf();
    // The counter served this customer.
    void ItemBought();
    // A shelf handed this customer `shirt`, printed by `source`: what it sells for and its design.
    void ReceivedShirt(const StoreSystem::StackSystem::StackableShirt& shirt,
                       StoreSystem::StackSystem::ShirtSource* source) override;
    // No shelf holds shirts: walk out without an emoji.
    void LeaveDueToEmptyStore();

    void Start() override;

    AI::CustomerStoreAccesswayController* Accessway() const {
        return m_customerStoreAccesswayController.Get();
    }
    AI::CustomerShoppingController* Shopping() const { return m_customerShoppingController.Get(); }
    AI::CustomerCounterController* Counter() const { return m_customerCounterController.Get(); }
    AI::CustomerDeletionController* Deletion() const { return m_customerDeletionController.Get(); }

private:
    friend struct CustomerControllerAccess;
    void LookUpCompanions();
    Engine::Ref<AI::CustomerStoreAccesswayController> m_customerStoreAccesswayController;
    Engine::Ref<AI::CustomerShoppingController> m_customerShoppingController;
    Engine::Ref<AI::CustomerCounterController> m_customerCounterController;
    Engine::Ref<AI::CustomerDeletionController> m_customerDeletionController;
    Engine::Ref<CustomerEmojisController> m_customerEmojisController;
};

namespace AI {

using CustomerSystem::CustomerController;

enum class StoreAccessingStates : int32_t { EnteringStore = 0, LeavingStore = 1 };

// Walking to an entrance or to an exit.
class CustomerStoreAccesswayController : public Engine::Component {
    ENGINE_TYPE(CustomerStoreAccesswayController)
public:
    StoreAccessingStates storeAccessingState = StoreAccessingStates::EnteringStore;

    // Heads for a random entrance (the can-move flag is left as it is).
    void EnterStore();
    // Heads for a random exit and lets the agent move.
    void LeaveStore();

    void Awake() override;
    void Update() override;

private:
    Engine::Ref<Engine::NavAgent> m_agent;
    Engine::Ref<CustomerController> m_customerController;
    glm::vec3 m_targetPosition{0.0f};
};

// Walking to a spot beside a shelf, turning to the shelf and observing it.
class CustomerShoppingController : public Engine::Component {
    ENGINE_TYPE(CustomerShoppingController)
public:
    static inline float s_rotateTowardsShelfDuration = 0.5f;  // seconds of the turn to a shelf

    Engine::Ref<StoreSystem::StoreShelfWanderPoint> currentStoreShelfWanderPoint;

    void MoveToShelf();
    // Stops, turns to the shelf and starts the observe timer.
    void ReachedShelf();

    void Awake() override;
    void Update() override;

private:
    Engine::Ref<Engine::NavAgent> m_agent;
    Engine::Ref<CustomerController> m_customerController;
};

// Queueing at a counter; shows the basket while enabled and the bag once it has paid.
class CustomerCounterController : public StoreSystem::CounterQueueMember {
    ENGINE_TYPE(CustomerCounterController)
public:
    Engine::Ref<Engine::GameObject> basket;
    Engine::Ref<Engine::GameObject> bag;

    // Set when the customer first stands still in a queue; never cleared.
    bool ReachedQueuePosition() const override { return m_reachedQueuePosition; }
    StoreSystem::StoreCounter* StoreCounter() const { return m_storeCounter.Get(); }

    // Joins the counter chosen by the counters manager.
    void GetStoreCounter();
    // Walks to a queue spot.
    void MoveInQueue(const glm::vec3& position) override;
    // On its way to its queue spot (not yet standing there).
    bool Walking() const override;
    // Sold to: the customer pays and leaves (CustomerController::ItemBought).
    void Served() override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    bool m_reachedQueuePosition = false;
    Engine::Ref<Engine::NavAgent> m_agent;
    Engine::Ref<CustomerController> m_customerController;
    Engine::Ref<StoreSystem::StoreCounter> m_storeCounter;
};

// Walking to the deletion point, where the generator deletes the customer.
class CustomerDeletionController : public Engine::Component {
    ENGINE_TYPE(CustomerDeletionController)
public:
    void MoveToDeletionPoint();

    void Awake() override;
    void Update() override;

private:
    Engine::Ref<Engine::NavAgent> m_agent;
    Engine::Ref<CustomerController> m_customerController;
};

}  // namespace AI
}  // namespace Orvane::CustomerSystem

namespace Engine {
template <>
struct EnumNames<Orvane::CustomerSystem::AI::StoreAccessingStates> {
    static const std::vector<std::pair<std::string_view, int>>& Get() {
        static const std::vector<std::pair<std::string_view, int>> s_names = {{"EnteringStore", 0},
                                                                              {"LeavingStore", 1}};
        return s_names;
    }
};
}  // namespace Engine
