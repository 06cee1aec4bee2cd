#pragma once
// The button of one upgrade: clicked to buy, it shows the next level and its price, or only its
// maxed label once nothing is left to buy.

#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace Orvane::UpgradeSystem::UI {

class UpgradeButton : public Engine::Component {
    ENGINE_TYPE(UpgradeButton)
public:
    static constexpr std::string_view LEVEL_PREFIX = "LVL ";

    Engine::Ref<Engine::Button> button;  // clicked to buy
    Engine::Ref<Engine::Text> level;     // the next level, counted from 1
    Engine::Ref<Engine::Text> cost;      // the price of the next level, coins
    Engine::Ref<Engine::Text> maxed;     // shown instead of level and cost once maxed

    // newLevel: the current level (0 = nothing bought yet); newCost: the price of the next one.
    void UpdateUI(int32_t newLevel, int32_t newCost, bool isMaxed);
    // Kept inline: the game state refreshes the flags after every sale without linking this area.
    void SetInteractibility(bool interactable) {
        if (Engine::Button* b = button.Get()) b->SetInteractable(interactable);
    }
};

}  // namespace Orvane::UpgradeSystem::UI
