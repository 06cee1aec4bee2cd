#pragma once
// A merchandise object the player can tap in the printing mode's first stage. It sits on the
// same object as the collider the tap ray hits.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/render/Renderer.h"

namespace Orvane::PrintSystem::Selections {

class SelectableMerch : public Engine::Component {
    ENGINE_TYPE(SelectableMerch)
public:
    int32_t index = 0;  // position of this object's preset in the selection manager's list
    // Its own material instance carries "_ActiveFresnel" (1: highlighted), so objects that
    // share a material still highlight one by one.
    Engine::Ref<Engine::Renderer> merchRenderer;
    // While set, the merchandise can be chosen only once this object is active in the
    // hierarchy (the store part that brings it); empty: always.
    Engine::Ref<Engine::GameObject> unlockedBy;
    // Shown while the merchandise is locked (says what brings it).
    Engine::Ref<Engine::GameObject> lockedSign;
    // Optional: shown while this merchandise is the one chosen (with the rim light).
    Engine::Ref<Engine::GameObject> chosenMark;

    bool Unlocked() const;
    // Shows or hides the locked sign, and hides the chosen mark; each time the studio opens.
    void OnEnable() override;

    void GetSelected();
    void GetDeselected();
};

}  // namespace Orvane::PrintSystem::Selections
