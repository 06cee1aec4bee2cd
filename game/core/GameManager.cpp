#include "game/core/GameManager.h"

#include <limits>

#include "engine/core/Random.h"
#include "engine/data/Codecs.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/print/PatternSelectionManager.h"
#include "game/store/printers/PrintersManager.h"
#include "game/zones/ActivatePrinterZone.h"
#include "game/ui/MoneyUI.h"
#include "game/upgrades/UpgradesManager.h"

namespace Orvane {

ENGINE_REGISTER(GameManager) {
    t.Field("money", &GameManager::money);
    t.Field("patternsCount", &GameManager::patternsCount).Range(0, 1000);
    t.Field("moneyGainRange", &GameManager::moneyGainRange).Range(0, 1000000);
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

void GameManager::GoToPrinting() {
    // A visit designs for the printer chosen in its zone. Once the zone is left the choice is
    // cleared while the panel is still sliding away; a press then would start a visit whose
    // design no printer receives. Scenes without a printers registry open the studio as asked.
    using StoreSystem::Printers::PrintersManager;
    if (const PrintersManager* printers = PrintersManager::Instance.Get(); printers && !printers->currentPrinter)
        return;
    moveToPrintingTransition.StartTransition();
}

void GameManager::GoToIdle() {
    // The design goes to the printer recorded when the player chose it; without one (a printing
    // visit not started from a printer's zone) the game still goes back to the idle mode.
    using StoreSystem::Printers::PrintersManager;
    if (PrintersManager* printers = PrintersManager::Instance.Get()) {
        if (auto* printer = printers->currentPrinter.Get()) {
            auto* merch = PrintSystem::Selections::MerchandiseSelectionManager::Instance.Get();
            auto* patterns = PrintSystem::Patterns::PatternSelectionManager::Instance.Get();
            printer->ActivatePrinter(merch ? merch->SelectedMerchandisePreset() : nullptr,
                                     patterns ? patterns->ShirtMaterial() : nullptr);
        }
        printers->currentPrinter.Reset();
        if (auto* zone = printers->currentPrinterZone.Get()) GetWorld().Destroy(zone->GetGameObject());
        printers->currentPrinterZone.Reset();
    }
    moveToIdleTransition.StartTransition();
}

}  // namespace Orvane
