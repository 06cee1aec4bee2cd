/*
 * Registers the component for scene data and implements its lock test and highlight. Selecting and
 * deselecting mirror each other, changing the material flag and the chosen mark together, so an
 * effect added to one has to be undone in the other. References are tested before use, and an
 * unset one drops just its own part.
 */
#include "game/print/SelectableMerch.h"

#include "engine/data/Codecs.h"

namespace Orvane::PrintSystem::Selections {

ENGINE_REGISTER(SelectableMerch) {
    t.Field("index", &SelectableMerch::index).Range(0, 1000);
    t.Field("merchRenderer", &SelectableMerch::merchRenderer).Required();
    t.Field("unlockedBy", &SelectableMerch::unlockedBy);
    t.Field("lockedSign", &SelectableMerch::lockedSign);
    t.Field("chosenMark", &SelectableMerch::chosenMark);
    t.Property("Unlocked", &SelectableMerch::Unlocked);
    t.Method("GetSelected", &SelectableMerch::GetSelected);
    t.Method("GetDeselected", &SelectableMerch::GetDeselected);
}

bool SelectableMerch::Unlocked() const {
    const Engine::GameObject* by = unlockedBy.Get();
    return !by || by->ActiveInHierarchy();
}

void SelectableMerch::OnEnable() {
    // The sign follows the lock state at this moment, while Unlocked looks afresh at each call.
    if (Engine::GameObject* sign = lockedSign.Get()) sign->SetActive(!Unlocked());
    if (Engine::GameObject* mark = chosenMark.Get()) mark->SetActive(false);
}

void SelectableMerch::GetSelected() {
    if (Engine::Renderer* r = merchRenderer.Get()) r->GetMaterial().SetInt("_ActiveFresnel", 1);
    if (Engine::GameObject* mark = chosenMark.Get()) mark->SetActive(true);
}

void SelectableMerch::GetDeselected() {
    if (Engine::Renderer* r = merchRenderer.Get()) r->GetMaterial().SetInt("_ActiveFresnel", 0);
    if (Engine::GameObject* mark = chosenMark.Get()) mark->SetActive(false);
}

}  // namespace Orvane::PrintSystem::Selections
