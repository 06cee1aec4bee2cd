/*
 * Gives upgrades their shared level data, pricing and scene checks. The price and list checks take
 * the step or the entry count as arguments, so a concrete upgrade passes in its own values. They
 * cover every level from 0 to maxLevel, both ends included.
 */
#include "game/upgrades/UpgradeBase.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Codecs.h"

namespace Orvane::UpgradeSystem {

ENGINE_REGISTER(UpgradeBase) {
    t.Abstract();
    t.Field("level", &UpgradeBase::level).Range(0, 100);
    t.Field("maxLevel", &UpgradeBase::maxLevel).Range(0, 100);
    t.Field("upgradeButton", &UpgradeBase::upgradeButton).Required();
    t.Field("savedSince", &UpgradeBase::savedSince).Range(1, 1000);
    t.Property("NextLevelCost", &UpgradeBase::NextLevelCost);
    t.Property("Maxed", &UpgradeBase::Maxed);
    t.Validate(&UpgradeBase::Check);
}

void UpgradeBase::Check(const UpgradeBase& u, Engine::ValidationReport& r) {
    // The level is compared with maxLevel only once maxLevel itself is valid, so one bad value
    // gives one error.
    if (u.maxLevel < 0)
        r.Error("maxLevel", "maxLevel must be 0 or more, got " + std::to_string(u.maxLevel));
    else if (u.level < 0 || u.level > u.maxLevel)
        r.Error("level", "level must be from 0 to maxLevel (" + std::to_string(u.maxLevel) +
                             "), got " + std::to_string(u.level));
}

int32_t UpgradeBase::SteppedPrice(int32_t step, int32_t level) {
    // Step 50 at level 2 costs 150. The product is taken in 64 bits and then clamped: step
    // 1000000000 at level 2 gives 3000000000, which becomes 2147483647, and a negative product
    // becomes 0.
    const int64_t price = static_cast<int64_t>(step) * (static_cast<int64_t>(level) + 1);
    return static_cast<int32_t>(std::clamp<int64_t>(price, 0, std::numeric_limits<int32_t>::max()));
}

void UpgradeBase::CheckPriceStep(const UpgradeBase& u, int32_t step, Engine::ValidationReport& r) {
    // Leaving on a step of 0 also keeps the division below valid.
    if (u.maxLevel < 0 || step <= 0) return;  // a negative maxLevel is reported by the base check
    // The button asks for the price at maxLevel too, so that one must fit as well.
    const int64_t highest = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) / step - 1;
    // For step 1000000 the division gives 2147, so the highest level is 2146, whose price of
    // 2147000000 still fits.
    if (u.maxLevel > highest)
        r.Error("maxLevel", "upgrade: maxLevel " + std::to_string(u.maxLevel) +
                                " is more than the price " + std::to_string(step) +
                                " x (level + 1) can express in a signed 32-bit count; at most " +
                                std::to_string(highest));
}

void UpgradeBase::CheckPerLevelList(const UpgradeBase& u, size_t entries, std::string_view field,
                                    Engine::ValidationReport& r) {
    if (u.maxLevel < 0) return;  // reported by the base check
    // Level 0 needs an entry as well: maxLevel 3 takes 4 entries. Extra entries are accepted.
    const size_t needed = static_cast<size_t>(u.maxLevel) + 1;
    if (entries < needed)
        r.Error(std::string(field),
                "upgrade: one entry per level 0.." + std::to_string(u.maxLevel) + " is needed (" +
                    std::to_string(needed) + "), got " + std::to_string(entries));
}

void UpgradeBase::ReportMissingEntry(size_t entries, std::string_view field) const {
    Engine::Log::Error(GetGameObject().Path() + ": " + std::string(field) + " has " +
                       std::to_string(entries) + " entries, none for level " +
                       std::to_string(level) + "; the effect is left as it was");
}

}  // namespace Orvane::UpgradeSystem
