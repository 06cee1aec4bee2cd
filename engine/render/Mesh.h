#pragma once
// Procedural meshes. A MeshSpec (scene data: {"shape": "box", "size": [x, y, z]}) describes a
// shape or a composition of shapes; Mesh::Get builds it once and shares it between every renderer
// with an equal shape, which is what lets the renderer draw repeated meshes in one instanced call.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/data/TypeDecl.h"

namespace Engine {

enum class MeshShape : uint8_t {
    Box,
    RoundedBox,
    Sphere,
    Capsule,
    Cylinder,
    Cone,
    Plane,
    Torus,
    Compound
};

struct MeshSpec {
    ENGINE_TYPE(MeshSpec)
public:
    MeshShape shape = MeshShape::Box;
    glm::vec3 size{1.0f};     // box, rounded box and plane (x, z) extents, metres
    float radius = 0.5f;      // sphere, capsule, cylinder, cone; torus: centre of the tube, metres
    float height = 1.0f;      // capsule (end to end), cylinder, cone, metres
    float thickness = 0.15f;  // torus tube radius, metres
    float bevel = 0.1f;       // rounded box corner radius, metres
    int segments = 16;        // divisions around round shapes (kept low for the faceted look)
    glm::vec3 offset{0.0f};   // placement inside a composition, metres
    glm::vec3 euler{0.0f};    // rotation inside a composition, degrees
    Color color;              // vertex colour, multiplied with the material colour
    std::vector<MeshSpec> parts;  // a composition: the parts are merged into one mesh

    // A text that is equal for equal shapes (the cache key).
    std::string Key() const;
};

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;  // v = 0 at the top of the texture
    glm::vec4 color;
};

class Mesh {
public:
    Mesh();
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // The shared mesh of a shape, built on first use.
    static std::shared_ptr<const Mesh> Get(const MeshSpec& shape);
    // Builds the geometry of a shape into vertices and triangle indices.
    static void Build(const MeshSpec& shape, std::vector<MeshVertex>& vertices,
                      std::vector<uint32_t>& indices);

    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // triangles; (b - a) x (c - a) points out of the surface
    // The caster for the depth-only shadow pass, over one vertex per distinct position (it needs
    // no normals or uvs, and shading a box's 8 corners beats its 24 face vertices). Rounded boxes
    // cast as plain boxes of the same size: their bevels do not show in a soft shadow, and a
    // pile of them would otherwise cost twenty times the triangles.
    std::vector<glm::vec3> shadowPositions;
    std::vector<uint32_t> shadowIndices;  // into shadowPositions
    glm::vec3 boundsCenter{0.0f};         // bounding sphere, mesh space
    float boundsRadius = 0.0f;
    glm::vec3 boundsExtents{0.0f};        // half the size of the box around it, same centre
    uint32_t Id() const { return m_id; }  // unique per mesh, for draw sorting
    void ComputeBounds();
    // Welds the shadow caster from a shape's caster geometry.
    void ComputeShadowIndices(const std::vector<MeshVertex>& from,
                              const std::vector<uint32_t>& fromIndices);
    // The shape the shadow pass draws for `shape`.
    static MeshSpec ShadowShape(const MeshSpec& shape);
    // The shape drawn in its place while it is small on the screen: round shapes with fewer
    // facets. The same shape when there is nothing to save.
    static MeshSpec DistantShape(const MeshSpec& shape);
    // The shared mesh of DistantShape, made on first call; null when it would be this mesh.
    // Called by the renderer only, on its own thread.
    const Mesh* Distant() const;

    // Owned by the renderer.
    mutable uint32_t gpuVao = 0, gpuVbo = 0, gpuIbo = 0;
    mutable uint32_t gpuShadowVao = 0, gpuShadowVbo = 0, gpuShadowIbo = 0;
    mutable uint32_t gpuGeneration = 0;  // which GPU context the handles belong to
    // Where each vertex array's instance attributes point (the instance buffer and the first
    // instance), as last set; none before the first draw.
    struct InstancePointers {
        uint32_t buffer = 0;
        size_t first = SIZE_MAX;
    };
    mutable InstancePointers gpuInstances, gpuShadowInstances;
    static inline void (*s_releaseGpu)(const Mesh& mesh) = nullptr;

private:
    uint32_t m_id;
    MeshSpec m_shape;
    mutable std::shared_ptr<const Mesh> m_distant;
    mutable bool m_distantMade = false;
};

}  // namespace Engine
