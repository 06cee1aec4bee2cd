/*
 * Swaps the system cursor for a pair of hand images that follow the pointer. Start resolves the
 * toggle key and measures the open hand once; LateUpdate then reads the input, flips the display
 * state on the key, and places and switches the two images. Both share one offset, taken from the
 * open hand.
 */
#include "game/ui/HandCursor.h"

#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace Orvane {

ENGINE_REGISTER(HandCursor) {
    t.Field("ToggleVisibleKey", &HandCursor::ToggleVisibleKey);
    t.Field("Pointer", &HandCursor::Pointer).Required();
    t.Field("PointerPressed", &HandCursor::PointerPressed).Required();
    t.DumpOnly("_isPressed", &HandCursor::_isPressed);
    t.DumpOnly("_isDisplayed", &HandCursor::_isDisplayed);
    t.DumpOnly("_cursorOffset", &HandCursor::_cursorOffset);
    t.Validate(&HandCursor::Check);
}

void HandCursor::Check(const HandCursor& c, Engine::ValidationReport& r) {
    if (Engine::KeyFromName(c.ToggleVisibleKey) == Engine::Key::Unknown)
        r.Error("ToggleVisibleKey",
                "\"" + c.ToggleVisibleKey +
                    "\" names no key; use a letter, a digit or a key name such as \"Space\"");
}

void HandCursor::Start() {
    // The name is resolved only here, so changing ToggleVisibleKey after Start has no effect.
    m_key = Engine::KeyFromName(ToggleVisibleKey);
    Engine::GameObject* pointer = Pointer.Get();
    if (!pointer) return;
    if (auto* rect = pointer->GetComponent<Engine::RectTransform>()) {
        auto& ui = GetWorld().GetService<Engine::UiSystem>();
        // The size is read just below, so a rect that has no layout yet is laid out first.
        if (!rect->LaidOut()) ui.Layout(Engine::Input::Get().ScreenSize());
        // World positions of overlay elements are screen pixels, so the offset is too: a
        // centre-pivoted hand then has its top-left corner at the pointer's tip.
        const glm::vec2 size = rect->ScreenRect().Size();
        // Half the width right and half the height down, with y up: a 100 x 80 hand gives (50,
        // -40).
        _cursorOffset = {size.x * 0.5f, -size.y * 0.5f, 0.0f};
    }
    pointer->SetActive(false);
}

void HandCursor::LateUpdate() {
    Engine::Input& input = Engine::Input::Get();
    if (input.KeyDown(m_key)) {
        _isDisplayed = !_isDisplayed;
        input.SetCursorVisible(!input.CursorVisible());
    }
    Engine::GameObject* open = Pointer.Get();
    Engine::GameObject* pressed = PointerPressed.Get();
    if (!_isDisplayed) {
        if (open) open->SetActive(false);
        if (pressed) pressed->SetActive(false);
        return;
    }
    const glm::vec3 at =
        GetWorld().GetService<Engine::UiSystem>().ScreenToUiWorld(input.PointerPosition()) +
        _cursorOffset;
    // Both images are moved, the inactive one too, so a press swaps them in place without a jump.
    if (open) open->GetTransform().SetPosition(at);
    if (pressed) pressed->GetTransform().SetPosition(at);
    _isPressed = input.PointerHeld();
    if (open) open->SetActive(!_isPressed);
    if (pressed) pressed->SetActive(_isPressed);
}

}  // namespace Orvane
