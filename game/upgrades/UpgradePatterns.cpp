/*
 * Passes the pattern count for the current level to the GameManager and has the printers refresh
 * their wings.
 */
#include "game/upgrades/UpgradePatterns.h"

#include "engine/data/Codecs.h"
#include "game/core/GameManager.h"
#include "game/store/printers/PrintersManager.h"

namespace Orvane::UpgradeSystem {

ENGINE_REGISTER(UpgradePatterns) {
    t.Base<UpgradeBase>();
    t.Property("MaxPatternsCount", &UpgradePatterns::MaxPatternsCount);
    t.Validate(&UpgradePatterns::Check);
}

void UpgradePatterns::Check(const UpgradePatterns& u, Engine::ValidationReport& r) {
    CheckPriceStep(u, PRICE_STEP, r);
}

void UpgradePatterns::OnUpgrade() {
    // Level 0 already gives one pattern, level 2 gives three. Each manager is looked up
    // separately, so one being absent does not stop the other's update.
    if (GameManager* gm = GameManager::Instance.Get()) gm->patternsCount = level + 1;
    if (auto* printers = StoreSystem::Printers::PrintersManager::Instance.Get())
        printers->TogglePrinterWings();
}

}  // namespace Orvane::UpgradeSystem
