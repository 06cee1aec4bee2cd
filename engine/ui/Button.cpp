/*
 * Plays a button's click, picks the tint for its current state and ties it to the objects it works
 * with. Awake stores back links to the button in its RectTransform and target image, and OnDestroy
 * clears those that still name it.
 */
#include "engine/ui/Button.h"

#include "engine/audio/AudioSystem.h"
#include "engine/audio/Sound.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace Engine {

ENGINE_REGISTER(Button) {
    t.Field("interactable", &Button::interactable);
    t.Field("onClick", &Button::onClick);
    t.Field("normalColor", &Button::normalColor);
    t.Field("pressedColor", &Button::pressedColor);
    t.Field("disabledColor", &Button::disabledColor);
    t.Field("targetGraphic", &Button::targetGraphic);
    t.Field("clickSound", &Button::clickSound);
    t.Property("IsPressed", &Button::IsPressed);
    t.Method("SetInteractable", &Button::SetInteractable);
}

void Button::Click() {
    // Requested before the handlers run, so a handler that changes clickSound affects only later
    // clicks.
    if (clickSound) GetWorld().GetService<AudioSystem>().Play(*clickSound);
    onClick.Invoke();
}

// Disabled outranks pressed: a button held down while interactable turns false shows
// disabledColor.
Color Button::CurrentTint() const {
    if (!interactable) return disabledColor;
    return IsPressed() ? pressedColor : normalColor;
}

void Button::Awake() {
    GetWorld().GetService<UiSystem>();
    RectTransform* rt = GetComponent<RectTransform>();
    m_rect = rt;
    if (rt)
        rt->m_button = this;
    else
        Log::Warning("Button on \"" + GetGameObject().Path() +
                     "\" has no RectTransform, so it cannot be pressed; add one to the object");
    // An image already assigned wins over the one on this object.
    if (!targetGraphic) targetGraphic = GetComponent<Image>();
    if (Image* image = targetGraphic.Get()) image->m_tintedBy = this;
}

// Drops a press in progress, so it does not survive into the next enable.
void Button::OnDisable() {
    m_pressed = false;
    m_pointerOver = false;
}

void Button::OnDestroy() {
    // Another button may have claimed the rect since Awake; its link must stay.
    if (RectTransform* rt = m_rect.Get(); rt && rt->m_button == this) rt->m_button = nullptr;
    if (Image* image = targetGraphic.Get(); image && image->m_tintedBy == this)
        image->m_tintedBy.Reset();
}

}  // namespace Engine
