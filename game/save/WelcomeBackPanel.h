#pragma once
// The "welcome back" panel: what the shop earned while the game was closed, with a button that
// collects it.

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/ui/Text.h"
#include "game/save/OfflineEarnings.h"

namespace Orvane::Save {

class WelcomeBackPanel : public Engine::Component {
    ENGINE_TYPE(WelcomeBackPanel)
public:
    Engine::Ref<Engine::GameObject> panel;   // shown while earnings wait
    Engine::Ref<Engine::Text> amountLabel;   // "+123"
    Engine::Ref<Engine::Text> awayLabel;     // how long the shop ran alone
    Engine::Ref<Engine::Text> helpersLabel;  // what the hired helpers did (optional)

    void Show(const OfflineEarnings& earnings);
    void Hide();
    // The collect button: the money goes to the player.
    void Collect();

    // "2 h 5 min", "2 h", "7 min".
    static std::string Duration(int64_t seconds);
};

}  // namespace Orvane::Save
