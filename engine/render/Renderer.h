#pragma once
// Base of everything the renderer draws as a mesh with a material. A renderer shares its material
// with others until GetMaterial() is first called: that makes a copy for this renderer alone, so
// look changes (colours, textures, "_ActiveFresnel", "_Arc1") never reach its siblings.

#include <memory>

#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace Engine {

class Renderer : public Component {
    ENGINE_TYPE(Renderer)
public:
    std::shared_ptr<Material> material;  // shared; null draws plain white
    bool castShadows = true;
    bool receiveShadows = true;

    // The material as assigned (possibly shared with other renderers).
    const std::shared_ptr<Material>& SharedMaterial() const { return material; }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    // This renderer's own instance, copied from the shared material on first call.
    Material& GetMaterial() { return *MaterialInstance(); }
    std::shared_ptr<Material> MaterialInstance();
    bool HasOwnMaterial() const { return m_ownsMaterial && material; }
    // Assigning makes the given material this renderer's material (it is not copied).
    void SetMaterial(std::shared_ptr<Material> m);

    // The geometry to draw in local space; null draws nothing.
    virtual const Mesh* RenderMesh() = 0;

    void OnEnable() override;
    void OnDisable() override;

    // The render system's slot for this renderer while it is listed (enabled), else -1. What
    // the renderer keeps about it from frame to frame lives there, not here.
    int RenderSlot() const { return m_renderSlot; }

private:
    bool m_ownsMaterial = false;
    int m_renderSlot = -1;
};

class MeshRenderer : public Renderer {
    ENGINE_TYPE(MeshRenderer)
public:
    MeshSpec mesh;

    // Replaces the shape; the mesh is rebuilt (or found among the shared ones) on next draw.
    void SetMesh(const MeshSpec& shape);
    const Mesh* RenderMesh() override;

private:
    std::shared_ptr<const Mesh> m_mesh;
};

}  // namespace Engine
