/*
 * Keeps no chosen flag of its own: the mark object's active state is the state, written by
 * SetChosen and read by Chosen.
 */
#include "game/print/ButtonUI.h"

#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"

namespace Orvane::PrintSystem::Patterns {

ENGINE_REGISTER(ButtonUI) {
    t.Field("button", &ButtonUI::button).Required();
    t.Field("image", &ButtonUI::image).Required();
    t.Field("chosenMark", &ButtonUI::chosenMark);
    t.Property("Chosen", &ButtonUI::Chosen);
}

void ButtonUI::SetChosen(bool chosen) {
    // Without a mark this does nothing, and Chosen stays false. A mark already in the wanted state
    // is left alone.
    if (Engine::GameObject* mark = chosenMark.Get(); mark && mark->ActiveSelf() != chosen)
        mark->SetActive(chosen);
}

bool ButtonUI::Chosen() const {
    const Engine::GameObject* mark = chosenMark.Get();
    return mark && mark->ActiveSelf();
}

}  // namespace Orvane::PrintSystem::Patterns
