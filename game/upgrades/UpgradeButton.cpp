/*
 * Switches an upgrade's labels between the next level with its price and the maxed label.
 */
#include "game/upgrades/UpgradeButton.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"

namespace Orvane::UpgradeSystem::UI {

ENGINE_REGISTER(UpgradeButton) {
    t.Field("button", &UpgradeButton::button).Required();
    t.Field("level", &UpgradeButton::level).Required();
    t.Field("cost", &UpgradeButton::cost).Required();
    t.Field("maxed", &UpgradeButton::maxed).Required();
}

// When isMaxed is set, the level and cost passed in are ignored. The label refs are used without a
// null check, so they must be set before the call.
void UpgradeButton::UpdateUI(int32_t newLevel, int32_t newCost, bool isMaxed) {
    if (isMaxed) {
        maxed->GetGameObject().SetActive(true);
        level->GetGameObject().SetActive(false);
        cost->GetGameObject().SetActive(false);
        return;
    }
    // The player counts levels from 1: a fresh upgrade reads "LVL 1".
    level->SetText(std::string(LEVEL_PREFIX) + std::to_string(static_cast<int64_t>(newLevel) + 1));
    cost->SetText(std::to_string(newCost));
}

}  // namespace Orvane::UpgradeSystem::UI
