#pragma once
// Popularity: the least time between two customers at each level.

#include <cstdint>
#include <vector>

#include "engine/data/TypeDecl.h"
#include "game/upgrades/UpgradeBase.h"

namespace Orvane::UpgradeSystem {

class UpgradePopularity : public UpgradeBase {
    ENGINE_TYPE(UpgradePopularity)
public:
    static constexpr int32_t PRICE_STEP = 12;  // coins per level

    std::vector<float> cooldownPerLevel;  // seconds between customers, index = level

    int32_t NextLevelCost() const override { return SteppedPrice(PRICE_STEP, level); }
    void OnUpgrade() override;

    static void Check(const UpgradePopularity& u, Engine::ValidationReport& r);
};

}  // namespace Orvane::UpgradeSystem
