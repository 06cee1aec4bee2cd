/*
 * Works out the colour an image is drawn in and links it to the RectTransform on its object. Awake
 * stores the image there and OnDestroy withdraws it; DrawColor multiplies in the tint of the
 * button in m_tintedBy, but only while that button is active and enabled.
 */
#include "engine/ui/Image.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace Engine {

ENGINE_REGISTER(Image) {
    t.Field("sprite", &Image::sprite);
    t.Field("color", &Image::color);
    t.Field("raycastTarget", &Image::raycastTarget);
}

Color Image::DrawColor() const {
    Color c = color;
    if (const Button* b = m_tintedBy.Get(); b && b->IsActiveAndEnabled()) {
        const Color t = b->CurrentTint();
        c = {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
    }
    return c;
}

void Image::Awake() {
    GetWorld().GetService<UiSystem>();
    RectTransform* rt = GetComponent<RectTransform>();
    m_rect = rt;
    if (rt)
        rt->m_image = this;
    else
        Log::Warning("Image on \"" + GetGameObject().Path() +
                     "\" has no RectTransform, so it is not drawn; add one to the object");
}

void Image::OnDestroy() {
    // Another image may have taken the place since, and its link must stay.
    if (RectTransform* rt = m_rect.Get(); rt && rt->m_image == this) rt->m_image = nullptr;
}

}  // namespace Engine
