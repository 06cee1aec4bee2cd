#include "game/core/GameManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/Codecs.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/print/PatternSelectionManager.h"
#include "game/store/printers/PrintersManager.h"
#include "game/ui/MoneyUI.h"
#include "game/upgrades/UpgradesManager.h"
#include "game/zones/ActivatePrinterZone.h"

namespace Orvane {

ENGINE_REGISTER(GameManager) {
    t.Field("money", &GameManager::money).Range(0, std::numeric_limits<int32_t>::max());
    t.Field("patternsCount", &GameManager::patternsCount).Range(0, 1000);
    t.Field("moneyGainRange", &GameManager::moneyGainRange).Range(0, 1000000);
    t.Field("moveToIdleTransition", &GameManager::moveToIdleTransition);
    t.Field("moveToPrintingTransition", &GameManager::moveToPrintingTransition);
    t.Field("onItemSold", &GameManager::onItemSold);
    t.Method("ItemSold", &GameManager::ItemSold);
    t.Method("GetMoney", &GameManager::GetMoney);
    t.Method("GoToPrinting", &GameManager::GoToPrinting);
    t.Method("GoToIdle", &GameManager::GoToIdle);
    t.DumpOnly("m_lastSale", &GameManager::m_lastSale);
}

void GameManager::AddMoney(int64_t amount) {
    int64_t sum = static_cast<int64_t>(money) + amount;
    if (sum > std::numeric_limits<int32_t>::max()) sum = std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) sum = std::numeric_limits<int32_t>::min();
    money = static_cast<int32_t>(sum);
}

int32_t GameManager::SaleAmount(int32_t draw, float value) {
    if (value == 1.0f) return draw;
    const double amount = std::round(static_cast<double>(draw) * static_cast<double>(value));
    return static_cast<int32_t>(std::clamp(amount, 0.0, double(std::numeric_limits<int32_t>::max())));
}

void GameManager::EarnSale(float value) {
    m_lastSale = SaleAmount(Engine::Random::Range(moneyGainRange.x, moneyGainRange.y), value);
    AddMoney(m_lastSale);
}

void GameManager::ItemSold() { SellItem(1.0f); }

void GameManager::SellItem(float value) { SellItem(value, nullptr); }

void GameManager::SellItem(float value, std::shared_ptr<const PrintSystem::PrintDesign> design) {
    m_lastSoldDesign = std::move(design);
    EarnSale(value);
    if (UI::MoneyUI* label = UI::MoneyUI::Instance.Get()) {
        label->UpdateValue();
        label->DoScale();
    }
    // After the money label: a sale may have made an upgrade affordable.
    if (auto* upgrades = UpgradeSystem::UpgradesManager::Instance.Get())
        upgrades->UpdateButtonsInteractibility();
    onItemSold.Invoke();
}

void GameManager::EarnReward(int32_t amount) {
    if (amount <= 0) return;
    AddMoney(amount);
    if (UI::MoneyUI* label = UI::MoneyUI::Instance.Get()) {
        label->UpdateValue();
        label->DoScale();
    }
    if (auto* upgrades = UpgradeSystem::UpgradesManager::Instance.Get())
        upgrades->UpdateButtonsInteractibility();
}

int32_t GameManager::SpendOnFloor(int32_t amount) {
    const int32_t taken = std::max<int32_t>(0, std::min(amount, money));
    if (taken == 0) return 0;
    money -= taken;
    if (UI::MoneyUI* label = UI::MoneyUI::Instance.Get()) label->UpdateValue();
    if (auto* upgrades = UpgradeSystem::UpgradesManager::Instance.Get())
        upgrades->UpdateButtonsInteractibility();
    return taken;
}

void GameManager::GetMoney() { EarnSale(1.0f); }

namespace {

// Marks a mode switch as running for its scope; false when one already runs, which means the
// switch was asked for again from inside its own wiring (the fade's start events, a tween they
// play). Such a call is reported and refused: a second fade inside the first would recurse.
class SwitchScope {
public:
    SwitchScope(bool& flag, const char* name) : m_flag(flag) {
        if (!flag) {
            flag = m_owner = true;
            return;
        }
        const std::string chain = Engine::EventList::ActiveCalls();
        Engine::Log::Error(std::string("GameManager.") + name +
                           " was called while a mode switch is starting" +
                           (chain.empty() ? std::string() : " (through " + chain + ")") +
                           "; the call is skipped (the fade's own events must not switch modes)");
    }
    ~SwitchScope() {
        if (m_owner) m_flag = false;
    }
    SwitchScope(const SwitchScope&) = delete;
    SwitchScope& operator=(const SwitchScope&) = delete;
    bool Owner() const { return m_owner; }

private:
    bool& m_flag;
    bool m_owner = false;
};

}  // namespace

void GameManager::GoToPrinting() {
    SwitchScope scope(m_switching, "GoToPrinting");
    if (!scope.Owner()) return;
    // A visit designs for the printer chosen in its zone. Once the zone is left the choice is
    // cleared while the panel is still sliding away; a press then would start a visit whose
    // design no printer receives. Scenes without a printers registry open the studio as asked.
    using StoreSystem::Printers::PrintersManager;
    if (const PrintersManager* printers = PrintersManager::Instance.Get(); printers && !printers->currentPrinter)
        return;
    moveToPrintingTransition.StartTransition();
}

void GameManager::GoToIdle() {
    SwitchScope scope(m_switching, "GoToIdle");
    if (!scope.Owner()) return;
    // The design goes to the printer recorded when the player chose it; without one (a printing
    // visit not started from a printer's zone) the game still goes back to the idle mode.
    using StoreSystem::Printers::PrintersManager;
    if (PrintersManager* printers = PrintersManager::Instance.Get()) {
        if (auto* printer = printers->currentPrinter.Get()) {
            auto* merch = PrintSystem::Selections::MerchandiseSelectionManager::Instance.Get();
            auto* patterns = PrintSystem::Patterns::PatternSelectionManager::Instance.Get();
            printer->ActivatePrinter(merch ? merch->SelectedMerchandisePreset() : nullptr,
                                     patterns ? patterns->ShirtMaterial() : nullptr);
            if (patterns) {
                printer->SetDesign(patterns->VisitDesign());
                printer->SetDesignSource(patterns->DesignShirt());
            }
        }
        printers->currentPrinter.Reset();
        if (auto* zone = printers->currentPrinterZone.Get(); zone && !zone->keepAfterDesign)
            GetWorld().Destroy(zone->GetGameObject());
        printers->currentPrinterZone.Reset();
    }
    moveToIdleTransition.StartTransition();
}

}  // namespace Orvane
