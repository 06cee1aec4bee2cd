/*
 * Chooses the counter a customer queues at and validates the counter list and the shared sale
 * time. GetStoreCounter starts from the first entry and lets a shorter queue replace it, leaving
 * out counters that a browsing spot claims. Claims are looked up again on each call, so nothing
 * here has to be updated when the spots change.
 */
#include "game/store/StoreCountersManager.h"

#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"
#include "game/store/StoreShelfWanderPoints.h"

namespace Orvane::StoreSystem {

ENGINE_REGISTER(StoreCountersManager) {
    t.Field("sellDuration", &StoreCountersManager::sellDuration).Range(0, 600);
    t.Field("storeCounters", &StoreCountersManager::storeCounters);
    t.Validate(&StoreCountersManager::Check);
}

void StoreCountersManager::Check(const StoreCountersManager& m, Engine::ValidationReport& r) {
    // Negated instead of written as <= 0, so that NaN is reported too.
    if (!(m.sellDuration > 0.0f))
        r.Error("sellDuration",
                "must be above zero seconds, got " + std::to_string(m.sellDuration));
    if (m.storeCounters.empty()) r.Error("storeCounters", "needs at least one counter");
    for (size_t i = 0; i < m.storeCounters.size(); ++i)
        if (!m.storeCounters[i])
            r.Error("storeCounters", "entry " + std::to_string(i) + " is empty");
}

namespace {

// Whether browsing spots name `counter` as theirs: a room's own counter, which takes only the
// customers who chose there.
bool Claimed(const StoreCounter* counter) {
    // Without a wander points manager no counter counts as claimed.
    if (const auto* spots = StoreShelfWanderPointsManager::Instance.Get())
        for (const auto& ref : spots->storeShelfWanderPoints)
            if (const StoreShelfWanderPoint* spot = ref.Get();
                spot && spot->counter.Get() == counter)
                return true;
    return false;
}

}  // namespace

StoreCounter* StoreCountersManager::GetStoreCounter() const {
    if (storeCounters.empty()) return nullptr;
    StoreCounter* choice = storeCounters[0].Get();
    if (Claimed(choice)) choice = nullptr;
    for (size_t i = 0; i < storeCounters.size(); ++i) {
        StoreCounter* counter = storeCounters[i].Get();
        if (!counter || !counter->GetGameObject().ActiveSelf() || Claimed(counter)) continue;
        // Strictly less keeps the earlier counter on a tie: with active, unclaimed counters and
        // queues of 2, 1 and 1, the second is returned.
        if (!choice || counter->CustomersCount() < choice->CustomersCount()) choice = counter;
    }
    return choice;
}

}  // namespace Orvane::StoreSystem
