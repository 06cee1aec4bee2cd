#pragma once
// A UI image: a sprite (or a plain rectangle when there is none) tinted by a colour, filling its
// RectTransform's rectangle. Sliced sprites keep their borders' size. The component's enabled
// flag shows and hides it without touching the object or its children.

#include <memory>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/ui/Sprite.h"

namespace Engine {

class RectTransform;
class Button;

class Image final : public Component {
    ENGINE_TYPE(Image)
public:
    std::shared_ptr<Sprite> sprite;  // null: a plain rectangle
    Color color;
    // Takes pointer presses while shown (object active, component enabled, not fully
    // transparent): the press reaches neither the buttons under it nor the world, so a panel or a
    // screen-covering fade keeps presses from what lies beneath. Buttons take presses whatever
    // this says.
    bool raycastTarget = false;

    void SetColor(Color c) { color = c; }
    // The colour drawn: `color` times the tint of the button that targets this image.
    Color DrawColor() const;
    // A raycast target that is shown, so presses on it stop here.
    bool TakesPresses() const {
        return raycastTarget && IsActiveAndEnabled() && DrawColor().a > 0.0f;
    }

    void Awake() override;
    void OnDestroy() override;

private:
    friend class Button;
    friend class UiSystem;
    Ref<RectTransform> m_rect;
    Ref<Button> m_tintedBy;
};

}  // namespace Engine
