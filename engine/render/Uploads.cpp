// GPU copies of textures and meshes: made when first drawn (a texture's again when its pixels
// change), their names freed on the GL thread when the CPU side dies; and the renderer's own
// textures.

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/RenderInternal.h"
#include "engine/render/Texture.h"

namespace Engine::RenderDetail {

// =============================================================================================
// GPU object lifetime
// =============================================================================================

uint32_t s_generation = 1;
// False outside BeginContext and EndContext, so objects that die without a live context queue
// nothing.
bool s_contextLive = false;
std::vector<GLuint> s_deadTextures;
std::vector<GLuint> s_deadBuffers;
std::vector<GLuint> s_deadVaos;

// A handle from an earlier context is dropped, because the same number may by now name a different
// texture in the current context.
void QueueTexture(const Texture2D& t) {
    if (s_contextLive && t.gpuGeneration == s_generation) s_deadTextures.push_back(t.gpuHandle);
}

// Both vertex arrays and all four buffers made by UploadMesh are queued together. A mesh that was
// never uploaded in this context fails the generation test.
void QueueMesh(const Mesh& m) {
    if (!s_contextLive || m.gpuGeneration != s_generation) return;
    s_deadVaos.push_back(m.gpuVao);
    s_deadVaos.push_back(m.gpuShadowVao);
    s_deadBuffers.push_back(m.gpuVbo);
    s_deadBuffers.push_back(m.gpuIbo);
    s_deadBuffers.push_back(m.gpuShadowIbo);
    s_deadBuffers.push_back(m.gpuShadowVbo);
}

// Raising the generation makes every handle stored so far stale without visiting its owner. The
// queues are emptied without GL deletes, since their names belonged to the previous context and
// could match new objects here.
void BeginContext() {
    ++s_generation;
    s_contextLive = true;
    s_deadTextures.clear();
    s_deadBuffers.clear();
    s_deadVaos.clear();
    Texture2D::s_releaseGpu = &QueueTexture;
    Mesh::s_releaseGpu = &QueueMesh;
}

// The generation rises here too, so handles from the ended context already read as stale before
// another one begins. Names still queued are not deleted by this call.
void EndContext() {
    ++s_generation;
    s_contextLive = false;
}

// Must run with the context current. The lists are cleared afterwards so that no name is deleted
// twice, which could destroy a newer object that was given the same name.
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
// Uploads
// =============================================================================================

void Uploads::Create() {
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_maxTextureSize);
    // A white texel for untextured surfaces and a soft dot for particles.
    auto makeTexture = [](int size, auto pixel) {
        std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                pixel(x, y, &px[(static_cast<size_t>(y) * size + x) * 4]);
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     px.data());
        // The default minifying filter expects mipmaps. With only level 0 present the texture
        // would be incomplete and would not sample properly, so a filter without mipmaps is set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return id;
    };
    m_white = makeTexture(1, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = p[3] = 255; });
    m_dot = makeTexture(32, [](int x, int y, uint8_t* p) {
        // Texel centres map to the range -1 to 1 around the middle of the dot: x = 0 gives
        // -0.96875 and x = 31 gives 0.96875.
        float dx = (x + 0.5f) / 16.0f - 1.0f, dy = (y + 0.5f) / 16.0f - 1.0f;
        float d = std::sqrt(dx * dx + dy * dy);
        // Alpha stays full up to a distance of 0.6 and reaches zero at 1, and squaring softens the
        // edge. At distance 0.8 the ramp gives 0.5, which squared is 0.25, stored as 63.
        float a = std::clamp((1.0f - d) * 2.5f, 0.0f, 1.0f);
        p[0] = p[1] = p[2] = 255;
        p[3] = static_cast<uint8_t>(a * a * 255.0f);
    });
}

// Needs the context current. Assigning a fresh object also discards any failure message not yet
// taken.
void Uploads::Release() {
    GLuint textures[] = {m_white, m_dot};
    glDeleteTextures(2, textures);
    *this = Uploads{};
}

// Swapping hands the message over once and leaves the member empty, which lets TextureOf record
// the next failure. Until then the first message is kept and later ones are dropped.
std::string Uploads::TakeFailure() {
    std::string failure;
    failure.swap(m_failure);
    return failure;
}

// Returns a name ready to draw with, uploading first if the versions differ. Null or empty
// textures get the white texel, so a quad without a texture shows its plain colour. An upload
// leaves the texture bound to the active unit.
GLuint Uploads::TextureOf(const Texture2D* t) {
    if (!t || t->Width() <= 0 || t->Height() <= 0) return m_white;
    // The old name is forgotten rather than deleted, as it means nothing in this context. Version
    // 0 then forces the full upload path below.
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
    // The GPU version is left unchanged, so an oversized texture is tested again on each call and
    // keeps drawing white until it is resized to fit.
    if (t->gpuVersion != t->Version() &&
        (t->Width() > m_maxTextureSize || t->Height() > m_maxTextureSize)) {
        if (m_failure.empty())
            m_failure = "a texture of " + std::to_string(t->Width()) + " x " +
                        std::to_string(t->Height()) + " px is larger than the " +
                        std::to_string(m_maxTextureSize) + " px this GPU can hold";
        return m_white;
    }
    glBindTexture(GL_TEXTURE_2D, t->gpuHandle);
    // Version 0 means no storage has been allocated yet, so a partial update is impossible. A
    // resize sets ChangedAll, so the storage reached here has the current size.
    if (t->gpuVersion != 0 && t->gpuVersion != t->Version() && !t->ChangedAll()) {
        // Only a rectangle changed since the GPU took the pixels: only it is sent.
        const Texture2D::Rect r = t->ChangedRect();
        // The rectangle is empty when the reported change lay wholly outside the image. Nothing is
        // sent then, but the version is still recorded.
        if (r.width > 0 && r.height > 0) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // Rows of the rectangle lie a full texture width apart in memory, so GL must be told
            // that stride. In a texture 256 wide, a rectangle at (10, 2) starts at byte (2 * 256 +
            // 10) * 4 = 2088.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, t->Width());
            glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_RGBA,
                            GL_UNSIGNED_BYTE,
                            t->Data() + (static_cast<size_t>(r.y) * t->Width() + r.x) * 4);
            // The row length is context state and would skew later uploads that expect tightly
            // packed rows.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            if (t->mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        }
        t->Uploaded();
        t->gpuVersion = t->Version();
    }
    // Taken on first use and after whole-image changes; a partial update above has already made
    // the versions equal.
    if (t->gpuVersion != t->Version()) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->Width(), t->Height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, t->Data());
        if (glGetError() == GL_OUT_OF_MEMORY && m_failure.empty())
            m_failure = "the GPU ran out of memory for a texture of " + std::to_string(t->Width()) +
                        " x " + std::to_string(t->Height()) + " px";
        bool linear = t->filter == Texture2D::Filter::Linear;
        if (t->mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        // Filter and wrap are applied only on this path, so changing them on an uploaded texture
        // shows after the next full upload, which MarkChanged without arguments brings about.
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

// Uploads once per context: a later call returns early, even if the vertices have changed since.
void Uploads::UploadMesh(const Mesh& m) {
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
    // Attributes 4 to 8 advance once per instance, not per vertex. Their pointers are not set
    // here.
    for (GLuint a = 4; a <= 8; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    // The index buffer binding is stored in the bound vertex array, so this must come after
    // binding that array and before binding the next.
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
    // Unbinding keeps later index buffer binds from altering the shadow array.
    glBindVertexArray(0);
    m.gpuVao = vaos[0];
    m.gpuVbo = buffers[0];
    m.gpuIbo = buffers[1];
    m.gpuShadowVao = vaos[1];
    m.gpuShadowVbo = buffers[2];
    m.gpuShadowIbo = buffers[3];
    m.gpuGeneration = s_generation;
    m.gpuInstances = m.gpuShadowInstances = {};  // new arrays point nowhere yet
}

}  // namespace Engine::RenderDetail
