/*
 * Registers the two world-space display components and keeps the UiSystem informed of which are
 * live. Enabling a component hands it by reference to the world's UiSystem, and disabling takes it
 * out again, so the two calls must stay paired.
 */
#include "engine/ui/WorldDisplay.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/ui/UiSystem.h"

namespace Engine {

ENGINE_REGISTER(SpriteRenderer) {
    t.Field("sprite", &SpriteRenderer::sprite);
    t.Field("color", &SpriteRenderer::color);
    t.Field("size", &SpriteRenderer::size).Range(0, 1000);
    // 0 to 1 spans the quad, so this range lets the pivot sit up to one full quad size outside it.
    t.Field("pivot", &SpriteRenderer::pivot).Range(-1, 2);
    t.Field("faceCamera", &SpriteRenderer::faceCamera);
}

ENGINE_REGISTER(WorldText) {
    t.Field("text", &WorldText::text);
    t.Field("fontSize", &WorldText::fontSize).Range(0.001, 100);
    t.Field("color", &WorldText::color);
    t.Field("alignment", &WorldText::alignment);
    t.Field("faceCamera", &WorldText::faceCamera);
    t.Method("SetText", &WorldText::SetText);
}

void SpriteRenderer::OnEnable() {
    GetWorld().GetService<UiSystem>().AddSprite(*this);
}
void SpriteRenderer::OnDisable() {
    GetWorld().GetService<UiSystem>().RemoveSprite(*this);
}
void WorldText::OnEnable() {
    GetWorld().GetService<UiSystem>().AddWorldText(*this);
}
void WorldText::OnDisable() {
    GetWorld().GetService<UiSystem>().RemoveWorldText(*this);
}

}  // namespace Engine
