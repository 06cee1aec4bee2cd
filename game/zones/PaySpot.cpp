/*
 * Takes a price from the player coin by coin while the payer stands on the spot. Update decides
 * each frame whether the spot is offered and whether payment may run, and Flow then moves coins
 * from the game's money to paid, throws a coin now and then and announces completion. LateUpdate
 * brings the visual and label in line afterwards, so they reflect that frame's payment. Reprice
 * and Restore reset the same payment state from outside.
 */
#include "game/zones/PaySpot.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/data/Codecs.h"
#include "engine/data/Instantiate.h"
#include "engine/tween/Tween.h"
#include "engine/ui/WorldDisplay.h"
#include "game/core/GameManager.h"

namespace Orvane::Zones {

ENGINE_REGISTER(PaySpot) {
    t.Field("price", &PaySpot::price).Range(0, 2000000000);
    t.Field("paid", &PaySpot::paid).Range(0, 2000000000);
    t.Field("fillSeconds", &PaySpot::fillSeconds).Range(0.01, 600);
    t.Field("startDelay", &PaySpot::startDelay).Range(0, 60);
    t.Field("radius", &PaySpot::radius).Range(0, 100);
    t.Field("payer", &PaySpot::payer);
    t.Field("after", &PaySpot::after);
    t.Field("needs", &PaySpot::needs);
    t.Field("offerWhenAffordable", &PaySpot::offerWhenAffordable);
    t.Field("visual", &PaySpot::visual);
    t.Field("label", &PaySpot::label);
    t.Field("coinTemplate", &PaySpot::coinTemplate);
    t.Field("coinInterval", &PaySpot::coinInterval).Range(0.01, 10);
    t.Field("onPaid", &PaySpot::onPaid);
    t.Field("onPayment", &PaySpot::onPayment);
    t.DumpOnly("m_offered", &PaySpot::m_offered);
    t.DumpOnly("m_paying", &PaySpot::m_paying);
    t.DumpOnly("m_paidOut", &PaySpot::m_paidOut);
    t.Property("Remaining", &PaySpot::Remaining);
    t.Property("IsPaid", &PaySpot::IsPaid);
    t.Property("ProgressNormalized", &PaySpot::ProgressNormalized);
    t.Validate(&PaySpot::Check);
}

void PaySpot::Check(const PaySpot& s, Engine::ValidationReport& r) {
    if (s.price <= 0) r.Error("price", "a pay spot's price must be at least 1 coin");
    if (s.paid < 0 || s.paid > s.price)
        r.Error("paid", "paid must be from 0 to the price (" + std::to_string(s.price) + "), got " +
                            std::to_string(s.paid));
    // Such a spot would wait for its own payment and never be offered.
    if (s.after.Get() == &s) r.Error("after", "a spot cannot come after itself");
}

void PaySpot::Reprice(int32_t newPrice) {
    price = std::max<int32_t>(newPrice, 1);
    paid = 0;
    m_owed = 0.0f;
    m_paidOut = false;
    // A payer already standing here must step off first, so the new price is not charged at once.
    m_waitForLeave = PayerOnSpot();
}

void PaySpot::Restore(bool offered, int32_t paidCoins) {
    // Coins already paid imply that the spot had been offered, whatever the flag says.
    m_offered = offered || paidCoins > 0;
    paid = std::clamp<int32_t>(paidCoins, 0, price);
    // Marks a fully paid spot as announced, so onPaid is not invoked again after loading.
    m_paidOut = paid >= price;
    m_owed = 0.0f;
}

void PaySpot::Start() {
    m_paidOut = IsPaid();
    ShowState();
}

bool PaySpot::PayerOnSpot() const {
    const Engine::Transform* who = payer.Get();
    if (!who || !who->GetGameObject().ActiveInHierarchy()) return false;
    const glm::vec3 d = who->Position() - GetTransform().Position();
    // Distance is measured on the ground plane, ignoring height, and compared squared to avoid a
    // root.
    return d.x * d.x + d.z * d.z <= radius * radius;
}

void PaySpot::Update() {
    GameManager* game = GameManager::Instance.Get();
    const Engine::GameObject* needed = needs.Get();
    const bool available = !needed || needed->ActiveInHierarchy();
    const bool onSpot = PayerOnSpot();
    if (!m_offered && !IsPaid() && available) {
        const PaySpot* before = after.Get();
        const bool afterPaid = !before || before->IsPaid();
        const bool affordable = !offerWhenAffordable || (game && game->money >= Remaining());
        // A part-paid spot is offered even when the money no longer covers the rest. Once set, the
        // offer is not withdrawn here if money drops.
        m_offered = afterPaid && (affordable || paid > 0);
        // A spot that appears under the payer waits until they leave and return.
        if (m_offered) m_waitForLeave = onSpot;
    }
    if (!onSpot) m_waitForLeave = false;
    m_paying = false;
    // Any break in the conditions clears the owed fraction and both timers, so startDelay counts
    // one unbroken stay.
    if (!m_offered || !available || IsPaid() || !onSpot || m_waitForLeave) {
        m_owed = 0.0f;
        m_coinTimer = 0.0f;
        m_standing = 0.0f;
        return;
    }
    const float dt = Engine::Time::DeltaTime();
    m_standing += dt;
    if (m_standing < startDelay) return;
    Flow(dt);
}

void PaySpot::Flow(float dt) {
    GameManager* game = GameManager::Instance.Get();
    // Leaves before m_owed grows, so time spent without money builds up no debt.
    if (!game || game->money <= 0) return;
    // A whole price in fillSeconds, at least a coin a frame so that a small rest never stalls.
    m_owed += static_cast<float>(price) * dt / fillSeconds;
    // The fraction left over carries to the next frame. Price 300 over 3 seconds at 0.016 s a
    // frame owes 1.6: 1 coin is paid and 0.6 kept, then 2.2 pays 2. A price of 10 owes about 0.05
    // but still pays 1, so small prices fill sooner than fillSeconds.
    int32_t coins = std::max<int32_t>(1, static_cast<int32_t>(std::floor(m_owed)));
    m_owed = std::max(0.0f, m_owed - static_cast<float>(coins));
    coins = std::min({coins, Remaining(), game->money});
    if (coins <= 0) return;
    game->SpendOnFloor(coins);
    paid += coins;
    m_paidTotal += coins;
    m_paying = true;
    onPayment.Invoke();
    m_coinTimer -= dt;
    // The timer is 0 after a break, so the first payment of a stay throws a coin at once.
    if (m_coinTimer <= 0.0f) {
        m_coinTimer = coinInterval;
        ThrowCoin();
    }
    // m_paidOut limits the announcement to one for each price; Reprice arms it again.
    if (IsPaid() && !m_paidOut) {
        m_paidOut = true;
        onPaid.Invoke();
    }
}

void PaySpot::ThrowCoin() {
    const Engine::GameObject* original = coinTemplate.Get();
    const Engine::Transform* who = payer.Get();
    if (!original || !who) return;
    const glm::vec3 from = who->Position() + glm::vec3(0.0f, 1.4f, 0.0f);
    Engine::GameObject& coin = Engine::Instantiate(*original, from, glm::quat(1, 0, 0, 0));
    Engine::Ref<Engine::GameObject> flying(&coin);
    Engine::Tweening::Jump(coin.GetTransform(), GetTransform().Position(), 0.8f, 1, 0.35f)
        .OnComplete([flying, &world = GetWorld()] {
            if (Engine::GameObject* c = flying.Get()) world.Destroy(*c);
        })
        .Play();
}

bool PaySpot::Shown() const {
    const Engine::GameObject* needed = needs.Get();
    return m_offered && !IsPaid() && (!needed || needed->ActiveInHierarchy());
}

void PaySpot::ShowState() {
    const bool show = Shown();
    // A negative m_shownRemaining forces SetActive even when the state already matches.
    if (Engine::GameObject* v = visual.Get())
        if (v->ActiveSelf() != show || m_shownRemaining < 0) v->SetActive(show);
    m_shownVisual = show;
    if (Engine::WorldText* text = label.Get())
        if (Remaining() != m_shownRemaining) text->SetText(std::to_string(Remaining()));
    m_shownRemaining = Remaining();
}

void PaySpot::LateUpdate() {
    // Compares with what was last shown, so the text and visual are touched only after a change.
    if (m_shownVisual != Shown() || m_shownRemaining != Remaining()) ShowState();
}

}  // namespace Orvane::Zones
