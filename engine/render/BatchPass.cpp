// Batches: items with equal keys become runs of one draw call each. Their instances (model
// matrix and colour) go to one buffer: the visible items, then the moving casters. Runs of two or
// more copies go to the frame's batch builder: GPU instances, or on software rasterisers copies
// baked on the CPU (BakedBatches.cpp). The still casters are the shadow pass's own affair.
// Reads: the draw lists (Frame::lists). Writes: its own Batches (the instance buffer, the runs,
// what the builder makes of them) and, for the passes that draw, Frame::batches: the main runs
// (opaque front to back, then see-through back to front), the shadow runs and where their
// instances start.

#include <algorithm>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/RenderInternal.h"

namespace Engine {
namespace RenderDetail {

void InstanceBuffer::Create() {
    glGenBuffers(1, &m_vbo);
}

void InstanceBuffer::Release() {
    glDeleteBuffers(1, &m_vbo);
    *this = InstanceBuffer{};
}

void InstanceBuffer::Push(const Item& it) {
    const float* m = glm::value_ptr(*it.model);
    m_data.insert(m_data.end(), m, m + 16);
    m_data.push_back(it.color.r);
    m_data.push_back(it.color.g);
    m_data.push_back(it.color.b);
    m_data.push_back(it.color.a);
}

void InstanceBuffer::Upload() {
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    const size_t bytes = m_data.size() * sizeof(float);
    if (bytes > m_capacity) {
        m_capacity = std::max(bytes, m_capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_capacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m_data.data());
}

void InstanceBuffer::Bind(size_t first, Mesh::InstancePointers& pointed) const {
    // No base-instance draws in GLES 3.0: the per-instance attributes are re-pointed instead.
    // A vertex array keeps them, and in a scene that changes little a run's instances start
    // where they did the frame before: five calls a run saved (on a page each is a call out
    // of the program, and a command the browser checks and passes on).
    if (pointed.buffer == m_vbo && pointed.first == first) return;
    pointed = {m_vbo, first};
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    const GLsizei stride = INSTANCE_FLOATS * sizeof(float);
    const size_t base = first * stride;
    for (GLuint i = 0; i < 5; ++i)
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + i * 4 * sizeof(float)));
    // (In the shadow VAO attribute 8 is disabled; pointing it costs nothing.)
}

void DrawRun(const Run& run, const Mesh& mesh, const InstanceBuffer& instances, size_t instanceBase,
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
    instances.Bind(instanceBase + run.first, shadow ? mesh.gpuShadowInstances : mesh.gpuInstances);
    const auto& idx = shadow ? mesh.shadowIndices : mesh.indices;
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(idx.size()), GL_UNSIGNED_INT,
                            nullptr, static_cast<GLsizei>(run.count));
}

void Batches::Release() {
    instances.Release();
    baked.Release();
    instanced.Release();
}

namespace {

void BuildRuns(const std::vector<Item>& list, bool shadow, BatchBuilder& builder,
               std::vector<Run>& runs) {
    runs.clear();
    for (size_t i = 0; i < list.size();) {
        size_t j = i;
        while (j < list.size() && list[j].key == list[i].key) ++j;
        Run run{i, j - i};
        run.transparent = s_states[list[i].state].transparent;
        run.nearest = run.farthest = list[i].depth;
        for (size_t k = i + 1; k < j; ++k) {
            run.nearest = std::min(run.nearest, list[k].depth);
            run.farthest = std::max(run.farthest, list[k].depth);
        }
        // A single copy is drawn as one instance whichever the builder.
        if (run.count >= 2) builder.Build(run, list, shadow);
        runs.push_back(run);
        i = j;
    }
    if (shadow) return;
    // Opaque batches front to back, so what is hidden behind them fails the depth test before
    // it is shaded; see-through ones after them, back to front.
    // (std::sort with a tie-break rather than stable_sort, which allocates every frame.)
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        if (a.transparent != b.transparent) return !a.transparent;
        float da = a.transparent ? -a.farthest : a.nearest,
              db = b.transparent ? -b.farthest : b.nearest;
        if (da != db) return da < db;
        return a.first < b.first;
    });
}

}  // namespace

}  // namespace RenderDetail

using namespace RenderDetail;

void RenderSystem::BatchPass(Frame& f) {
    Gpu& g = *m_gpu;
    const DrawLists& lists = *f.lists;
    Batches& b = g.batches;
    b.instances.Clear();
    for (auto& it : lists.items) b.instances.Push(it);
    for (auto& it : lists.casters) b.instances.Push(it);
    b.instances.Upload();
    // Software rasterisers pay per instance: there each batch's copies are baked into one
    // vertex array, a single plain draw.
    BatchBuilder& builder = expandOnCpu ? static_cast<BatchBuilder&>(b.baked) : b.instanced;
    builder.BeginFrame(g.frameNumber);
    BuildRuns(lists.items, false, builder, b.main);
    BuildRuns(lists.casters, true, builder, b.shadow);
    builder.EndFrame();
    m_stats.batchesReused = builder.Reused();
    f.batches = {b.main, b.shadow, lists.items.size(), &b.instances};
}

}  // namespace Engine
