#pragma once
// A UI button: a press and a release on it (the topmost element that takes presses under the
// pointer) invoke onClick while it is interactable. It tints its target image: normal, pressed
// while held over it, disabled while not interactable. A click sound, if set, plays first.

#include <memory>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"

namespace Engine {

class Image;
class RectTransform;
class Sound;

class Button final : public Component {
    ENGINE_TYPE(Button)
public:
    bool interactable = true;
    EventList onClick;
    Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    Ref<Image> targetGraphic;           // null: the image on the same object
    std::shared_ptr<Sound> clickSound;  // played on every click (optional)

    void SetInteractable(bool value) { interactable = value; }
    // What a click does: the click sound, then onClick.
    void Click();
    // Held down on this button with the pointer still over it.
    bool IsPressed() const { return m_pressed && m_pointerOver; }
    Color CurrentTint() const;

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class UiSystem;
    Ref<RectTransform> m_rect;
    bool m_pressed = false;
    bool m_pointerOver = false;
};

}  // namespace Engine
