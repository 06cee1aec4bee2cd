#pragma once
// A marked spot on the store floor that sells something for money paid in on the spot. While the
// payer (the player) stands on it, money flows from the game's purse into the spot, a coin flying
// over every few hundredths of a second, until the price is paid; then `onPaid` runs and the spot
// hides. Money starts to flow after a moment on the spot (walking across it pays nothing);
// leaving stops the flow and keeps what was paid. A spot is offered (shown and payable)
// once the spot it comes `after` is paid and, when `offerWhenAffordable` is set, once the money
// has covered what is left of its price, and while the object it `needs` is shown; an offered spot
// stays offered. A payer already standing on a spot when it is offered or sold again pays only
// after stepping off and on again, so one visit never buys two things by accident.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeDecl.h"

namespace Engine {
class GameObject;
class ValidationReport;
class WorldText;
}  // namespace Engine

namespace Orvane::Zones {

class PaySpot : public Engine::Component {
    ENGINE_TYPE(PaySpot)
public:
    int32_t price = 0;         // coins
    int32_t paid = 0;          // coins paid in so far, 0..price
    float fillSeconds = 1.5f;  // seconds a whole price takes to flow in
    float startDelay = 0.4f;   // seconds the payer stands on the spot before money flows
    float radius = 0.9f;       // metres around the spot, on the floor, where the payer pays
    Engine::Ref<Engine::Transform> payer;   // who pays: the player
    Engine::Ref<PaySpot> after;             // offered only once this spot is paid (optional)
    Engine::Ref<Engine::GameObject> needs;  // offered and payable only while it is shown (optional)
    bool offerWhenAffordable = true;        // offered only once the money covers the rest
    Engine::Ref<Engine::GameObject> visual;        // shown while offered and not paid
    Engine::Ref<Engine::WorldText> label;          // the coins still to pay (optional)
    Engine::Ref<Engine::GameObject> coinTemplate;  // flies from the payer into the spot (optional)
    float coinInterval = 0.07f;                    // seconds between two coins
    Engine::EventList onPaid;                      // once, when the last coin is paid in
    Engine::EventList onPayment;                   // each frame money flows in (sound, vibration)

    bool Offered() const { return m_offered; }
    bool IsPaid() const { return price > 0 ? paid >= price : m_paidOut; }
    bool Paying() const { return m_paying; }
    // Coins paid into the spot over all its prices (a repriced spot keeps counting).
    int64_t PaidTotal() const { return m_paidTotal; }
    // Offered, not paid, and what it needs is there: its marks are on the floor.
    bool Shown() const;
    int32_t Remaining() const { return price > paid ? price - paid : 0; }
    // Paid part of the price, 0..1.
    float ProgressNormalized() const {
        return price > 0 ? static_cast<float>(paid) / static_cast<float>(price) : 0.0f;
    }

    // Sells the spot again at a new price with nothing paid (the next level of an upgrade).
    void Reprice(int32_t newPrice);
    // Marks the spot offered and `paid` coins paid in without taking money, and fires nothing:
    // how a resumed game puts a spot back as it was.
    void Restore(bool offered, int32_t paidCoins);

    void Start() override;
    void Update() override;
    void LateUpdate() override;

    static void Check(const PaySpot& s, Engine::ValidationReport& r);

private:
    bool PayerOnSpot() const;
    void Flow(float dt);
    void ThrowCoin();
    void ShowState();

    bool m_offered = false;
    bool m_paying = false;
    bool m_paidOut = false;  // onPaid ran for the current price
    float m_owed = 0.0f;     // fraction of a coin carried from frame to frame
    int64_t m_paidTotal = 0;
    float m_coinTimer = 0.0f;
    float m_standing = 0.0f;      // seconds the payer has stood on the spot this visit
    bool m_waitForLeave = false;  // the payer must step off before paying (again)
    int32_t m_shownRemaining = -1;
    bool m_shownVisual = false;
};

}  // namespace Orvane::Zones
