#pragma once
// One upgrade the player buys with money: a level that rises by one per purchase up to maxLevel,
// a price for the next purchase and an effect that puts the current level into force.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "game/upgrades/UpgradeButton.h"

namespace Engine {
class ValidationReport;
}

namespace Orvane::UpgradeSystem {

class UpgradeBase : public Engine::Component {
    ENGINE_TYPE(UpgradeBase)
public:
    static constexpr int32_t DEFAULT_MAX_LEVEL = 6;

    int32_t level = 0;  // purchases made so far
    int32_t maxLevel = DEFAULT_MAX_LEVEL;
    Engine::Ref<UI::UpgradeButton> upgradeButton;
    // The progress files that must list this upgrade: those of this format version and later.
    // An upgrade added to the game after some files were written raises it, so those files
    // still load (the upgrade starts at 0) while a newer file without it is damaged.
    int32_t savedSince = 1;

    // Price of the next purchase, coins, from the current level.
    virtual int32_t NextLevelCost() const = 0;
    // Puts the effect of the current level into force.
    virtual void OnUpgrade() = 0;

    bool Maxed() const { return level == maxLevel; }

    static void Check(const UpgradeBase& u, Engine::ValidationReport& r);

    // step x (level + 1) worked out in 64 bits and held to 0..INT32_MAX: the price formulas
    // of the upgrades, which never wrap to a negative price.
    static int32_t SteppedPrice(int32_t step, int32_t level);

protected:
    // Refuses a maxLevel whose prices the formula step x (level + 1) cannot express in a signed
    // 32-bit count (the price at maxLevel is asked for the maxed label as well).
    static void CheckPriceStep(const UpgradeBase& u, int32_t step, Engine::ValidationReport& r);
    // Per-level lists are indexed by level 0..maxLevel, so they need maxLevel + 1 entries.
    static void CheckPerLevelList(const UpgradeBase& u, size_t entries, std::string_view field,
                                  Engine::ValidationReport& r);
    // The entry for the current level, or null (with a logged error) when the list is too short;
    // scenes are checked at load, this guards upgrades made by code.
    template <class V>
    const V* CurrentEntry(const std::vector<V>& list, std::string_view field) const {
        if (level >= 0 && static_cast<size_t>(level) < list.size()) return &list[level];
        ReportMissingEntry(list.size(), field);
        return nullptr;
    }

private:
    void ReportMissingEntry(size_t entries, std::string_view field) const;
};

}  // namespace Orvane::UpgradeSystem
