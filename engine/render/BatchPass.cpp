// Batches: items with equal keys become runs of one draw call each. Their instances (model
// matrix and colour) go to one buffer: the visible items, then the moving casters, then the still
// casters when their map is redrawn. On software rasterisers runs are baked into vertex arrays on
// the CPU instead; main-pass bakes are kept across frames and reused while unchanged.
// Reads: Gpu::items, casters, stillCasters; Frame::rebuildStill. Writes: the instance buffer,
// Gpu::mainRuns (opaque front to back, then see-through back to front), shadowRuns, stillRuns,
// the baked batches and the expanded shadow vertices.

#include <algorithm>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/RenderInternal.h"

namespace Engine {

using namespace RenderDetail;

namespace {

// Appends 20 floats: the matrix column by column, then the colour. The instance attributes must
// follow this order.
void PushInstance(std::vector<float>& out, const Item& it) {
    const float* m = glm::value_ptr(*it.model);
    out.insert(out.end(), m, m + 16);
    out.push_back(it.color.r);
    out.push_back(it.color.g);
    out.push_back(it.color.b);
    out.push_back(it.color.a);
}

}  // namespace

// Needs equal keys to be adjacent, so the list must be sorted first. A run's first counts within
// its own list; in the instance buffer the casters come after the items.
void RenderSystem::Gpu::BuildRuns(const std::vector<Item>& list, bool shadow, bool expand,
                                  std::vector<Run>* into) {
    auto& runs = into ? *into : shadow ? shadowRuns : mainRuns;
    runs.clear();
    for (size_t i = 0; i < list.size();) {
        size_t j = i;
        while (j < list.size() && list[j].key == list[i].key) ++j;
        // Keys 5, 5, 7 give the runs {0, 2} and {2, 1}.
        Run run{i, j - i};
        run.transparent = s_states[list[i].state].transparent;
        run.nearest = run.farthest = list[i].depth;
        for (size_t k = i + 1; k < j; ++k) {
            run.nearest = std::min(run.nearest, list[k].depth);
            run.farthest = std::max(run.farthest, list[k].depth);
        }
        const Mesh& mesh = *list[i].mesh;
        // A run of one has nothing to merge and stays unexpanded.
        if (expand && run.count >= 2) {
            // Software rasterisers pay per instance: baking the copies into one vertex array
            // turns the batch into a single plain draw.
            run.expanded = true;
            if (shadow) {
                // Counted in indices, not bytes. Moving and still runs append to the same arrays,
                // so the offset is what tells them apart.
                run.indexOffset = expandedShadowIndices.size();
                for (size_t k = i; k < j; ++k) {
                    const glm::mat4& m = *list[k].model;
                    // Rebases the mesh's indices: if 24 vertices are already stored, index 3
                    // becomes 27.
                    uint32_t base = static_cast<uint32_t>(expandedShadowVertices.size());
                    for (const glm::vec3& p : mesh.shadowPositions)
                        expandedShadowVertices.push_back(glm::vec3(m * glm::vec4(p, 1.0f)));
                    for (uint32_t idx : mesh.shadowIndices)
                        expandedShadowIndices.push_back(base + idx);
                }
                run.indexCount = expandedShadowIndices.size() - run.indexOffset;
            } else {
                BakeMainRun(run, list);
            }
        }
        runs.push_back(run);
        i = j;
    }
    if (shadow) return;
    // Opaque batches front to back, so what is hidden behind them fails the depth test before
    // it is shaded; see-through ones after them, back to front.
    // (std::sort with a tie-break rather than stable_sort, which allocates every frame.)
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        if (a.transparent != b.transparent) return !a.transparent;
        // Negating the farthest depth lets one comparison serve both orders: see-through runs at
        // 10 and 4 compare as -10 and -4, so the farther one comes first.
        float da = a.transparent ? -a.farthest : a.nearest,
              db = b.transparent ? -b.farthest : b.nearest;
        if (da != db) return da < db;
        return a.first < b.first;
    });
}

// Hashes what the run's copies look like and where they are; if the batch kept under this key has
// the same signature and count, its buffers are used again, otherwise the vertices are transformed
// and uploaded anew.
void RenderSystem::Gpu::BakeMainRun(Run& run, const std::vector<Item>& list) {
    uint64_t signature = 0xcbf29ce484222325ull;
    // Multiplying after each xor makes the result depend on order, so the same copies in another
    // order are baked again. That keeps the depth order within the batch.
    auto mix = [&signature](uint64_t v) {
        signature ^= v;
        signature *= 0x100000001b3ull;
        signature ^= signature >> 29;
    };
    for (size_t k = run.first; k < run.first + run.count; ++k) {
        const Item& it = list[k];
        uint32_t colour[4];
        // Takes the raw bits of the floats, so even the smallest colour change alters the
        // signature.
        std::memcpy(colour, &it.color, sizeof colour);
        mix(it.owner);
        mix((static_cast<uint64_t>(it.version) << 32) | it.mesh->Id());
        mix((static_cast<uint64_t>(colour[0]) << 32) | colour[1]);
        mix((static_cast<uint64_t>(colour[2]) << 32) | colour[3]);
    }
    // A key seen for the first time gets a new entry, whose vao of 0 leads to the creation below.
    // Stamping the frame before the reuse check keeps a reused batch from being dropped.
    BakedBatch& b = bakedBatches[list[run.first].key];
    b.lastFrame = frameNumber;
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
        // The vertex array records the index buffer binding, so this must happen while it is
        // bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
        glBindVertexArray(0);
        // Falls through to the bake, since a new batch has no contents to reuse.
        b.count = 0;
    } else if (b.signature == signature && b.count == run.count) {
        run.vao = b.vao;
        run.indexCount = b.indexCount;
        ++bakedReused;
        return;
    }
    // The key's low 32 bits hold the mesh id, so one mesh serves the whole run.
    const Mesh& mesh = *list[run.first].mesh;
    expandedVertices.clear();
    expandedIndices.clear();
    for (size_t k = run.first; k < run.first + run.count; ++k) {
        const glm::mat4& m = *list[k].model;
        glm::mat3 a(m);
        // The cofactor matrix keeps normals perpendicular under uneven scale without a division.
        // Scaling by (2, 1, 1) gives factors (1, 2, 2), the same direction as the inverse
        // transpose (0.5, 1, 1). Lengths are not normalised here.
        glm::mat3 cof(glm::cross(a[1], a[2]), glm::cross(a[2], a[0]), glm::cross(a[0], a[1]));
        // A mirroring matrix has a negative determinant, which would turn the normals inward.
        if (glm::dot(a[0], glm::cross(a[1], a[2])) < 0) cof = -cof;
        const Color& c = list[k].color;
        glm::vec4 tint(c.r, c.g, c.b, c.a);
        uint32_t base = static_cast<uint32_t>(expandedVertices.size());
        for (const MeshVertex& v : mesh.vertices)
            expandedVertices.push_back(
                {glm::vec3(m * glm::vec4(v.position, 1.0f)), cof * v.normal, v.uv, v.color * tint});
        for (uint32_t idx : mesh.indices) expandedIndices.push_back(base + idx);
    }
    // Binding the vertex array also brings back its index buffer for the upload below; the array
    // buffer is not part of that state and is bound separately.
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(expandedVertices.size() * sizeof(MeshVertex)),
                 expandedVertices.data(), GL_DYNAMIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(expandedIndices.size() * sizeof(uint32_t)),
                 expandedIndices.data(), GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
    b.signature = signature;
    b.count = run.count;
    b.indexCount = expandedIndices.size();
    run.vao = b.vao;
    run.indexCount = b.indexCount;
}

// Must follow the main BuildRuns, which stamps the batches in use. The GL names are deleted before
// the erase because the entry holds them.
void RenderSystem::Gpu::DropOldBakedBatches() {
    for (auto it = bakedBatches.begin(); it != bakedBatches.end();) {
        if (frameNumber - it->second.lastFrame <= BAKED_BATCH_FRAMES) {
            ++it;
            continue;
        }
        GLuint buffers[2] = {it->second.vbo, it->second.ibo};
        glDeleteBuffers(2, buffers);
        glDeleteVertexArrays(1, &it->second.vao);
        it = bakedBatches.erase(it);
    }
}

// Sends the shadow vertices of moving and still runs in one upload, so it must come after both
// have been built. The GL objects are created on first use.
void RenderSystem::Gpu::UploadExpanded() {
    if (!expandShadowVao) {
        GLuint buffers[2];
        glGenVertexArrays(1, &expandShadowVao);
        glGenBuffers(2, buffers);
        expandShadowVbo = buffers[0];
        expandShadowIbo = buffers[1];
        glBindVertexArray(expandShadowVao);
        glBindBuffer(GL_ARRAY_BUFFER, expandShadowVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, expandShadowIbo);
    }
    auto upload = [](GLuint vao, GLuint vbo, const void* v, size_t vbytes,
                     const std::vector<uint32_t>& idx) {
        if (idx.empty()) return;
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vbytes), v, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                     GL_STREAM_DRAW);
    };
    upload(expandShadowVao, expandShadowVbo, expandedShadowVertices.data(),
           expandedShadowVertices.size() * sizeof(glm::vec3), expandedShadowIndices);
    glBindVertexArray(0);
}

void RenderSystem::BatchPass(Frame& f) {
    Gpu& g = *m_gpu;
    g.instanceData.clear();
    for (auto& it : g.items) PushInstance(g.instanceData, it);
    for (auto& it : g.casters) PushInstance(g.instanceData, it);
    if (f.rebuildStill)
        for (auto& it : g.stillCasters) PushInstance(g.instanceData, it);
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
    size_t bytes = g.instanceData.size() * sizeof(float);
    if (bytes > g.instanceCapacity) {
        // At least doubles, so a slowly growing scene seldom reallocates: with a capacity of 1000
        // bytes, 1100 needed gives 2000, and 3000 needed gives 3000.
        g.instanceCapacity = std::max(bytes, g.instanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.instanceCapacity), nullptr,
                     GL_STREAM_DRAW);
    }
    if (bytes)
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes),
                        g.instanceData.data());
    // Cleared here and not in BuildRuns, because the second shadow call appends to what the first
    // one stored.
    g.expandedShadowVertices.clear();
    g.expandedShadowIndices.clear();
    g.BuildRuns(g.items, false, expandOnCpu);
    g.DropOldBakedBatches();
    m_stats.batchesReused = g.bakedReused;
    g.BuildRuns(g.casters, true, expandOnCpu);
    // Emptied even without a redraw, so that no run keeps offsets into an earlier frame's indices.
    g.stillRuns.clear();
    if (f.rebuildStill) g.BuildRuns(g.stillCasters, true, expandOnCpu, &g.stillRuns);
    if (expandOnCpu) g.UploadExpanded();
}

}  // namespace Engine
