#pragma once
// The game's global state: money, patterns per printing run, what a sale earns, and the two
// switches between the idle and the printing mode.

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/EventList.h"
#include "engine/data/TypeDecl.h"
#include "game/core/GloballyAccessibleBase.h"
#include "game/transitions/TransitionAnimation.h"

namespace Orvane::PrintSystem {
struct PrintDesign;
}

namespace Orvane {

class GameManager : public GloballyAccessibleBase<GameManager> {
    ENGINE_TYPE(GameManager)
public:
    // After every sale has been counted (sound, vibration).
    Engine::EventList onItemSold;
    // After a sale or a payment on the floor has changed the money (before onItemSold for a
    // sale): listeners added by code (the money label, the upgrade buttons). Not scene data.
    Engine::EventList onMoneyChanged;
    int32_t money = 0;
    int32_t patternsCount = 1;
    glm::ivec2 moneyGainRange{0, 0};  // x inclusive, y exclusive (x when equal)
    Transitions::FadeScreenTransitionAnimation moveToIdleTransition;
    Transitions::FadeScreenTransitionAnimation moveToPrintingTransition;

    // Earns one sale's money and refreshes the money label and the upgrade buttons (through
    // onMoneyChanged).
    void ItemSold();
    // ItemSold for a shirt worth `value` times the draw (rounded to whole coins); 1 is ItemSold.
    void SellItem(float value);
    // SellItem for a shirt of `design` (null: a shirt no printer designed).
    void SellItem(float value, std::shared_ptr<const PrintSystem::PrintDesign> design);
    // The design of the shirt the last sale sold; null when unknown. Read by onItemSold listeners.
    const PrintSystem::PrintDesign* LastSoldDesign() const { return m_lastSoldDesign.get(); }
    // Coins earned besides sales (an order's bonus, a gift, a milestone's reward): added, the money
    // label refreshed and punched, the upgrade buttons refreshed.
    void EarnReward(int32_t amount);
    // What the last sale earned, coins (0 before the first).
    int32_t LastSale() const { return m_lastSale; }
    // Earns one sale's money without any refresh.
    void GetMoney();
    // Starts the fade into the printing mode; ignored while the scene's printers registry has no
    // chosen printer (the player has left its zone).
    void GoToPrinting();
    // Hands the design to the chosen printer and starts the fade back to the idle mode.
    void GoToIdle();

    // Takes `amount` (at most the money there is) for something bought on the store floor, and
    // refreshes the money label and the upgrade buttons; returns what was taken.
    int32_t SpendOnFloor(int32_t amount);
    // A sale's coins: the draw times the shirt's value, rounded, held to 0..INT32_MAX.
    static int32_t SaleAmount(int32_t draw, float value);

    // Adds to money, stopping at the limits of a signed 32-bit count instead of wrapping.
    void AddMoney(int64_t amount);

private:
    void EarnSale(float value);
    int32_t m_lastSale = 0;
    std::shared_ptr<const PrintSystem::PrintDesign> m_lastSoldDesign;
    // True while GoToPrinting or GoToIdle runs: the fade's start wiring calling back into a mode
    // switch is refused instead of starting a second fade inside the first.
    bool m_switching = false;
};

}  // namespace Orvane
