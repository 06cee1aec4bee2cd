#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/ui/UiSystem.h"

namespace Engine {

ENGINE_REGISTER(Canvas) {
    // Text is rasterised at its size times the canvas scale: a small reference screen blows every
    // glyph up (at 1 x 1 a frame of the upgrades panel took half a second). Half the default at
    // least.
    t.Field("referenceResolution", &Canvas::referenceResolution).Range(540, 16384);
    t.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight).Range(0, 1);
    t.Field("sortOrder", &Canvas::sortOrder).Range(-32768, 32767);
    t.Field("fitReference", &Canvas::fitReference);
    t.Field("spanWidth", &Canvas::spanWidth);
    t.Property("ScaleFactor", &Canvas::ScaleFactor);
}

float Canvas::ScaleFor(glm::vec2 reference, float match, glm::ivec2 screen) {
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    // Blending the logarithms keeps the result between the two pure scales on any aspect.
    const float logWidth = std::log2(screen.x / reference.x);
    const float logHeight = std::log2(screen.y / reference.y);
    const float m = std::clamp(match, 0.0f, 1.0f);
    return std::exp2(logWidth + (logHeight - logWidth) * m);
}

float Canvas::ScaleOn(glm::ivec2 screen) const {
    if (!fitReference) return ScaleFor(referenceResolution, matchWidthOrHeight, screen);
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
        return 1.0f;
    return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
}

glm::vec4 Canvas::AreaOn(glm::ivec2 screen) const {
    const glm::vec2 s(screen);
    if (!fitReference || spanWidth) return {0.0f, 0.0f, s.x, s.y};
    const float width = std::min(s.x, referenceResolution.x * ScaleOn(screen));
    const float left = (s.x - width) * 0.5f;
    return {left, 0.0f, left + width, s.y};
}

void Canvas::Awake() {
    GetWorld().GetService<UiSystem>();
}
void Canvas::OnEnable() {
    GetWorld().GetService<UiSystem>().AddCanvas(*this);
}
void Canvas::OnDisable() {
    GetWorld().GetService<UiSystem>().RemoveCanvas(*this);
}

}  // namespace Engine
