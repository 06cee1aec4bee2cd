#include "game/core/GameManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/Codecs.h"
#include "game/core/PrintingHost.h"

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
    return static_cast<int32_t>(
        std::clamp(amount, 0.0, double(std::numeric_limits<int32_t>::max())));
}

void GameManager::EarnSale(float value) {
    m_lastSale = SaleAmount(Engine::Random::Range(moneyGainRange.x, moneyGainRange.y), value);
    AddMoney(m_lastSale);
}

void GameManager::ItemSold() {
    SellItem(1.0f);
}

void GameManager::SellItem(float value) {
    SellItem(value, nullptr);
}

void GameManager::SellItem(float value, std::shared_ptr<const PrintSystem::PrintDesign> design) {
    m_lastSoldDesign = std::move(design);
    EarnSale(value);
    // The money label, and the upgrade buttons a sale may have made affordable; the label's
    // punch follows with onItemSold.
    onMoneyChanged.Invoke();
    onItemSold.Invoke();
}

void GameManager::EarnReward(int32_t amount) {
    if (amount <= 0) return;
    AddMoney(amount);
    onMoneyChanged.Invoke();
}

int32_t GameManager::SpendOnFloor(int32_t amount) {
    const int32_t taken = std::max<int32_t>(0, std::min(amount, money));
    if (taken == 0) return 0;
    money -= taken;
    onMoneyChanged.Invoke();
    return taken;
}

void GameManager::GetMoney() {
    EarnSale(1.0f);
}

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
    if (const PrintingHost* host = PrintingHost::Current(); host && !host->HasChosenPrinter())
        return;
    moveToPrintingTransition.StartTransition();
}

void GameManager::GoToIdle() {
    SwitchScope scope(m_switching, "GoToIdle");
    if (!scope.Owner()) return;
    // The design goes to the printer recorded when the player chose it; without one (a printing
    // visit not started from a printer's zone) the game still goes back to the idle mode.
    if (PrintingHost* host = PrintingHost::Current()) host->HandOverDesign();
    moveToIdleTransition.StartTransition();
}

}  // namespace Orvane
