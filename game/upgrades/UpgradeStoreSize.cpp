/*
 * Puts a store-size level into force in two places: the customer generator's limit on customers
 * and the layout kept by StoreSizeManager. Loaded data is checked so that prices and limits cover
 * the levels up to maxLevel.
 */
#include "game/upgrades/UpgradeStoreSize.h"

#include "engine/data/Codecs.h"
#include "game/customers/CustomersGenerationManager.h"
#include "game/store/StoreSizeManager.h"

namespace Orvane::UpgradeSystem {

ENGINE_REGISTER(UpgradeStoreSize) {
    t.Base<UpgradeBase>();
    t.Field("maxCustomersPerShopLevel", &UpgradeStoreSize::maxCustomersPerShopLevel)
        .MaxLength(101)
        .Range(0, 200);
    t.Validate(&UpgradeStoreSize::Check);
}

void UpgradeStoreSize::Check(const UpgradeStoreSize& u, Engine::ValidationReport& r) {
    CheckPriceStep(u, PRICE_STEP, r);
    CheckPerLevelList(u, u.maxCustomersPerShopLevel.size(), "maxCustomersPerShopLevel", r);
}

void UpgradeStoreSize::OnUpgrade() {
    // The new limit is in force before the layout changes and the navigation mesh is rebuilt.
    const int32_t* limit = CurrentEntry(maxCustomersPerShopLevel, "maxCustomersPerShopLevel");
    auto* generator = CustomerSystem::CustomersGenerationManager::Instance.Get();
    if (limit && generator) generator->maxCustomers = *limit;
    // Does not depend on the lookup above: the layout follows the level even when the limit list
    // is too short.
    if (auto* store = StoreSystem::StoreSizeManager::Instance.Get()) store->UpgradeStoreSize(level);
}

}  // namespace Orvane::UpgradeSystem
