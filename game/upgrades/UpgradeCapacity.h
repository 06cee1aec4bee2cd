#pragma once
// Carrying capacity: how many shirts the player's stack holds at each level.

#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "game/store/stack/Carrier.h"
#include "game/upgrades/UpgradeBase.h"

namespace Orvane::UpgradeSystem {

class UpgradeCapacity : public UpgradeBase {
    ENGINE_TYPE(UpgradeCapacity)
public:
    static constexpr int32_t PRICE_STEP = 34;  // coins per level

    Engine::Ref<StoreSystem::StackSystem::Carrier> playerCarrier;
    std::vector<int32_t> capacityPerLevel;  // shirts, index = level

    int32_t NextLevelCost() const override { return SteppedPrice(PRICE_STEP, level); }
    void OnUpgrade() override;

    static void Check(const UpgradeCapacity& u, Engine::ValidationReport& r);
};

}  // namespace Orvane::UpgradeSystem
