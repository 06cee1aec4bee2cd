#pragma once
// The store's upgrades: puts their levels into force at start, hooks their buttons to purchases,
// and keeps every button's labels and clickability in step with levels and money.

#include <utility>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "game/core/GameManager.h"
#include "game/core/GloballyAccessibleBase.h"
#include "game/upgrades/UpgradeBase.h"
#include "game/upgrades/UpgradeButton.h"

namespace Engine {
class ValidationReport;
}

namespace Orvane::UpgradeSystem {

class UpgradesManager : public GloballyAccessibleBase<UpgradesManager> {
    ENGINE_TYPE(UpgradesManager)
public:
    // After every upgrade bought (sound, vibration).
    Engine::EventList onUpgradeBought;
    std::vector<Engine::Ref<UpgradeBase>> upgrades;  // every loop walks this order

    void Start() override;
    void OnDestroy() override;

    // Buys the next level when it exists and the money covers its price; otherwise nothing.
    void TryUpgrade(UpgradeBase& upgrade);
    // A button is clickable exactly when its upgrade is not maxed and the money covers the price.
    // Kept inline: the game state calls it after every sale without linking this area.
    void UpdateButtonsInteractibility() {
        const GameManager* gm = GameManager::Instance.Get();
        const int32_t money = gm ? gm->money : 0;
        for (const Engine::Ref<UpgradeBase>& ref : upgrades) {
            UpgradeBase* u = ref.Get();
            if (!u) continue;
            if (UI::UpgradeButton* b = u->upgradeButton.Get())
                b->SetInteractibility(!u->Maxed() && money >= u->NextLevelCost());
        }
    }
    // Shows every upgrade's next level and price (or its maxed label).
    void UpdateButtonsUI();
    // Makes a click on each upgrade's button try to buy that upgrade.
    void ConnectButtonsToUpgrades();

    static void Check(const UpgradesManager& m, Engine::ValidationReport& r);

private:
    int m_saleListener = 0;  // on GameManager::onMoneyChanged; 0: none
    static void RefreshButton(UpgradeBase& upgrade);
    // Printers must have a wing for every patterns count the patterns upgrade can reach.
    void CheckPrinterWings();
    // The store layout must have a level for every level the store-size upgrade can reach.
    void CheckStoreLevels();

    std::vector<std::pair<Engine::Ref<Engine::Button>, int>>
        m_clickListeners;  // button, listener id
};

}  // namespace Orvane::UpgradeSystem
