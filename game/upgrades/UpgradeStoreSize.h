#pragma once
// Store size: how many customers may be inside at each level, and the store's layout.

#include <cstdint>
#include <vector>

#include "engine/data/TypeDecl.h"
#include "game/upgrades/UpgradeBase.h"

namespace Orvane::UpgradeSystem {

class UpgradeStoreSize : public UpgradeBase {
    ENGINE_TYPE(UpgradeStoreSize)
public:
    static constexpr int32_t PRICE_STEP = 500;  // coins per level

    std::vector<int32_t> maxCustomersPerShopLevel;  // customers at once, index = level

    int32_t NextLevelCost() const override { return SteppedPrice(PRICE_STEP, level); }
    void OnUpgrade() override;

    static void Check(const UpgradeStoreSize& u, Engine::ValidationReport& r);
};

}  // namespace Orvane::UpgradeSystem
