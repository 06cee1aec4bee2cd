/*
 * Turns the popularity level into the wait the customer generator keeps between arrivals. Loaded
 * data is checked for a price formula and a list that both reach maxLevel.
 */
#include "game/upgrades/UpgradePopularity.h"

#include "engine/data/Codecs.h"
#include "game/customers/CustomersGenerationManager.h"

namespace Orvane::UpgradeSystem {

ENGINE_REGISTER(UpgradePopularity) {
    t.Base<UpgradeBase>();
    t.Field("cooldownPerLevel", &UpgradePopularity::cooldownPerLevel)
        .MaxLength(101)
        .Range(0.01, 3600);
    t.Validate(&UpgradePopularity::Check);
}

void UpgradePopularity::Check(const UpgradePopularity& u, Engine::ValidationReport& r) {
    CheckPriceStep(u, PRICE_STEP, r);
    CheckPerLevelList(u, u.cooldownPerLevel.size(), "cooldownPerLevel", r);
}

void UpgradePopularity::OnUpgrade() {
    const float* cooldown = CurrentEntry(cooldownPerLevel, "cooldownPerLevel");
    auto* generator = CustomerSystem::CustomersGenerationManager::Instance.Get();
    // With no entry for the level or no generator, the cooldown in force stays.
    if (cooldown && generator) generator->generationCooldown = *cooldown;
}

}  // namespace Orvane::UpgradeSystem
