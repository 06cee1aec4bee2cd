/*
 * Runs a checkout queue frame by frame and shows the progress of its current sale. Update drops
 * destroyed customers from the front, lets KeepQueueInLine exchange neighbours, then counts
 * m_timer up while someone sells and the front customer has arrived. When the timer reaches the
 * current duration, SellItem serves and removes the front entry, moves the rest up and has the
 * animator play its effect. The animator's label and the arc only read the counter, in their own
 * LateUpdate.
 */
#include "game/store/StoreCounter.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/Codecs.h"
#include "engine/data/Instantiate.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/WorldDisplay.h"
#include "game/store/StoreCountersManager.h"

namespace Orvane::StoreSystem {

ENGINE_REGISTER(StoreCounter) {
    t.Field("customersInQueue", &StoreCounter::customersInQueue);
    t.Field("isSupervised", &StoreCounter::isSupervised);
    t.Field("isStaffed", &StoreCounter::isStaffed);
    t.Field("staffPace", &StoreCounter::staffPace).Range(0.01, 100);
    t.Field("queueFirstSpot", &StoreCounter::queueFirstSpot);
    t.Field("offsetPerCustomer", &StoreCounter::offsetPerCustomer).Range(-100, 100);
    t.DumpOnly("m_timer", &StoreCounter::m_timer);
    t.DumpOnly("m_storeCounterAnimator", &StoreCounter::m_storeCounterAnimator);
    t.Property("TimePassedNormalized", &StoreCounter::TimePassedNormalized);
    t.Property("TimeLeft", &StoreCounter::TimeLeft);
    t.Property("CustomersCount", &StoreCounter::CustomersCount);
    t.Validate(&StoreCounter::Check);
}

ENGINE_REGISTER(StoreCounterAnimator) {
    t.Field("directionalMoneyTemplate", &StoreCounterAnimator::directionalMoneyTemplate);
    t.Field("directionalMoneyLocalPosition", &StoreCounterAnimator::directionalMoneyLocalPosition);
    t.Field("cashRegister", &StoreCounterAnimator::cashRegister);
    t.Field("shakeDuration", &StoreCounterAnimator::shakeDuration).Range(0, 60);
    t.Field("shakeStrength", &StoreCounterAnimator::shakeStrength).Range(0, 3600);
    t.Field("timerText", &StoreCounterAnimator::timerText);
    t.DumpOnly("m_storeCounter", &StoreCounterAnimator::m_storeCounter);
    t.Method("ItemSold", &StoreCounterAnimator::ItemSold);
}

void StoreCounter::Check(const StoreCounter& c, Engine::ValidationReport& r) {
    if (!c.queueFirstSpot)
        r.Error("queueFirstSpot", "is not set; queued customers would have no spot");
}

// Without a manager the duration is 0: Update then sells on the first frame the front customer is
// in place, and TimePassedNormalized returns 0 instead of dividing.
float StoreCounter::SellDuration() {
    StoreCountersManager* manager = StoreCountersManager::Instance.Get();
    return manager ? manager->sellDuration : 0.0f;
}

float StoreCounter::CurrentSellDuration() const {
    const float player = SellDuration();
    if (!isStaffed) return player;
    // With a sale of 2 s and a pace of 0.5 the cashier needs 4 s; if the player is there too, the
    // smaller value, 2 s, counts. A pace of zero or below falls back to the player's duration, so
    // nothing is divided by zero.
    const float cashier = staffPace > 0.0f ? player / staffPace : player;
    return isSupervised ? std::fmin(player, cashier) : cashier;
}

// The timer holds seconds, not a fraction, so the progress jumps when the duration changes in
// mid-sale: 1 s of 4 s is 0.25, and becomes 0.5 once the player's arrival cuts the sale to 2 s.
float StoreCounter::TimePassedNormalized() const {
    float duration = CurrentSellDuration();
    return duration > 0.0f ? m_timer / duration : 0.0f;
}

float StoreCounter::TimeLeft() const {
    return CurrentSellDuration() - m_timer;
}

// The index is not limited to the queue's length, since AddCustomer asks for the spot one past the
// last customer. Without a first spot the line starts at the counter's own position.
glm::vec3 StoreCounter::QueueSpot(int i) const {
    glm::vec3 first = queueFirstSpot ? queueFirstSpot->Position() : GetTransform().Position();
    return first + static_cast<float>(i) * offsetPerCustomer;
}

void StoreCounter::Start() {
    m_storeCounterAnimator = GetComponent<StoreCounterAnimator>();
}

void StoreCounter::Update() {
    // A customer destroyed by other means than a sale must not hold the queue forever.
    while (!customersInQueue.empty() && !customersInQueue.front()) {
        customersInQueue.erase(customersInQueue.begin());
        MoveAllCustomers();
    }
    // Runs before the front customer is tested, so that an exchange at the head of the line
    // decides who is served this frame.
    KeepQueueInLine();
    if (!Selling() || customersInQueue.empty() ||
        !customersInQueue.front()->ReachedQueuePosition()) {
        // A sale that is interrupted starts again from zero; seconds already counted are not kept
        // for the next try.
        m_timer = 0.0f;
        return;
    }
    m_timer += Engine::Time::DeltaTime();
    if (m_timer >= CurrentSellDuration()) {
        // Time beyond the duration is dropped rather than carried over, so at most one sale
        // happens per frame.
        m_timer = 0.0f;
        SellItem();
    }
}

void StoreCounter::AddCustomer(CounterQueueMember& customer) {
    // Taken before the append, so it is the index the new customer is about to get.
    int n = CustomersCount();
    customer.MoveInQueue(QueueSpot(n));
    customersInQueue.emplace_back(&customer);
}

void StoreCounter::SellItem() {
    if (customersInQueue.empty()) return;
    // Served runs while the customer still holds entry 0, so code reached from it still counts
    // that customer in the queue. An entry whose customer is gone is removed all the same.
    if (CounterQueueMember* front = customersInQueue.front().Get()) front->Served();
    customersInQueue.erase(customersInQueue.begin());
    MoveAllCustomers();
    if (m_storeCounterAnimator) m_storeCounterAnimator->ItemSold();
}

void StoreCounter::KeepQueueInLine() {
    // A customer pushed aside on its way up the line (by someone walking out through it) can end
    // up behind the one queued after it; where the line runs along a wall it cannot pass it, and
    // at the front that would hold up the counter for good. A customer standing in its place
    // clearly nearer the place ahead than the one still walking there takes it, and the other one
    // the place behind. One exchange a frame.
    constexpr float MARGIN = 0.3f;  // metres; keeps two customers walking side by side apart
    for (int i = 0; i + 1 < CustomersCount(); ++i) {
        CounterQueueMember* ahead = customersInQueue[i].Get();
        CounterQueueMember* behind = customersInQueue[i + 1].Get();
        // Only a standing customer behind a walking one qualifies. Pairs that both walk or both
        // stand keep their order.
        if (!ahead || !behind || !ahead->Walking() || behind->Walking()) continue;
        const glm::vec3 spot = QueueSpot(i);
        // Distance on the floor only; a difference in height between customer and spot does not
        // count.
        auto flat = [&](const CounterQueueMember& c) {
            const glm::vec3 d = c.GetTransform().Position() - spot;
            return std::sqrt(d.x * d.x + d.z * d.z);
        };
        // If the one behind is 1.0 m from the spot, the one ahead must be more than 1.3 m away: at
        // 1.2 m they stay, at 1.5 m they exchange.
        if (flat(*behind) + MARGIN < flat(*ahead)) {
            // The swap changes the queue entries, not the two local pointers, so `behind` now owns
            // place i and `ahead` place i + 1.
            std::swap(customersInQueue[i], customersInQueue[i + 1]);
            behind->MoveInQueue(spot);
            ahead->MoveInQueue(QueueSpot(i + 1));
            return;
        }
    }
}

void StoreCounter::MoveAllCustomers() {
    // A destroyed customer in the middle of the line keeps its index and so leaves a gap, until it
    // reaches the front and Update removes it.
    for (int i = 0; i < CustomersCount(); ++i)
        if (auto* customer = customersInQueue[i].Get()) customer->MoveInQueue(QueueSpot(i));
}

std::string FormatTimeLeft(float seconds) {
    // Round to hundredths away from zero, then drop trailing zeros.
    double hundredths = std::round(static_cast<double>(seconds) * 100.0);
    if (hundredths == 0.0) hundredths = 0.0;  // no "-0"
    // Large enough for the largest float: sign, 39 digits, point, two decimals and the terminator
    // take 44 characters.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.2f", hundredths / 100.0);
    // The decimal point stops the zero stripping, so whole numbers keep their own zeros: 10 goes
    // from "10.00" to "10." and then "10".
    std::string text(buffer);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text + "s";
}

void StoreCounterAnimator::Start() {
    m_storeCounter = GetComponent<StoreCounter>();
}

// Either half of the effect may be left unset; the other still plays.
void StoreCounterAnimator::ItemSold() {
    if (Engine::GameObject* money = directionalMoneyTemplate.Get()) {
        Engine::GameObject& copy = Engine::Instantiate(*money, &GetTransform());
        copy.GetTransform().SetLocalPosition(directionalMoneyLocalPosition);
    }
    if (Engine::Transform* reg = cashRegister.Get())
        Engine::Tweening::ShakeRotation(*reg, shakeDuration, shakeStrength, 10, 90.0f, true,
                                        Engine::ShakeRandomness::Harmonic);
}

void StoreCounterAnimator::LateUpdate() {
    Engine::WorldText* label = timerText.Get();
    const StoreCounter* counter = m_storeCounter.Get();
    if (!label || !counter) return;
    bool show = counter->Selling() && counter->CustomersCount() > 0;
    Engine::GameObject& labelObject = label->GetGameObject();
    if (!show) {
        if (labelObject.ActiveSelf()) labelObject.SetActive(false);
        return;
    }
    if (!labelObject.ActiveSelf()) labelObject.SetActive(true);
    // Rounded to hundredths as in FormatTimeLeft, so the text is rebuilt only when it would read
    // differently: 0.504 and 0.503 both give 0.5. The empty-text test fills a label that has no
    // text yet.
    double seconds = std::round(static_cast<double>(counter->TimeLeft()) * 100.0) / 100.0;
    if (seconds != m_shownSeconds || label->text.empty()) {
        m_shownSeconds = seconds;
        label->SetText(FormatTimeLeft(counter->TimeLeft()));
    }
}

}  // namespace Orvane::StoreSystem

namespace Orvane::UI {

ENGINE_REGISTER(RadialFillTimerUI) {
    t.Field("storeCounter", &RadialFillTimerUI::storeCounter);
    t.Field("spriteRenderer", &RadialFillTimerUI::spriteRenderer);
    t.Validate(&RadialFillTimerUI::Check);
}

void RadialFillTimerUI::Check(const RadialFillTimerUI& c, Engine::ValidationReport& r) {
    if (!c.storeCounter) r.Error("storeCounter", "is not set");
    if (!c.spriteRenderer) r.Error("spriteRenderer", "is not set");
}

// Rounding up makes a sale visible as soon as it starts: 0.001 is 0.36 degrees and gives 1, while
// 0 gives the ceiling of -0.0001, which is 0.
int RadialFillTimerUI::ArcDegrees(float progress) {
    // A hair of tolerance so that float noise on an exact multiple (0.5 -> 180) does not round up.
    return static_cast<int>(std::ceil(static_cast<double>(progress) * 360.0 - 1e-4));
}

void RadialFillTimerUI::LateUpdate() {
    StoreSystem::StoreCounter* counter = storeCounter.Get();
    Engine::Renderer* renderer = spriteRenderer.Get();
    if (!counter || !renderer) return;
    int degrees = ArcDegrees(counter->TimePassedNormalized());
    Engine::Material& material = renderer->GetMaterial();
    // Writes only on a change. The second test still sets the property once if reading it before
    // it exists happens to match.
    if (material.GetInt("_Arc1") != degrees || !material.HasProperty("_Arc1"))
        material.SetInt("_Arc1", degrees);
}

}  // namespace Orvane::UI
