/*
 * Moves a customer through the shop as a chain of calls between the root controller and its
 * sub-controllers. The sub-controllers share one NavAgent and poll it in Update; an arrival is
 * handled there or reported to the root, which enables the next phase and gives it a destination.
 * The path runs from Start through an entrance, the shelves and perhaps a counter to an exit and
 * the deletion point. A finished phase has to be disabled, since its Update would otherwise act on
 * later arrivals too.
 */
#include "game/customers/CustomerController.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/nav/Nav.h"
#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"
#include "game/core/GameManager.h"
#include "game/customers/CustomerAppearance.h"
#include "game/customers/CustomerBehaviourParameters.h"
#include "game/customers/CustomersGenerationManager.h"
#include "game/store/StoreAccesswaysManager.h"
#include "game/store/StoreCounter.h"
#include "game/store/StoreCountersManager.h"
#include "game/store/StoreShelfWanderPoints.h"
#include "game/store/stack/ShelfController.h"

namespace Orvane::CustomerSystem {

using StoreSystem::StoreAccesswaysManager;
using StoreSystem::StoreCountersManager;
using StoreSystem::StoreShelfWanderPointsManager;

ENGINE_REGISTER(CustomerController) {
    t.Field("printerShirtBoughtFrom", &CustomerController::printerShirtBoughtFrom);
    t.DumpOnly("shirtSaleValue", &CustomerController::shirtSaleValue);
    t.DumpOnly("m_customerStoreAccesswayController",
               &CustomerController::m_customerStoreAccesswayController);
    t.DumpOnly("m_customerShoppingController", &CustomerController::m_customerShoppingController);
    t.DumpOnly("m_customerCounterController", &CustomerController::m_customerCounterController);
    t.DumpOnly("m_customerDeletionController", &CustomerController::m_customerDeletionController);
    t.DumpOnly("m_customerEmojisController", &CustomerController::m_customerEmojisController);
    t.Method("ReachedAccessway", &CustomerController::ReachedAccessway);
    t.Method("ObservedShelf", &CustomerController::ObservedShelf);
    t.Method("ItemBought", &CustomerController::ItemBought);
    t.Method("LeaveDueToEmptyStore", &CustomerController::LeaveDueToEmptyStore);
}

// A missing sub-controller is logged but not fatal: the pointers from Accessway, Shopping, Counter
// and Deletion are tested before use, and that phase's work is skipped. The emoji controller may
// be absent without a message.
void CustomerController::LookUpCompanions() {
    m_customerStoreAccesswayController = GetComponent<AI::CustomerStoreAccesswayController>();
    m_customerShoppingController = GetComponent<AI::CustomerShoppingController>();
    m_customerCounterController = GetComponent<AI::CustomerCounterController>();
    m_customerDeletionController = GetComponent<AI::CustomerDeletionController>();
    m_customerEmojisController = GetComponent<CustomerEmojisController>();
    if (!m_customerStoreAccesswayController || !m_customerShoppingController ||
        !m_customerCounterController || !m_customerDeletionController)
        Engine::Log::Error("CustomerController on '" + GetGameObject().Name() +
                           "': the four customer sub-controllers must sit on the same object");
}

// The entrance walk begins in Start because EnterStore uses the agent that the sub-controller
// looks up in its Awake. The companions come first, as Accessway reads the reference stored there.
void CustomerController::Start() {
    LookUpCompanions();
    if (auto* accessway = Accessway()) accessway->EnterStore();
}

void CustomerController::ReachedAccessway() {
    AI::CustomerStoreAccesswayController* accessway = Accessway();
    if (!accessway) return;
    // Disabled first so that its Update cannot report this same arrival again on the next frame.
    accessway->SetEnabled(false);
    if (accessway->storeAccessingState == AI::StoreAccessingStates::LeavingStore) {
        // Once out, a customer only ever goes on to the deletion point.
        if (auto* deletion = Deletion()) {
            deletion->SetEnabled(true);
            deletion->MoveToDeletionPoint();
        }
        return;
    }
    if (auto* shopping = Shopping()) {
        // Enabling must precede MoveToShelf: with no shelf to visit, that call runs
        // LeaveDueToEmptyStore at once, which disables shopping again. In the reverse order
        // shopping would end up enabled beside the accessway controller.
        shopping->SetEnabled(true);
        shopping->MoveToShelf();
    }
}

// Up to two draws settle the visit. With both chances at 0.5 and a stocked shelf, about 50% buy,
// 25% try another shelf and 25% leave. Without the parameters object both answers are no, so the
// customer leaves.
void CustomerController::ObservedShelf() {
    const CustomerBehaviourParameters* params = CustomerBehaviourParameters::Instance.Get();
    // The draw comes before the shelf test: a shelf emptied meanwhile turns a yes into no purchase.
    bool buy = params && params->GetBuyDecision();
    StoreSystem::StackSystem::ShelfController* shelf = nullptr;
    if (auto* shopping = Shopping())
        if (auto* point = shopping->currentStoreShelfWanderPoint.Get())
            shelf = point->shelfController.Get();
    if (buy && shelf && shelf->HasShirts()) {
        // The shirt is taken before queueing, so that ReceivedShirt has stored its value and
        // design by the time the counter serves the customer and ItemBought reads them.
        shelf->GiveToCustomer(*this);
        if (auto* counter = Counter()) {
            counter->SetEnabled(true);
            counter->GetStoreCounter();
        }
        if (m_customerEmojisController) m_customerEmojisController->ShowHappyEmojis();
        return;
    }
    if (params && params->GetContinueShoppingDecision()) {
        if (auto* shopping = Shopping()) {
            shopping->SetEnabled(true);
            shopping->MoveToShelf();
        }
        return;
    }
    if (auto* accessway = Accessway()) {
        accessway->SetEnabled(true);
        accessway->LeaveStore();
    }
    if (m_customerEmojisController) m_customerEmojisController->ShowAngryEmojis();
}

// The cast gives null for a null source or one that is not a PrinterController; the printer
// reference is then emptied, so it does not keep an earlier printer.
void CustomerController::ReceivedShirt(const StoreSystem::StackSystem::StackableShirt& shirt,
                                       StoreSystem::StackSystem::ShirtSource* source) {
    printerShirtBoughtFrom = dynamic_cast<StoreSystem::Printers::PrinterController*>(source);
    shirtSaleValue = shirt.saleValue;
    shirtDesign = shirt.design;
}

// Ends the queue phase. Disabling the counter controller swaps the basket for the bag through
// OnDisable and stops its Update, which would otherwise clear the can-move flag at the exit. A
// missing GameManager costs the earnings but does not hold the customer back.
void CustomerController::ItemBought() {
    if (GameManager* game = GameManager::Instance.Get())
        game->SellItem(shirtSaleValue, shirtDesign);
    else
        Engine::Log::Error(
            "CustomerController: no GameManager in the scene; the sale earns nothing");
    if (auto* counter = Counter()) counter->SetEnabled(false);
    if (auto* accessway = Accessway()) {
        accessway->SetEnabled(true);
        accessway->LeaveStore();
    }
    if (m_customerEmojisController) m_customerEmojisController->ShowHappyEmojis();
}

// MoveToShelf calls this while shopping is enabled, so shopping has to be switched off here to
// leave the accessway controller as the one enabled phase.
void CustomerController::LeaveDueToEmptyStore() {
    if (auto* shopping = Shopping()) shopping->SetEnabled(false);
    if (auto* accessway = Accessway()) {
        accessway->SetEnabled(true);
        accessway->LeaveStore();
    }
}

namespace AI {

ENGINE_REGISTER(CustomerStoreAccesswayController) {
    t.Field("storeAccessingState", &CustomerStoreAccesswayController::storeAccessingState);
    t.DumpOnly("m_agent", &CustomerStoreAccesswayController::m_agent);
    t.DumpOnly("m_customerController", &CustomerStoreAccesswayController::m_customerController);
    t.DumpOnly("m_targetPosition", &CustomerStoreAccesswayController::m_targetPosition);
    t.Method("EnterStore", &CustomerStoreAccesswayController::EnterStore);
    t.Method("LeaveStore", &CustomerStoreAccesswayController::LeaveStore);
}

ENGINE_REGISTER(CustomerShoppingController) {
    t.Field("currentStoreShelfWanderPoint",
            &CustomerShoppingController::currentStoreShelfWanderPoint);
    t.DumpOnly("m_agent", &CustomerShoppingController::m_agent);
    t.DumpOnly("m_customerController", &CustomerShoppingController::m_customerController);
    t.Method("MoveToShelf", &CustomerShoppingController::MoveToShelf);
    t.Method("ReachedShelf", &CustomerShoppingController::ReachedShelf);
}

ENGINE_REGISTER(CustomerCounterController) {
    t.Field("basket", &CustomerCounterController::basket);
    t.Field("bag", &CustomerCounterController::bag);
    t.Property("ReachedQueuePosition", &CustomerCounterController::ReachedQueuePosition);
    t.DumpOnly("m_agent", &CustomerCounterController::m_agent);
    t.DumpOnly("m_customerController", &CustomerCounterController::m_customerController);
    t.DumpOnly("m_storeCounter", &CustomerCounterController::m_storeCounter);
    t.Method("GetStoreCounter", &CustomerCounterController::GetStoreCounter);
}

ENGINE_REGISTER(CustomerDeletionController) {
    t.DumpOnly("m_agent", &CustomerDeletionController::m_agent);
    t.DumpOnly("m_customerController", &CustomerDeletionController::m_customerController);
    t.Method("MoveToDeletionPoint", &CustomerDeletionController::MoveToDeletionPoint);
}

// --- entrance and exit

void CustomerStoreAccesswayController::Awake() {
    m_agent = GetComponent<Engine::NavAgent>();
    m_customerController = GetComponent<CustomerController>();
}

void CustomerStoreAccesswayController::EnterStore() {
    storeAccessingState = StoreAccessingStates::EnteringStore;
    if (auto* ways = StoreAccesswaysManager::Instance.Get())
        m_targetPosition = ways->GetRandomEntrance();
    if (m_agent) m_agent->SetDestination(m_targetPosition);
}

// The state makes ReachedAccessway take the deletion branch on arrival. The can-move flag has to
// be set because the customer may be standing at a shelf or in a queue, where ReachedShelf or the
// counter controller's Update cleared it.
void CustomerStoreAccesswayController::LeaveStore() {
    storeAccessingState = StoreAccessingStates::LeavingStore;
    if (auto* ways = StoreAccesswaysManager::Instance.Get())
        m_targetPosition = ways->GetRandomExit();
    if (m_agent) {
        m_agent->SetDestination(m_targetPosition);
        m_agent->SetCanMove(true);
    }
}

void CustomerStoreAccesswayController::Update() {
    if (m_agent && m_agent->HasReachedDestination() && m_customerController)
        m_customerController->ReachedAccessway();
}

// --- shelves

void CustomerShoppingController::Awake() {
    m_agent = GetComponent<Engine::NavAgent>();
    m_customerController = GetComponent<CustomerController>();
}

void CustomerShoppingController::MoveToShelf() {
    StoreSystem::StoreShelfWanderPoint* point = nullptr;
    if (auto* points = StoreShelfWanderPointsManager::Instance.Get())
        point = points->GetRandomShelfWanderPoint();
    // Stored even when null, so that it names the latest choice: ObservedShelf reads the shelf
    // from it and GetStoreCounter the preferred counter.
    currentStoreShelfWanderPoint = point;
    if (!point) {
        if (m_customerController) m_customerController->LeaveDueToEmptyStore();
        return;
    }
    if (m_agent) {
        m_agent->SetDestination(point->GetRandomPointInArea());
        m_agent->SetCanMove(true);
    }
}

void CustomerShoppingController::ReachedShelf() {
    if (m_agent) m_agent->SetCanMove(false);
    Engine::Transform& self = GetTransform();
    glm::vec3 from = self.Position();
    glm::vec3 d(0.0f);
    const StoreSystem::StoreShelfWanderPoint* point = currentStoreShelfWanderPoint.Get();
    const StoreSystem::StackSystem::ShelfController* shelf =
        point ? point->shelfController.Get() : nullptr;
    if (shelf && shelf->observePoint) {
        // Unit direction to the observe point: an offset of (3, 0, 4) has length 5 and gives (0.6,
        // 0, 0.8). The threshold avoids a division by zero when the customer stands on the point
        // itself; d then stays zero.
        glm::vec3 to = shelf->observePoint->Position() - from;
        float distance = glm::length(to);
        if (distance > 0.00001f) d = to / distance;
    }
    glm::quat target = Engine::Rotation::LookRotation(glm::vec3(d.x, from.y, d.z));
    // The turn runs alongside the observe timer started below and is part of the observing: of 1
    // second, the first 0.5 are spent turning.
    Engine::Tweening::Manager()
        .Rotate(self, target, s_rotateTowardsShelfDuration)
        .SetEase(Engine::Ease::OutSine)
        .Play();
    float observe = 1.0f;
    if (auto* params = CustomerBehaviourParameters::Instance.Get())
        observe = params->GetObserveTime();
    // The callback holds a Ref and not a raw pointer, since the customer may be destroyed before
    // the time is up; Get then gives null and nothing happens.
    Engine::Ref<CustomerController> customer = m_customerController;
    // Owned by this sub-controller, which is disabled by then; the timer still fires.
    Engine::Timers::After(*this, observe, [customer] {
        if (CustomerController* c = customer.Get()) c->ObservedShelf();
    });
}

// Each arrival is handled once: if this stayed enabled, the following frames would start further
// turns and timers, and with them extra ObservedShelf calls.
void CustomerShoppingController::Update() {
    if (m_agent && m_agent->HasReachedDestination()) {
        ReachedShelf();
        SetEnabled(false);
    }
}

// --- counter queue

void CustomerCounterController::Awake() {
    m_agent = GetComponent<Engine::NavAgent>();
    m_customerController = GetComponent<CustomerController>();
}

void CustomerCounterController::OnEnable() {
    if (basket) basket->SetActive(true);
}

void CustomerCounterController::OnDisable() {
    if (basket) basket->SetActive(false);
    if (bag) bag->SetActive(true);
}

void CustomerCounterController::GetStoreCounter() {
    StoreSystem::StoreCounter* counter = nullptr;
    // The counter of the spot where the shirt was chosen, while it is open; else the least busy.
    if (const auto* shopping = GetComponent<CustomerShoppingController>())
        if (const auto* point = shopping->currentStoreShelfWanderPoint.Get())
            if (auto* own = point->counter.Get(); own && own->GetGameObject().ActiveSelf())
                counter = own;
    if (auto* counters = StoreCountersManager::Instance.Get(); counters && !counter)
        counter = counters->GetStoreCounter();
    m_storeCounter = counter;
    if (counter)
        counter->AddCustomer(*this);
    else
        Engine::Log::Error("CustomerCounterController: no checkout counter to queue at");
}

void CustomerCounterController::MoveInQueue(const glm::vec3& position) {
    if (!m_agent) return;
    m_agent->SetDestination(position);
    m_agent->SetCanMove(true);
}

// The agent's flag is the record of this: MoveInQueue sets it and Update clears it on arrival. A
// customer told to move up therefore counts as walking again, although ReachedQueuePosition stays
// true.
bool CustomerCounterController::Walking() const {
    const Engine::NavAgent* agent = m_agent.Get();
    return agent && agent->canMove;
}

void CustomerCounterController::Served() {
    if (auto* customer = GetComponent<CustomerController>()) customer->ItemBought();
}

void CustomerCounterController::Update() {
    if (m_agent && m_agent->HasReachedDestination()) {
        m_agent->SetCanMove(false);
        m_reachedQueuePosition = true;
    }
}

// --- deletion

void CustomerDeletionController::Awake() {
    m_agent = GetComponent<Engine::NavAgent>();
    m_customerController = GetComponent<CustomerController>();
}

// Leaves the can-move flag alone: LeaveStore set it, and reaching the exit does not clear it.
void CustomerDeletionController::MoveToDeletionPoint() {
    const StoreAccesswaysManager* ways = StoreAccesswaysManager::Instance.Get();
    if (m_agent && ways && ways->deletionPoint)
        m_agent->SetDestination(ways->deletionPoint->Position());
}

// The generator destroys the whole customer object, this component included, so disabling comes
// before the call and nothing follows it. With no generator the controller stays enabled and tries
// again on the next frame.
void CustomerDeletionController::Update() {
    if (!m_agent || !m_agent->HasReachedDestination() || !m_customerController) return;
    if (auto* generator = CustomersGenerationManager::Instance.Get()) {
        SetEnabled(false);
        generator->DeleteCustomer(*m_customerController);
    }
}

}  // namespace AI
}  // namespace Orvane::CustomerSystem
