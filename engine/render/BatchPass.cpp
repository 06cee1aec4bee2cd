// Batches: items with equal keys become runs of one draw call each. Their instances (model
// matrix and colour) go to one buffer: the visible items, then the moving casters. Runs of two or
// more copies go to the frame's batch builder: GPU instances, or on software rasterisers copies
// baked on the CPU (BakedBatches.cpp). The still casters are the shadow pass's own affair.
// Reads: the draw lists (Gpu::lists). Writes: the instance buffer, Gpu::mainRuns (opaque front
// to back, then see-through back to front), shadowRuns, and what the builder makes of them.

#include <algorithm>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/RenderInternal.h"

namespace Engine {

using namespace RenderDetail;

namespace {

void PushInstance(std::vector<float>& out, const Item& it) {
    const float* m = glm::value_ptr(*it.model);
    out.insert(out.end(), m, m + 16);
    out.push_back(it.color.r);
    out.push_back(it.color.g);
    out.push_back(it.color.b);
    out.push_back(it.color.a);
}

}  // namespace

void RenderSystem::Gpu::BuildRuns(const std::vector<Item>& list, bool shadow, BatchBuilder& builder,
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

void RenderSystem::BatchPass(Frame&) {
    Gpu& g = *m_gpu;
    g.instanceData.clear();
    for (auto& it : g.lists.items) PushInstance(g.instanceData, it);
    for (auto& it : g.lists.casters) PushInstance(g.instanceData, it);
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
    size_t bytes = g.instanceData.size() * sizeof(float);
    if (bytes > g.instanceCapacity) {
        g.instanceCapacity = std::max(bytes, g.instanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.instanceCapacity), nullptr,
                     GL_STREAM_DRAW);
    }
    if (bytes)
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), g.instanceData.data());
    // Software rasterisers pay per instance: there each batch's copies are baked into one
    // vertex array, a single plain draw.
    BatchBuilder& builder =
        expandOnCpu ? static_cast<BatchBuilder&>(g.bakedBatches) : g.instancedBatches;
    builder.BeginFrame(g.frameNumber);
    g.BuildRuns(g.lists.items, false, builder, g.mainRuns);
    g.BuildRuns(g.lists.casters, true, builder, g.shadowRuns);
    builder.EndFrame();
    m_stats.batchesReused = builder.Reused();
}

}  // namespace Engine
