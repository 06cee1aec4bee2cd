/*
 * Registers the layout fields with their ranges and exposes the screen rectangle as a property;
 * Awake requests the UiSystem service from the world.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/ui/UiSystem.h"

namespace Engine {

ENGINE_REGISTER(RectTransform) {
    t.Field("anchorMin", &RectTransform::anchorMin).Range(0, 1);
    t.Field("anchorMax", &RectTransform::anchorMax).Range(0, 1);
    // Wider than the anchors' range, so the pivot can lie outside the element's own rectangle.
    t.Field("pivot", &RectTransform::pivot).Range(-1, 2);
    t.Field("anchoredPosition", &RectTransform::anchoredPosition).Range(-100000, 100000);
    t.Field("sizeDelta", &RectTransform::sizeDelta).Range(-100000, 100000);
    t.Field("ignoreLayout", &RectTransform::ignoreLayout);
    t.Property("ScreenRect", &RectTransform::ScreenRectValue);
}

void RectTransform::Awake() {
    GetWorld().GetService<UiSystem>();
}

}  // namespace Engine
