/*
 * Sets the main texture scale from the object's local scale, once on Awake and again whenever
 * SetTiling is called.
 */
#include "game/ui/TextureTilingController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Codecs.h"
#include "engine/render/Renderer.h"

namespace Orvane {

ENGINE_REGISTER(TextureTilingController) {
    t.Field("ratio", &TextureTilingController::ratio);
    t.DumpOnly("m_renderer", &TextureTilingController::m_renderer);
    t.Method("SetTiling", &TextureTilingController::SetTiling);
    t.Validate(&TextureTilingController::Check);
}

void TextureTilingController::Check(const TextureTilingController& c, Engine::ValidationReport& r) {
    if (!c.GetGameObject().GetComponent<Engine::Renderer>())
        r.Error("ratio", "its object needs a renderer whose texture it tiles");
}

void TextureTilingController::Awake() {
    SetTiling();
}

void TextureTilingController::SetTiling() {
    // Looked up on every call, so SetTiling does not depend on Awake having run.
    m_renderer = GetComponent<Engine::Renderer>();
    Engine::Renderer* renderer = m_renderer.Get();
    if (!renderer) {
        Engine::Log::Error("TextureTilingController on \"" + GetGameObject().Path() +
                           "\": the object has no renderer whose texture could be tiled");
        return;
    }
    const glm::vec3 scale = GetTransform().LocalScale();
    // Local y is ignored, as the surface extends along x and z. Scale (4, 1, 6) with ratio (0.5,
    // 0.5) gives (2, 3). The result replaces the old tiling instead of multiplying it, so repeated
    // calls do not build up.
    renderer->GetMaterial().SetMainTextureScale({scale.x * ratio.x, scale.z * ratio.y});
}

}  // namespace Orvane
