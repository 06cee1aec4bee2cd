// Baked batches: the copies of a run baked on the CPU into one vertex array, for software
// rasterisers, which run the whole vertex pipeline once per instance. Main-pass bakes keep their
// buffers across frames, found by batch key, and are drawn again without being baked or uploaded
// while their copies are the same as last frame; one not drawn for a while is dropped. Shadow
// runs are baked every frame into one shared array of positions.

#include <cstring>

#include "engine/render/RenderInternal.h"

namespace Engine {
namespace RenderDetail {

// Runs before the frame's first Build: shadow runs append to these arrays and keep offsets into
// them, so clearing them later would leave those offsets wrong.
void BakedBatches::BeginFrame(uint32_t frame) {
    m_frame = frame;
    m_reused = 0;
    m_shadowVertices.clear();
    m_shadowIndices.clear();
}

// Main runs come back with their buffers filled. Shadow runs only gather vertices on the CPU, and
// their shared array holds them on the GPU only after EndFrame. The first item's mesh serves the
// whole run, so a run must hold at least one item and all its items must share that mesh.
void BakedBatches::Build(Run& run, const std::vector<Item>& list, bool shadow) {
    run.expanded = true;
    if (!shadow) {
        BakeMain(run, list);
        return;
    }
    if (!m_shadowVao) MakePositionArray(m_shadowVao, m_shadowVbo, m_shadowIbo);
    const Mesh& mesh = *list[run.first].mesh;
    run.vao = m_shadowVao;
    // Counted in indices, not bytes. If the first run adds 108 indices, the second starts at 108.
    run.indexOffset = m_shadowIndices.size();
    for (size_t k = run.first; k < run.first + run.count; ++k) {
        const glm::mat4& m = *list[k].model;
        // Taken before this copy's positions go in. With 8 positions per copy the third copy has
        // base 16, so its index 5 becomes 21.
        uint32_t base = static_cast<uint32_t>(m_shadowVertices.size());
        for (const glm::vec3& p : mesh.shadowPositions)
            m_shadowVertices.push_back(glm::vec3(m * glm::vec4(p, 1.0f)));
        for (uint32_t idx : mesh.shadowIndices) m_shadowIndices.push_back(base + idx);
    }
    run.indexCount = m_shadowIndices.size() - run.indexOffset;
}

// Comes after the frame's last Build: DropOld goes by the frame stamps set there, and the upload
// sends all shadow runs at once.
void BakedBatches::EndFrame() {
    DropOld();
    UploadShadows();
}

void BakedBatches::Release() {
    for (auto& [key, b] : m_bakes) {
        GLuint buffers[2] = {b.vbo, b.ibo};
        glDeleteBuffers(2, buffers);
        glDeleteVertexArrays(1, &b.vao);
    }
    m_bakes.clear();
    if (m_shadowVao) {
        GLuint buffers[2] = {m_shadowVbo, m_shadowIbo};
        glDeleteBuffers(2, buffers);
        glDeleteVertexArrays(1, &m_shadowVao);
        // Zeroed so that a later shadow Build makes the array anew.
        m_shadowVao = m_shadowVbo = m_shadowIbo = 0;
    }
}

void BakedBatches::BakeMain(Run& run, const std::vector<Item>& list) {
    uint64_t signature = 0xcbf29ce484222325ull;
    auto mix = [&signature](uint64_t v) {
        signature ^= v;
        signature *= 0x100000001b3ull;
        signature ^= signature >> 29;
    };
    // The hash depends on order, so the same copies in another order are baked again. The matrix
    // is not hashed: a moved copy is noticed through its owner or version.
    for (size_t k = run.first; k < run.first + run.count; ++k) {
        const Item& it = list[k];
        uint32_t colour[4];
        std::memcpy(colour, &it.color, sizeof colour);
        mix(it.owner);
        mix((static_cast<uint64_t>(it.version) << 32) | it.mesh->Id());
        mix((static_cast<uint64_t>(colour[0]) << 32) | colour[1]);
        mix((static_cast<uint64_t>(colour[2]) << 32) | colour[3]);
    }
    Bake& b = m_bakes[list[run.first].key];
    // Stamped on reuse too, which keeps an unchanged batch from being dropped.
    b.lastFrame = m_frame;
    run.vao = 0;
    if (!b.vao) {
        glGenVertexArrays(1, &b.vao);
        GLuint buffers[2];
        glGenBuffers(2, buffers);
        b.vbo = buffers[0];
        b.ibo = buffers[1];
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        SetVertexLayout();
        // The vertex array remembers this binding, so it must be bound here; the upload below
        // relies on that and binds only the vertex buffer.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
        glBindVertexArray(0);
        b.count = 0;
    } else if (b.signature == signature && b.count == run.count) {
        run.vao = b.vao;
        run.indexCount = b.indexCount;
        ++m_reused;
        return;
    }
    const Mesh& mesh = *list[run.first].mesh;
    m_vertices.clear();
    m_indices.clear();
    for (size_t k = run.first; k < run.first + run.count; ++k) {
        const glm::mat4& m = *list[k].model;
        glm::mat3 a(m);
        // The cofactor matrix turns normals correctly under uneven scale without dividing by the
        // determinant. Scale (2,1,1) gives (1,2,2), so normal (1,1,0) becomes (1,2,0), not unit
        // length.
        glm::mat3 cof(glm::cross(a[1], a[2]), glm::cross(a[2], a[0]), glm::cross(a[0], a[1]));
        // A mirroring matrix flips the cofactors' sign. For scale (-1,1,1) they are (1,-1,-1);
        // negated, a +x normal rightly turns to -x.
        if (glm::dot(a[0], glm::cross(a[1], a[2])) < 0) cof = -cof;
        const Color& c = list[k].color;
        glm::vec4 tint(c.r, c.g, c.b, c.a);
        uint32_t base = static_cast<uint32_t>(m_vertices.size());
        for (const MeshVertex& v : mesh.vertices)
            m_vertices.push_back(
                {glm::vec3(m * glm::vec4(v.position, 1.0f)), cof * v.normal, v.uv, v.color * tint});
        for (uint32_t idx : mesh.indices) m_indices.push_back(base + idx);
    }
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(MeshVertex)),
                 m_vertices.data(), GL_DYNAMIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(m_indices.size() * sizeof(uint32_t)), m_indices.data(),
                 GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
    b.signature = signature;
    b.count = run.count;
    b.indexCount = m_indices.size();
    run.vao = b.vao;
    run.indexCount = b.indexCount;
}

void BakedBatches::DropOld() {
    for (auto it = m_bakes.begin(); it != m_bakes.end();) {
        if (m_frame - it->second.lastFrame <= KEEP_FRAMES) {
            ++it;
            continue;
        }
        GLuint buffers[2] = {it->second.vbo, it->second.ibo};
        glDeleteBuffers(2, buffers);
        glDeleteVertexArrays(1, &it->second.vao);
        // Erasing yields the next entry, so the loop header does not advance.
        it = m_bakes.erase(it);
    }
}

void BakedBatches::UploadShadows() {
    auto upload = [](GLuint vao, GLuint vbo, const void* v, size_t vbytes,
                     const std::vector<uint32_t>& idx) {
        // Without any shadow run so far the array and buffer are still 0, and there is nothing to
        // upload into.
        if (idx.empty()) return;
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vbytes), v, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                     GL_STREAM_DRAW);
    };
    upload(m_shadowVao, m_shadowVbo, m_shadowVertices.data(),
           m_shadowVertices.size() * sizeof(glm::vec3), m_shadowIndices);
    glBindVertexArray(0);
}

}  // namespace RenderDetail
}  // namespace Engine
