#pragma once
// Upgrades whose prices grow geometrically (basePrice x priceRate^level), beside the four with
// stepped prices: the player's walking speed and the printers' pace.

#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "game/upgrades/UpgradeBase.h"

namespace Orvane::PlayerSystem {
class PlayerMovement;
}

namespace Orvane::UpgradeSystem {

class GeometricUpgrade : public UpgradeBase {
    ENGINE_TYPE(GeometricUpgrade)
public:
    int32_t basePrice = 100;  // coins of the first purchase
    float priceRate = 1.5f;   // each level costs this many times the one before

    // basePrice x priceRate^level, rounded, held to 1..INT32_MAX.
    int32_t NextLevelCost() const override { return GeometricPrice(basePrice, priceRate, level); }
    static int32_t GeometricPrice(int32_t base, float rate, int32_t level);

    static void Check(const GeometricUpgrade& u, Engine::ValidationReport& r);
};

// Walking speed: the player's metres per second at each level.
class UpgradeWalkSpeed : public GeometricUpgrade {
    ENGINE_TYPE(UpgradeWalkSpeed)
public:
    Engine::Ref<PlayerSystem::PlayerMovement> playerMovement;
    std::vector<float> speedPerLevel;  // metres per second, index = level

    void OnUpgrade() override;
    static void Check(const UpgradeWalkSpeed& u, Engine::ValidationReport& r);
};

// Printers' pace: every printer's cycle runs this many times as fast at each level.
class UpgradePrintPace : public GeometricUpgrade {
    ENGINE_TYPE(UpgradePrintPace)
public:
    std::vector<float> pacePerLevel;  // 1 = the printers' own durations, index = level

    void OnUpgrade() override;
    static void Check(const UpgradePrintPace& u, Engine::ValidationReport& r);
};

}  // namespace Orvane::UpgradeSystem
