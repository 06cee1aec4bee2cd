#pragma once
// The store's checkout counters, the one sale duration they all use, and the counter choice.

#include <vector>

#include "engine/data/TypeDecl.h"
#include "game/core/GloballyAccessibleBase.h"
#include "game/store/StoreCounter.h"

namespace Engine {
class ValidationReport;
}

namespace Orvane::StoreSystem {

class StoreCountersManager : public GloballyAccessibleBase<StoreCountersManager> {
    ENGINE_TYPE(StoreCountersManager)
public:
    float sellDuration = 1.0f;  // seconds of supervision a counter needs per sale; above zero
    std::vector<Engine::Ref<StoreCounter>> storeCounters;  // at least one

    // The counter with the strictly shortest queue among the active ones; ties keep the earlier.
    // The first counter is the starting choice whatever its active flag. A counter that browsing
    // spots name as theirs (StoreShelfWanderPoint::counter) is left out: it serves only them.
    StoreCounter* GetStoreCounter() const;

    static void Check(const StoreCountersManager& m, Engine::ValidationReport& r);
};

}  // namespace Orvane::StoreSystem
