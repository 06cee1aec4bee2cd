#pragma once
// A checkout counter: queues customers who hold a shirt, places them one behind the other and
// sells to the front one while it is supervised. StoreCounterAnimator on the same object plays
// the sale effect and shows the time left; RadialFillTimerUI draws the sale's progress as an arc.

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeDecl.h"
#include "game/store/CounterQueueMember.h"

namespace Engine {
class ValidationReport;
class WorldText;
class Renderer;
}  // namespace Engine

namespace Orvane::StoreSystem {

class StoreCounterAnimator;

class StoreCounter : public Engine::Component {
    ENGINE_TYPE(StoreCounter)
public:
    // Entry 0 is the customer being served.
    std::vector<Engine::Ref<CounterQueueMember>> customersInQueue;
    // Set by the counter's zone while the player stands by the counter.
    bool isSupervised = false;
    // Set by the counter's cashier while it stands at its post: the counter sells then too.
    bool isStaffed = false;
    // How fast the cashier serves, as a multiple of the player's pace (sale time / pace).
    float staffPace = 1.0f;
    Engine::Ref<Engine::Transform> queueFirstSpot;  // where the front customer stands
    glm::vec3 offsetPerCustomer{0.0f};  // world step from one queue spot to the next, metres

    // Someone sells at the counter: the player or its cashier.
    bool Selling() const { return isSupervised || isStaffed; }
    // Seconds a sale takes now: the player's pace, the cashier's, or the quicker when both are in.
    float CurrentSellDuration() const;
    // Sale progress 0..1, seconds left of the sale, queue length.
    float TimePassedNormalized() const;
    float TimeLeft() const;
    int CustomersCount() const { return static_cast<int>(customersInQueue.size()); }
    // World position of queue spot i (0 = front), read now.
    glm::vec3 QueueSpot(int i) const;

    // Sends the customer to the spot behind the last one and appends it to the queue.
    void AddCustomer(CounterQueueMember& customer);
    // Serves the front customer, moves the rest up and plays the effect.
    void SellItem();
    // Sends every queued customer to the spot of its place in the queue.
    void MoveAllCustomers();

    void Start() override;
    void Update() override;

    static void Check(const StoreCounter& c, Engine::ValidationReport& r);

private:
    friend struct StoreCounterAccess;
    static float SellDuration();
    // Lets a queued customer standing in its place take the place ahead when the one queued
    // there is still walking and farther from it.
    void KeepQueueInLine();
    float m_timer = 0.0f;  // seconds of the current sale
    Engine::Ref<StoreCounterAnimator> m_storeCounterAnimator;
};

class StoreCounterAnimator : public Engine::Component {
    ENGINE_TYPE(StoreCounterAnimator)
public:
    Engine::Ref<Engine::GameObject> directionalMoneyTemplate;  // money effect spawned per sale
    glm::vec3 directionalMoneyLocalPosition{0.0f};             // under the counter, metres
    Engine::Ref<Engine::Transform> cashRegister;               // shakes at each sale
    float shakeDuration = 0.5f;                                // seconds
    float shakeStrength = 90.0f;                               // degrees
    Engine::Ref<Engine::WorldText> timerText;                  // time left of the current sale

    // One sale's effect: money under the counter and a shake of the register.
    void ItemSold();

    void Start() override;
    void LateUpdate() override;

private:
    Engine::Ref<StoreCounter> m_storeCounter;
    double m_shownSeconds =
        -1.0;  // the time left the label shows, so it is formatted only on change
};

// Seconds as the counter's label shows them: at most two decimals, no trailing zeros, then "s"
// (1.257 -> "1.26s", 0.5 -> "0.5s", 3 -> "3s").
std::string FormatTimeLeft(float seconds);

}  // namespace Orvane::StoreSystem

namespace Orvane::UI {

// The arc under a counter that fills with its sale's progress: "_Arc1" of the renderer's own
// material, in whole degrees (ceiling of progress x 360).
class RadialFillTimerUI : public Engine::Component {
    ENGINE_TYPE(RadialFillTimerUI)
public:
    Engine::Ref<StoreSystem::StoreCounter> storeCounter;
    // Draws the arc; its material uses the Arc shader.
    Engine::Ref<Engine::Renderer> spriteRenderer;

    // Degrees of arc for a progress 0..1.
    static int ArcDegrees(float progress);

    void LateUpdate() override;

    static void Check(const RadialFillTimerUI& c, Engine::ValidationReport& r);
};

}  // namespace Orvane::UI
