#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/render/RenderSystem.h"

namespace Engine {

namespace {

// An upper estimate of the triangles a shape generates, from its segments and its parts: round
// shapes are at most a grid of segments by segments, the flat ones a few dozen.
double EstimatedTriangles(const MeshSpec& mesh) {
    const double s = std::max(mesh.segments, 1) + 1.0;
    double total = 2.0 * s * s + 48.0;
    for (const MeshSpec& part : mesh.parts) total += EstimatedTriangles(part);
    return total;
}

}  // namespace

ENGINE_REGISTER(Renderer) {
    t.Abstract();
    t.Field("material", &Renderer::material);
    t.Field("castShadows", &Renderer::castShadows);
    t.Field("receiveShadows", &Renderer::receiveShadows);
}

ENGINE_REGISTER(MeshRenderer) {
    t.Base<Renderer>();
    t.Field("mesh", &MeshRenderer::mesh);
    t.Cost(Budget::MeshTriangles, [](const MeshRenderer& r) { return EstimatedTriangles(r.mesh); });
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    material = std::move(m);
    m_ownsMaterial = false;
}

void Renderer::SetMaterial(std::shared_ptr<Material> m) {
    material = std::move(m);
    m_ownsMaterial = material != nullptr;
}

std::shared_ptr<Material> Renderer::MaterialInstance() {
    if (!m_ownsMaterial || !material) {
        // The copy flag is not a field: a renderer copied by Instantiate shares the original's
        // material until it asks for its own.
        material = material ? material->Clone() : std::make_shared<Material>();
        m_ownsMaterial = true;
    }
    return material;
}

void Renderer::OnEnable() {
    if (m_renderSlot < 0) m_renderSlot = GetWorld().GetService<RenderSystem>().AddRenderer(*this);
}
void Renderer::OnDisable() {
    if (m_renderSlot < 0) return;
    GetWorld().GetService<RenderSystem>().RemoveRenderer(*this, m_renderSlot);
    m_renderSlot = -1;
}

void MeshRenderer::SetMesh(const MeshSpec& shape) {
    mesh = shape;
    m_mesh.reset();
}

const Mesh* MeshRenderer::RenderMesh() {
    if (!m_mesh) m_mesh = Mesh::Get(mesh);  // SetMesh drops it when the shape changes
    return m_mesh.get();
}

}  // namespace Engine
