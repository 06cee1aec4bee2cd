#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/ui/UiSystem.h"

namespace Engine {

ENGINE_REGISTER(RectTransform) {
    t.Field("anchorMin", &RectTransform::anchorMin);
    t.Field("anchorMax", &RectTransform::anchorMax);
    t.Field("pivot", &RectTransform::pivot);
    t.Field("anchoredPosition", &RectTransform::anchoredPosition);
    t.Field("sizeDelta", &RectTransform::sizeDelta);
    t.Field("ignoreLayout", &RectTransform::ignoreLayout);
    t.Property("ScreenRect", &RectTransform::ScreenRectValue);
}

void RectTransform::Awake() {
    GetWorld().GetService<UiSystem>();
}

}  // namespace Engine
