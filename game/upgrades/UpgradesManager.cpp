/*
 * Runs the upgrade shop: it trims levels the scene cannot show, applies the starting levels, and
 * turns button clicks into purchases. Start does this in a fixed order, ending with the labels and
 * clickability. A click reaches TryUpgrade, which takes the money, raises the level, applies its
 * effect and refreshes the buttons; a change of money reported by GameManager refreshes
 * clickability alone. The listener ids kept here let OnDestroy and a repeated connection remove
 * what was added.
 */
#include "game/upgrades/UpgradesManager.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Codecs.h"
#include "game/store/StoreSizeManager.h"
#include "game/store/printers/PrintersManager.h"
#include "game/ui/MoneyUI.h"
#include "game/upgrades/UpgradePatterns.h"
#include "game/upgrades/UpgradeStoreSize.h"

namespace Orvane::UpgradeSystem {

ENGINE_REGISTER(UpgradesManager) {
    t.Field("upgrades", &UpgradesManager::upgrades).MaxLength(64);
    t.Field("onUpgradeBought", &UpgradesManager::onUpgradeBought);
    t.Method("UpdateButtonsInteractibility", &UpgradesManager::UpdateButtonsInteractibility);
    t.Method("UpdateButtonsUI", &UpgradesManager::UpdateButtonsUI);
    t.Method("ConnectButtonsToUpgrades", &UpgradesManager::ConnectButtonsToUpgrades);
    t.Validate(&UpgradesManager::Check);
}

// Walks the list once to count the entries of each upgrade, then reports the repeated ones. An
// upgrade at indexes 1, 3 and 5 gives one error at upgrades/3, naming index 1 and 3 entries in
// all.
void UpgradesManager::Check(const UpgradesManager& m, Engine::ValidationReport& r) {
    // Listed twice, one click would buy twice. Reported once per upgrade, at its second entry.
    struct Seen {
        size_t first = 0, second = 0, times = 0;
    };
    std::map<const UpgradeBase*, Seen> seen;
    std::vector<const UpgradeBase*> repeated;  // in the order of their second entries
    for (size_t i = 0; i < m.upgrades.size(); ++i) {
        const UpgradeBase* u = m.upgrades[i].Get();
        if (!u) {
            r.Error("upgrades/" + std::to_string(i), "empty entry in the upgrades list");
            continue;
        }
        // A first lookup creates a zeroed record, so times == 0 marks an upgrade not met before.
        Seen& s = seen[u];
        if (s.times == 0) s.first = i;
        // True at the second entry alone, which keeps an upgrade listed three or more times from
        // entering repeated again.
        if (s.times == 1) {
            s.second = i;
            repeated.push_back(u);
        }
        ++s.times;
    }
    for (const UpgradeBase* u : repeated) {
        const Seen& s = seen[u];
        r.Error("upgrades/" + std::to_string(s.second),
                "this upgrade is already listed at index " + std::to_string(s.first) +
                    (s.times > 2 ? " (" + std::to_string(s.times) + " entries in all)" : ""));
    }
}

// The two checks come first because they may lower maxLevel, which the labels and the clickability
// read afterwards. The effects are applied before any button is connected, so a purchase builds on
// levels already in force.
void UpgradesManager::Start() {
    CheckPrinterWings();
    CheckStoreLevels();
    // The levels set in the scene take effect; store size 0 leaves the layout as it is.
    for (const Engine::Ref<UpgradeBase>& u : upgrades)
        if (u) u->OnUpgrade();
    ConnectButtonsToUpgrades();
    UpdateButtonsUI();
    UpdateButtonsInteractibility();
    // A sale may make an upgrade affordable.
    if (GameManager* gm = GameManager::Instance.Get()) {
        Engine::Ref<UpgradesManager> self(this);
        // The id is kept for OnDestroy. Without a GameManager it stays 0 and there is nothing to
        // remove.
        m_saleListener = gm->onMoneyChanged.AddListener([self] {
            if (self) self->UpdateButtonsInteractibility();
        });
    }
}

void UpgradesManager::OnDestroy() {
    if (GameManager* gm = GameManager::Instance.Get(); gm && m_saleListener)
        gm->onMoneyChanged.RemoveListener(m_saleListener);
}

// Compares each printer's wings with the highest patterns count and lowers maxLevel to what the
// poorest printer can show. The upgrade is found by its type, so its place in the list does not
// matter.
void UpgradesManager::CheckPrinterWings() {
    for (const Engine::Ref<UpgradeBase>& ref : upgrades) {
        auto* patterns = dynamic_cast<UpgradePatterns*>(ref.Get());
        if (!patterns) continue;
        auto* printers = StoreSystem::Printers::PrintersManager::Instance.Get();
        if (!printers) {
            Engine::Log::Error("UpgradesManager: " + patterns->GetGameObject().Path() +
                               " raises the patterns count, but the scene has no PrintersManager "
                               "to show the printers' wings");
            continue;
        }
        const int32_t needed = patterns->MaxPatternsCount();
        // Starts at the needed count, so it drops below it only when some printer is short of
        // wings.
        int32_t fewest = needed;
        for (const auto& printer : printers->printerControllers) {
            if (!printer) continue;
            const auto wings = static_cast<int32_t>(printer->wingAnimationDatas.size());
            if (wings >= needed) continue;
            Engine::Log::Error("UpgradesManager: printer " + printer->GetGameObject().Path() +
                               " has " + std::to_string(wings) + " wings, but " +
                               patterns->GetGameObject().Path() + " reaches " +
                               std::to_string(needed) + " patterns (maxLevel " +
                               std::to_string(patterns->maxLevel) + " + 1)");
            fewest = std::min(fewest, wings);
        }
        // Level L shows L + 1 patterns, so the last level is one less than the wings: with
        // maxLevel 6 and a printer of 5 wings, 7 are needed and maxLevel becomes 4. It is not cut
        // below the current level, because Maxed() tests for equality and would stay false with
        // level above maxLevel.
        if (fewest < needed) {
            // Safe fallback: no purchase may ask a printer for a wing it does not have.
            patterns->maxLevel = std::max(patterns->level, fewest - 1);
            Engine::Log::Error("UpgradesManager: the patterns upgrade now stops at level " +
                               std::to_string(patterns->maxLevel));
        }
    }
}

void UpgradesManager::CheckStoreLevels() {
    auto* store = StoreSystem::StoreSizeManager::Instance.Get();
    for (const Engine::Ref<UpgradeBase>& ref : upgrades) {
        auto* size = dynamic_cast<UpgradeStoreSize*>(ref.Get());
        if (!size || !store) continue;
        // The layout names level L by its stand-in object at index L.
        const auto levels =
            static_cast<int32_t>(store->fullyReplaceableObjectsPerStoreSizeLevel.size());
        // Levels 0..maxLevel need maxLevel + 1 entries. With 4 entries and maxLevel 6 the layouts
        // end at level 3, so maxLevel becomes 3, or the current level if that is higher.
        if (levels > size->maxLevel) continue;
        Engine::Log::Error("UpgradesManager: " + size->GetGameObject().Path() + " reaches level " +
                           std::to_string(size->maxLevel) + ", but " +
                           store->GetGameObject().Path() + " lays out levels 0.." +
                           std::to_string(levels - 1) + " only");
        // Safe fallback: no purchase pays for a layout that does not exist.
        size->maxLevel = std::max(size->level, levels - 1);
        Engine::Log::Error("UpgradesManager: the store-size upgrade now stops at level " +
                           std::to_string(size->maxLevel));
    }
}

void UpgradesManager::ConnectButtonsToUpgrades() {
    // Connecting again replaces the earlier handlers, so one click never buys twice.
    for (auto& [button, id] : m_clickListeners)
        if (button) button->onClick.RemoveListener(id);
    m_clickListeners.clear();
    Engine::Ref<UpgradesManager> self(this);
    for (const Engine::Ref<UpgradeBase>& ref : upgrades) {
        UpgradeBase* u = ref.Get();
        // An upgrade without a button is left out here but still has its level applied in Start.
        if (!u || !u->upgradeButton || !u->upgradeButton->button) continue;
        Engine::Ref<Engine::Button> button = u->upgradeButton->button;
        Engine::Ref<UpgradeBase> target = ref;
        // The handler holds references and tests both at click time, rather than keeping raw
        // pointers to the manager and the upgrade.
        int id = button->onClick.AddListener([self, target] {
            if (self && target) self->TryUpgrade(*target);
        });
        m_clickListeners.emplace_back(button, id);
    }
}

// The price is read before the level rises, since NextLevelCost works from the current level, and
// OnUpgrade runs after it, since it applies the current level. With a step of 34, level 2 and 150
// coins, the price is 102: 48 coins are left, the level becomes 3 and the next price is 136.
void UpgradesManager::TryUpgrade(UpgradeBase& upgrade) {
    if (upgrade.level >= upgrade.maxLevel) return;
    GameManager* gm = GameManager::Instance.Get();
    if (!gm) return;
    // Worked out in 64 bits: a purchase never takes money below 0, whatever the price.
    const int64_t price = upgrade.NextLevelCost();
    const int64_t left = static_cast<int64_t>(gm->money) - price;
    if (price < 0 || left < 0) return;
    // The cast loses nothing: left is at least 0 and no more than the money held before.
    gm->money = static_cast<int32_t>(left);
    if (::Orvane::UI::MoneyUI* label = ::Orvane::UI::MoneyUI::Instance.Get()) {
        label->UpdateValue();
        label->DoScale();
    }
    ++upgrade.level;
    upgrade.OnUpgrade();
    RefreshButton(upgrade);
    // Less money can put other upgrades out of reach, so the whole list is refreshed and not just
    // this button.
    UpdateButtonsInteractibility();
    // Invoked last, so listeners find the money, level and buttons already up to date.
    onUpgradeBought.Invoke();
}

void UpgradesManager::UpdateButtonsUI() {
    for (const Engine::Ref<UpgradeBase>& u : upgrades)
        if (u) RefreshButton(*u);
}

void UpgradesManager::RefreshButton(UpgradeBase& upgrade) {
    // The price is worked out for a maxed upgrade as well, so NextLevelCost must cope with level
    // equal to maxLevel.
    if (UI::UpgradeButton* b = upgrade.upgradeButton.Get())
        b->UpdateUI(upgrade.level, upgrade.NextLevelCost(), upgrade.level == upgrade.maxLevel);
}

}  // namespace Orvane::UpgradeSystem
