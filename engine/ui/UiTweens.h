#pragma once
// Tweens of UI properties, built on the tween library's generic tweens: the anchored position of
// a rectangle and the colour of an image. Header-only, so only programs that use them need the
// tween module.

#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Engine::UiTweens {

// Moves a rectangle's anchored position (reference-canvas units) to `to` over `seconds`.
inline Tween AnchorMove(RectTransform& rect, glm::vec2 to, float seconds) {
    return Tweening::To<glm::vec2>(
        [](void* c) { return static_cast<RectTransform*>(c)->anchoredPosition; },
        [](void* c, glm::vec2 v) { static_cast<RectTransform*>(c)->anchoredPosition = v; }, &rect,
        to, seconds, &rect);
}

// Fades an image's colour to `to` over `seconds`.
inline Tween ColorTo(Image& image, Color to, float seconds) {
    return Tweening::To<Color>([](void* c) { return static_cast<Image*>(c)->color; },
                               [](void* c, Color v) { static_cast<Image*>(c)->color = v; }, &image,
                               to, seconds, &image);
}

// Fades a text's colour to `to` over `seconds`.
inline Tween TextColorTo(Text& text, Color to, float seconds) {
    return Tweening::To<Color>([](void* c) { return static_cast<Text*>(c)->color; },
                               [](void* c, Color v) { static_cast<Text*>(c)->color = v; }, &text,
                               to, seconds, &text);
}

}  // namespace Engine::UiTweens
