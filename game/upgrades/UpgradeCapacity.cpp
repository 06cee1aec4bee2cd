/*
 * Sets the player's stack limit from a list indexed by level, priced in steps of PRICE_STEP.
 */
#include "game/upgrades/UpgradeCapacity.h"

#include "engine/data/Codecs.h"

namespace Orvane::UpgradeSystem {

ENGINE_REGISTER(UpgradeCapacity) {
    t.Base<UpgradeBase>();
    t.Field("playerCarrier", &UpgradeCapacity::playerCarrier).Required();
    // 101 entries cover levels 0 to 100, the range the base class registers for maxLevel.
    t.Field("capacityPerLevel", &UpgradeCapacity::capacityPerLevel).MaxLength(101).Range(0, 1000);
    t.Validate(&UpgradeCapacity::Check);
}

void UpgradeCapacity::Check(const UpgradeCapacity& u, Engine::ValidationReport& r) {
    CheckPriceStep(u, PRICE_STEP, r);
    CheckPerLevelList(u, u.capacityPerLevel.size(), "capacityPerLevel", r);
}

void UpgradeCapacity::OnUpgrade() {
    const int32_t* capacity = CurrentEntry(capacityPerLevel, "capacityPerLevel");
    // A list too short for the level leaves the old capacity in place; CurrentEntry has logged the
    // error by then.
    if (capacity && playerCarrier) playerCarrier->maxCapacity = *capacity;
}

}  // namespace Orvane::UpgradeSystem
