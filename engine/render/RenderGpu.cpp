// What every pass shares and no one part owns: draw states (what besides the mesh decides
// whether two renderers share a call), culling, and the layout of a full vertex.

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "engine/render/RenderInternal.h"
#include "engine/render/Texture.h"

namespace Engine {
namespace RenderDetail {

// =============================================================================================
// Draw states
// =============================================================================================

std::vector<DrawState> s_states(1);
namespace {
// From a state's fields written as text to its index in s_states. The default state at 0 is not
// entered here.
std::unordered_map<std::string, uint32_t> s_stateIds;
}  // namespace

uint32_t StateOf(const Material* m) {
    if (!m) return 0;
    // New ids start at 1 because s_states begins with one entry, so a stateId of 0 can mean that
    // none was worked out yet. A changed material version forces a new lookup.
    if (m->stateId && m->stateVersion == m->Version()) return m->stateId;
    DrawState s;
    s.texture = m->mainTexture.get();
    s.kind = m->Kind();
    s.fresnel = m->GetInt("_ActiveFresnel");
    // Read for the Arc kind only, so that other materials differing just in this value still share
    // a state. The rim colour below is likewise kept only when fresnel is set.
    s.arc = s.kind == ShaderKind::Arc ? static_cast<float>(m->GetInt("_Arc1")) : 0.0f;
    s.uvScaleOffset = {m->mainTextureScale, m->mainTextureOffset};
    s.rim = s.fresnel ? m->rimColor : Color{};
    s.transparent = m->IsTransparent();
    char key[128];
    int n = std::snprintf(key, sizeof key, "%p|%d|%d|%g|%g,%g,%g,%g|%g,%g,%g,%g|%d",
                          static_cast<const void*>(s.texture), static_cast<int>(s.kind), s.fresnel,
                          s.arc, s.uvScaleOffset.x, s.uvScaleOffset.y, s.uvScaleOffset.z,
                          s.uvScaleOffset.w, s.rim.r, s.rim.g, s.rim.b, s.rim.a, s.transparent);
    auto [it, added] = s_stateIds.emplace(std::string(key, static_cast<size_t>(n)), 0);
    if (added) {
        // The size before the push is the index the new state gets: the first material added finds
        // size 1 and becomes s_states[1].
        it->second = static_cast<uint32_t>(s_states.size());
        s_states.push_back(s);
    }
    m->stateId = it->second;
    m->stateVersion = m->Version();
    return m->stateId;
}

// =============================================================================================
// Culling
// =============================================================================================

void FrustumPlanes(const glm::mat4& m, glm::vec4 planes[6]) {
    // glm stores columns, so after transposing, t[i] is row i of the matrix. A point is inside
    // when each of its clip x, y and z lies between -w and w, and each plane is one of those six
    // inequalities.
    glm::mat4 t = glm::transpose(m);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
    // Dividing all four parts by the normal's length turns the plane's result into a true
    // distance, which the sphere tests compare with a radius: (2, 0, 0, 4) becomes (1, 0, 0, 2).
    for (int i = 0; i < 6; ++i) planes[i] /= glm::length(glm::vec3(planes[i]));
}

// With r = 1, a centre 0.5 outside a plane passes and one 1.5 outside fails. A sphere near a
// frustum corner may pass while wholly outside, which costs a draw but loses nothing visible.
bool SphereVisible(const glm::vec4 planes[6], const glm::vec3& c, float r) {
    for (int i = 0; i < 6; ++i)
        if (glm::dot(glm::vec3(planes[i]), c) + planes[i].w < -r) return false;
    return true;
}

bool SweptSphereVisible(const glm::vec4 planes[6], const glm::vec3& a, const glm::vec3& b,
                        float r) {
    for (int i = 0; i < 6; ++i) {
        glm::vec3 n(planes[i]);
        // Distance to a plane changes linearly from a to b, so its greatest value is at one of the
        // ends. Different planes may be met by different ends, so this too errs towards visible.
        if (std::max(glm::dot(n, a), glm::dot(n, b)) + planes[i].w < -r) return false;
    }
    return true;
}

// =============================================================================================
// Vertex layout
// =============================================================================================

void SetVertexLayout() {
    const GLsizei stride = sizeof(MeshVertex);
    auto attribute = [&](GLuint index, GLint size, size_t offset) {
        glEnableVertexAttribArray(index);
        // GL records the currently bound array buffer with each pointer, so the buffer must be
        // bound before this is called.
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offset));
    };
    attribute(0, 3, offsetof(MeshVertex, position));
    attribute(1, 3, offsetof(MeshVertex, normal));
    attribute(2, 2, offsetof(MeshVertex, uv));
    attribute(3, 4, offsetof(MeshVertex, color));
}

// Overwrites the three names without freeing what they held, and gives the buffers no storage; the
// caller fills them.
void MakePositionArray(GLuint& vao, GLuint& vbo, GLuint& ibo) {
    GLuint buffers[2];
    glGenVertexArrays(1, &vao);
    glGenBuffers(2, buffers);
    vbo = buffers[0];
    ibo = buffers[1];
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
    // Comes after the vertex array is bound, so that the array remembers this index buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
}

}  // namespace RenderDetail
}  // namespace Engine
