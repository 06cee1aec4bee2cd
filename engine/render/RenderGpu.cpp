// The renderer's GL plumbing: names freed on the GL thread, draw states, culling, textures and
// meshes uploaded on first use, and the calls that draw one batch or one run of quads. The passes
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
// GPU object lifetime
// =============================================================================================

uint32_t s_generation = 1;
bool s_contextLive = false;
std::vector<GLuint> s_deadTextures;
std::vector<GLuint> s_deadBuffers;
std::vector<GLuint> s_deadVaos;

void QueueTexture(const Texture2D& t) {
    if (s_contextLive && t.gpuGeneration == s_generation) s_deadTextures.push_back(t.gpuHandle);
}

void QueueMesh(const Mesh& m) {
    if (!s_contextLive || m.gpuGeneration != s_generation) return;
    s_deadVaos.push_back(m.gpuVao);
    s_deadVaos.push_back(m.gpuShadowVao);
    s_deadBuffers.push_back(m.gpuVbo);
    s_deadBuffers.push_back(m.gpuIbo);
    s_deadBuffers.push_back(m.gpuShadowIbo);
    s_deadBuffers.push_back(m.gpuShadowVbo);
}

void FlushDead() {
    if (!s_deadTextures.empty())
        glDeleteTextures(static_cast<GLsizei>(s_deadTextures.size()), s_deadTextures.data());
    if (!s_deadBuffers.empty())
        glDeleteBuffers(static_cast<GLsizei>(s_deadBuffers.size()), s_deadBuffers.data());
    if (!s_deadVaos.empty())
        glDeleteVertexArrays(static_cast<GLsizei>(s_deadVaos.size()), s_deadVaos.data());
    s_deadTextures.clear();
    s_deadBuffers.clear();
    s_deadVaos.clear();
}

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

GLuint RenderSystem::Gpu::TextureOf(const Texture2D* t) {
    if (!t || t->Width() <= 0 || t->Height() <= 0) return whiteTexture;
    if (t->gpuGeneration != s_generation) {
        t->gpuHandle = 0;
        t->gpuVersion = 0;
    }
    if (!t->gpuHandle) {
        GLuint id = 0;
        glGenTextures(1, &id);
        t->gpuHandle = id;
        t->gpuGeneration = s_generation;
    }
    if (t->gpuVersion != t->Version() &&
        (t->Width() > maxTextureSize || t->Height() > maxTextureSize)) {
        if (textureFailure.empty())
            textureFailure = "a texture of " + std::to_string(t->Width()) + " x " +
                             std::to_string(t->Height()) + " px is larger than the " +
                             std::to_string(maxTextureSize) + " px this GPU can hold";
        return whiteTexture;
    }
    glBindTexture(GL_TEXTURE_2D, t->gpuHandle);
    if (t->gpuVersion != 0 && t->gpuVersion != t->Version() && !t->ChangedAll()) {
        // Only a rectangle changed since the GPU took the pixels: only it is sent.
        const Texture2D::Rect r = t->ChangedRect();
        if (r.width > 0 && r.height > 0) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, t->Width());
            glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_RGBA,
                            GL_UNSIGNED_BYTE,
                            t->Data() + (static_cast<size_t>(r.y) * t->Width() + r.x) * 4);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            if (t->mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        }
        t->Uploaded();
        t->gpuVersion = t->Version();
    }
    if (t->gpuVersion != t->Version()) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->Width(), t->Height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, t->Data());
        if (glGetError() == GL_OUT_OF_MEMORY && textureFailure.empty())
            textureFailure = "the GPU ran out of memory for a texture of " +
                             std::to_string(t->Width()) + " x " + std::to_string(t->Height()) +
                             " px";
        bool linear = t->filter == Texture2D::Filter::Linear;
        if (t->mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        t->mipmaps ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                                   : (linear ? GL_LINEAR : GL_NEAREST));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        GLint wrap = t->wrap == Texture2D::Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        t->Uploaded();
        t->gpuVersion = t->Version();
    }
    return t->gpuHandle;
}

void RenderSystem::Gpu::UploadMesh(const Mesh& m) {
    if (m.gpuGeneration == s_generation && m.gpuVao) return;
    GLuint vaos[2] = {0, 0}, buffers[4] = {0, 0, 0, 0};
    glGenVertexArrays(2, vaos);
    glGenBuffers(4, buffers);
    // Main pass: every attribute of the full vertices.
    glBindVertexArray(vaos[0]);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(MeshVertex)),
                 m.vertices.data(), GL_STATIC_DRAW);
    SetVertexLayout();
    for (GLuint a = 4; a <= 8; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
                 GL_STATIC_DRAW);
    // Shadow pass: welded positions only.
    glBindVertexArray(vaos[1]);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(m.shadowPositions.size() * sizeof(glm::vec3)),
                 m.shadowPositions.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
    for (GLuint a = 4; a <= 7; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[3]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(m.shadowIndices.size() * sizeof(uint32_t)),
                 m.shadowIndices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    m.gpuVao = vaos[0];
    m.gpuVbo = buffers[0];
    m.gpuIbo = buffers[1];
    m.gpuShadowVao = vaos[1];
    m.gpuShadowVbo = buffers[2];
    m.gpuShadowIbo = buffers[3];
    m.gpuGeneration = s_generation;
}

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
    UploadMesh(mesh);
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
            GLuint tex = TextureOf(st.texture);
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
