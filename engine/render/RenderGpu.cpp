// The renderer's GL plumbing: draw states, culling, and the calls that draw one batch. The passes
// of a frame (the *Pass.cpp files) are built from these.

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/RenderInternal.h"
#include "engine/render/Texture.h"

namespace Engine {
namespace RenderDetail {

// =============================================================================================
// Draw states
// =============================================================================================

std::vector<DrawState> s_states(1);
namespace {
std::unordered_map<std::string, uint32_t> s_stateIds;
}  // namespace

uint32_t StateOf(const Material* m) {
    if (!m) return 0;
    if (m->stateId && m->stateVersion == m->Version()) return m->stateId;
    DrawState s;
    s.texture = m->mainTexture.get();
    s.kind = m->Kind();
    s.fresnel = m->GetInt("_ActiveFresnel");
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
    glm::mat4 t = glm::transpose(m);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
    for (int i = 0; i < 6; ++i) planes[i] /= glm::length(glm::vec3(planes[i]));
}

bool SphereVisible(const glm::vec4 planes[6], const glm::vec3& c, float r) {
    for (int i = 0; i < 6; ++i)
        if (glm::dot(glm::vec3(planes[i]), c) + planes[i].w < -r) return false;
    return true;
}

bool SweptSphereVisible(const glm::vec4 planes[6], const glm::vec3& a, const glm::vec3& b,
                        float r) {
    for (int i = 0; i < 6; ++i) {
        glm::vec3 n(planes[i]);
        if (std::max(glm::dot(n, a), glm::dot(n, b)) + planes[i].w < -r) return false;
    }
    return true;
}

}  // namespace RenderDetail

using namespace RenderDetail;

// =============================================================================================
// GL state of one context
// =============================================================================================

void RenderSystem::Gpu::DrawRun(const Run& run, const Mesh& mesh, size_t instanceBase,
                                bool shadow) {
    if (run.expanded) {
        glBindVertexArray(run.vao);
        // The instance attributes read as constants here: identity model, white tint.
        glVertexAttrib4f(4, 1, 0, 0, 0);
        glVertexAttrib4f(5, 0, 1, 0, 0);
        glVertexAttrib4f(6, 0, 0, 1, 0);
        glVertexAttrib4f(7, 0, 0, 0, 1);
        glVertexAttrib4f(8, 1, 1, 1, 1);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(run.indexOffset * sizeof(uint32_t)));
        return;
    }
    Uploads::UploadMesh(mesh);
    glBindVertexArray(shadow ? mesh.gpuShadowVao : mesh.gpuVao);
    BindInstances(instanceBase + run.first);
    const auto& idx = shadow ? mesh.shadowIndices : mesh.indices;
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(idx.size()), GL_UNSIGNED_INT,
                            nullptr, static_cast<GLsizei>(run.count));
}

void RenderDetail::SetVertexLayout() {
    const GLsizei stride = sizeof(MeshVertex);
    auto attribute = [&](GLuint index, GLint size, size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offset));
    };
    attribute(0, 3, offsetof(MeshVertex, position));
    attribute(1, 3, offsetof(MeshVertex, normal));
    attribute(2, 2, offsetof(MeshVertex, uv));
    attribute(3, 4, offsetof(MeshVertex, color));
}

void RenderSystem::Gpu::BindInstances(size_t firstInstance) {
    // No base-instance draws in GLES 3.0: the per-instance attributes are re-pointed instead.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const GLsizei stride = INSTANCE_FLOATS * sizeof(float);
    const size_t base = firstInstance * stride;
    for (GLuint i = 0; i < 5; ++i)
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + i * 4 * sizeof(float)));
    // (In the shadow VAO attribute 8 is disabled; pointing it costs nothing.)
}

void RenderSystem::Gpu::DrawMainRuns(size_t begin, size_t end, bool stillMap, bool cameraMap,
                                     int flushAfterTriangles, MeshPassState& pass,
                                     RenderStats& stats) {
    for (size_t r = begin; r < end; ++r) {
        const Run& run = mainRuns[r];
        const Item& it = lists.items[run.first];
        const DrawState& st = s_states[it.state];
        // The program has just what the surface uses: opaque ones no discard, baked batches
        // no instance transforms, and only the shadow maps that can darken it.
        uint32_t variant =
            (run.expanded ? VARIANT_BAKED : 0u) | (st.transparent ? VARIANT_CUTOUT : 0u) |
            (st.texture ? VARIANT_TEXTURED : 0u) | (st.fresnel ? VARIANT_FRESNEL : 0u);
        if (st.kind == ShaderKind::Arc) variant |= VARIANT_ARC | VARIANT_CUTOUT;
        if (st.kind == ShaderKind::Lit) {
            variant |= VARIANT_LIT;
            if (it.receiveShadows && stillMap) variant |= VARIANT_STILL_SHADOWS;
            if (it.receiveShadows && cameraMap && (it.key & MOVING_SHADOWS_BIT)) {
                variant |= VARIANT_CAMERA_SHADOWS;
                stats.movingShadowReceivers += static_cast<int>(run.count);
            }
        }
        if (variant != pass.boundVariant) {
            pass.boundVariant = variant;
            pass.program = shaders.Use(variant);
            pass.boundState = UINT32_MAX;
        }
        if (!pass.program) continue;
        const ShaderLibrary::Program& mp = *pass.program;
        if (it.state != pass.boundState) {
            pass.boundState = it.state;
            glUniform4f(mp.rimColor, st.rim.r, st.rim.g, st.rim.b, st.rim.a);
            glUniform1f(mp.arc, st.arc);
            glUniform4fv(mp.uvScaleOffset, 1, glm::value_ptr(st.uvScaleOffset));
            glActiveTexture(GL_TEXTURE0);
            GLuint tex = uploads.TextureOf(st.texture);
            glBindTexture(GL_TEXTURE_2D, tex);
            if (st.texture && st.uvScaleOffset != glm::vec4(1, 1, 0, 0)) {
                // Tiled textures repeat whatever their own wrap setting says.
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            }
        }
        DrawRun(run, *it.mesh, 0, false);
        const int count = static_cast<int>(run.count);
        const int triangles = count * static_cast<int>(it.mesh->indices.size() / 3);
        ++stats.drawCalls;
        stats.instances += count;
        stats.triangles += triangles;
        pass.unflushed += triangles;
        if (flushAfterTriangles > 0 && pass.unflushed >= flushAfterTriangles) {
            glFlush();
            pass.unflushed = 0;
            ++stats.flushes;
        }
    }
}

}  // namespace Engine
