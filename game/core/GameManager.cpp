#include "game/core/GameManager.h"

#include <limits>

#include "engine/core/Random.h"
#include "engine/data/Codecs.h"
#include "game/ui/MoneyUI.h"
#include "game/upgrades/UpgradesManager.h"

namespace Orvane {

ENGINE_REGISTER(GameManager) {
    t.Field("money", &GameManager::money);
    t.Field("patternsCount", &GameManager::patternsCount);
    t.Field("moneyGainRange", &GameManager::moneyGainRange);
    t.Field("moveToIdleTransition", &GameManager::moveToIdleTransition);
    t.Field("moveToPrintingTransition", &GameManager::moveToPrintingTransition);
    t.Method("ItemSold", &GameManager::ItemSold);
    t.Method("GetMoney", &GameManager::GetMoney);
    t.Method("GoToPrinting", &GameManager::GoToPrinting);
    t.Method("GoToIdle", &GameManager::GoToIdle);
}

void GameManager::AddMoney(int64_t amount) {
    int64_t sum = static_cast<int64_t>(money) + amount;
    if (sum > std::numeric_limits<int32_t>::max()) sum = std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) sum = std::numeric_limits<int32_t>::min();
    money = static_cast<int32_t>(sum);
}

void GameManager::EarnSale() { AddMoney(Engine::Random::Range(moneyGainRange.x, moneyGainRange.y)); }

void GameManager::ItemSold() {
    EarnSale();
    if (UI::MoneyUI* label = UI::MoneyUI::Instance.Get()) {
        label->UpdateValue();
        label->DoScale();
    }
    // After the money label: a sale may have made an upgrade affordable.
    if (auto* upgrades = UpgradeSystem::UpgradesManager::Instance.Get())
        upgrades->UpdateButtonsInteractibility();
}

void GameManager::GetMoney() { EarnSale(); }

void GameManager::GoToPrinting() { moveToPrintingTransition.StartTransition(); }

void GameManager::GoToIdle() { moveToIdleTransition.StartTransition(); }

}  // namespace Orvane
