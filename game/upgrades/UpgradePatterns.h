#pragma once
// Patterns per printing run: level + 1 patterns, and as many wings shown on every printer.

#include <cstdint>

#include "engine/data/TypeDecl.h"
#include "game/upgrades/UpgradeBase.h"

namespace Orvane::UpgradeSystem {

class UpgradePatterns : public UpgradeBase {
    ENGINE_TYPE(UpgradePatterns)
public:
    static constexpr int32_t PRICE_STEP = 100;  // coins per level

    int32_t NextLevelCost() const override { return SteppedPrice(PRICE_STEP, level); }
    void OnUpgrade() override;

    // The patterns count at the highest level: every printer needs this many wings.
    int32_t MaxPatternsCount() const { return maxLevel + 1; }

    static void Check(const UpgradePatterns& u, Engine::ValidationReport& r);
};

}  // namespace Orvane::UpgradeSystem
