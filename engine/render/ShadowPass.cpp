// Shadow maps: depth seen from the key light. The moving casters are drawn every frame into a
// map whose box follows the camera; the casters at rest into a cached map around all of them,
// drawn again only when one of them moves, comes or goes, or the light turns. Drawing that map
// whole is the costliest thing a frame can be asked for (a store full of furniture at 2048 x
// 2048), so a new one is drawn beside the one shown, a band of rows a frame, and takes its place
// when done; casters that came to rest meanwhile stay with the moving ones (GatherPass).
// Reads: the casters of the draw lists (Frame::lists), the light and its view (GatherPass), the
// shadow runs and their instances (Frame::batches). Writes: its own ShadowMaps (its programs, the
// depth maps, what the still maps were drawn for, how they are read), the still casters' records
// (the redraw since which each is held) and, for the passes after it, Frame::lightViewProj,
// stillLightViewProj and the textures of the maps that hold casters; leaves the screen's
// framebuffer bound.

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderInternal.h"

namespace Engine {

using namespace RenderDetail;

namespace {
// Numbers the still-map redraws of the whole process, so that a number a renderer's record keeps
// never names a redraw of another context.
uint32_t s_stillRedraws = 0;

// 16-bit depth: plenty for the few metres the biases work in, and every lookup of a pixel reads
// half the memory it would from a 24-bit map (the bandwidth a software rasteriser and a phone's
// GPU are short of).
// `filter`: how the map is read. The moving casters' map blends the 2 x 2 texels round each
// point, a soft edge one texel wide; the still map too, unless its texels are finer than the
// screen's pixels (see ShadowPass).
void MakeDepthMap(GLuint& fbo, GLuint& tex, int size, GLint filter) {
    if (!fbo) glGenFramebuffers(1, &fbo);
    if (tex) glDeleteTextures(1, &tex);
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
}

// What every shadow map is drawn with.
void BeginDepthDraw() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Only faces turned to the light write depth: half the triangles, and the slope bias below
    // keeps them off the lit surfaces they belong to.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
}

}  // namespace

void ShadowMaps::WarmPrograms() const {
    // One triangle each, as DrawRun draws a caster: instanced (positions, and the model matrix
    // per instance from a buffer of its own, laid out as the instance buffer is) and baked
    // (positions only, the instance attributes constant).
    GLuint fbo = 0, depth = 0;
    MakeDepthMap(fbo, depth, 1, GL_LINEAR);
    GLuint vaos[2], buffers[3];
    glGenVertexArrays(2, vaos);
    glGenBuffers(3, buffers);
    const glm::vec3 positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const uint32_t indices[3] = {0, 1, 2};
    float instance[INSTANCE_FLOATS] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1};
    for (int i = 0; i < 2; ++i) {
        glBindVertexArray(vaos[i]);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        if (i == 0) glBufferData(GL_ARRAY_BUFFER, sizeof positions, positions, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        if (i == 0) glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    }
    glBindVertexArray(vaos[0]);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
    glBufferData(GL_ARRAY_BUFFER, sizeof instance, instance, GL_STATIC_DRAW);
    for (GLuint a = 4; a <= 7; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, INSTANCE_FLOATS * sizeof(float),
                              reinterpret_cast<void*>((a - 4) * 4 * sizeof(float)));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, 1, 1);
    BeginDepthDraw();
    glUseProgram(program);
    glDrawElementsInstanced(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr, 1);
    glBindVertexArray(vaos[1]);
    for (GLuint a = 4; a <= 8; ++a) glVertexAttrib4f(a, 1, 1, 1, 1);
    glUseProgram(bakedProgram);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteVertexArrays(2, vaos);
    glDeleteBuffers(3, buffers);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &depth);
}

void ShadowMaps::StartStillMap(const std::vector<Item>& casters, const glm::mat4& lightView,
                               float cameraMapRadius, int size, int bandCount) {
    drawingBands = false;
    if (casters.empty()) {
        // Nothing at rest: the shown map holds nothing, at once.
        shown.count = 0;
        shownRedraw = redraw;
        return;
    }
    // A box around every still caster, seen along the light: each mesh's own box as it lies in
    // the world, which fits long walls and flat floors far more tightly than their bounding
    // spheres, so the map's texels are spent where the casters are.
    const glm::mat3 toLight(lightView);
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-lo);
    casterBoxes.clear();
    for (const Item& it : casters) {
        const glm::mat4& m = *it.model;
        glm::vec3 c = glm::vec3(lightView * (m * glm::vec4(it.mesh->boundsCenter, 1.0f)));
        glm::mat3 a = toLight * glm::mat3(m);
        glm::vec3 e = it.mesh->boundsExtents;
        glm::vec3 half(glm::abs(a[0]) * e.x + glm::abs(a[1]) * e.y + glm::abs(a[2]) * e.z);
        lo = glm::min(lo, c - half);
        hi = glm::max(hi, c + half);
        casterBoxes.push_back({c.y - half.y, c.y + half.y});
    }
    if (drawing.textureSize != size) {
        MakeDepthMap(drawing.fbo, drawing.depth, size, GL_LINEAR);
        drawing.textureSize = size;
        drawing.filter = GL_LINEAR;
    }
    glm::vec3 mid = (lo + hi) * 0.5f;
    // Two texels of margin keep the casters off the edge, whose texels the clamp repeats
    // outwards.
    float half = std::max({(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, 0.5f}) *
                 (1.0f + 4.0f / static_cast<float>(size));
    // The camera map's depth range where it suffices, so the depth bias means the same distance
    // in both maps.
    float halfDepth = std::max((hi.z - lo.z) * 0.5f + 1.0f, cameraMapRadius * 4.0f);
    drawing.lightViewProj = glm::orthoLH_NO(mid.x - half, mid.x + half, mid.y - half, mid.y + half,
                                            mid.z - halfDepth, mid.z + halfDepth) *
                            lightView;
    drawing.texelMetres = 2.0f * half / static_cast<float>(size);
    drawing.count = casters.size();

    // The bands split the map's rows so that each draws about as many triangles: a band's
    // cost is mostly its casters' triangles, and equal rows put a store's shelves of shirts into
    // one or two of them, whose frames then took most of the redraw. A caster's triangles are
    // counted over the slices of rows its box reaches.
    bands = std::clamp(bandCount, 1, size);
    const int slices = std::max(std::min(size, 256), bands);
    const float rowsPerMetre = static_cast<float>(size) / (2.0f * half);
    auto rowOf = [&](float y) {
        return std::clamp(static_cast<int>(std::floor((y - (mid.y - half)) * rowsPerMetre)), 0,
                          size - 1);
    };
    auto sliceOf = [&](int row) { return static_cast<int>(int64_t(row) * slices / size); };
    rowWeights.assign(static_cast<size_t>(slices), 0.0f);
    float total = 0.0f;
    for (size_t i = 0; i < casters.size(); ++i) {
        const int s0 = sliceOf(rowOf(casterBoxes[i].x)), s1 = sliceOf(rowOf(casterBoxes[i].y));
        const float triangles = static_cast<float>(casters[i].mesh->shadowIndices.size() / 3);
        for (int k = s0; k <= s1; ++k)
            rowWeights[static_cast<size_t>(k)] += triangles / static_cast<float>(s1 - s0 + 1);
        total += triangles;
    }
    // Band k begins at the slice where the count passes k / bands of the whole, each band at
    // least one slice wide.
    bandRows.assign(static_cast<size_t>(bands) + 1, size);
    bandRows[0] = 0;
    float sum = 0.0f;
    int edge = 1, previous = 0;
    for (int k = 0; k < slices && edge < bands; ++k) {
        sum += rowWeights[static_cast<size_t>(k)];
        while (edge < bands &&
               sum >= total * static_cast<float>(edge) / static_cast<float>(bands)) {
            const int slice = std::clamp(k + 1, previous + 1, slices - (bands - edge));
            bandRows[static_cast<size_t>(edge++)] =
                static_cast<int>(int64_t(slice) * size / slices);
            previous = slice;
        }
    }
    for (; edge < bands; ++edge) {  // what the count left over: one slice each, at the top
        previous = std::max(previous + 1, slices - (bands - edge));
        bandRows[static_cast<size_t>(edge)] = static_cast<int>(int64_t(previous) * size / slices);
    }
    auto bandOf = [&](int row) {
        return static_cast<int>(std::upper_bound(bandRows.begin() + 1, bandRows.end() - 1, row) -
                                (bandRows.begin() + 1));
    };

    // Every caster baked once into world positions; its triangles listed in each band its box
    // reaches.
    bakedPositions.clear();
    bakedIndices.clear();
    casterSpans.clear();
    for (size_t i = 0; i < casters.size(); ++i) {
        const Item& it = casters[i];
        const glm::mat4& m = *it.model;
        const int first = bandOf(rowOf(casterBoxes[i].x));
        const int last = bandOf(rowOf(casterBoxes[i].y));
        casterSpans.push_back({static_cast<int>(bakedPositions.size()), first, last});
        for (const glm::vec3& p : it.mesh->shadowPositions)
            bakedPositions.push_back(glm::vec3(m * glm::vec4(p, 1.0f)));
    }
    bandStart.assign(static_cast<size_t>(bands) + 1, 0);
    for (int band = 0; band < bands; ++band) {
        bandStart[static_cast<size_t>(band)] = bakedIndices.size();
        for (size_t i = 0; i < casters.size(); ++i) {
            const glm::ivec3 span = casterSpans[i];
            if (band < span.y || band > span.z) continue;
            const auto base = static_cast<uint32_t>(span.x);
            for (uint32_t idx : casters[i].mesh->shadowIndices) bakedIndices.push_back(base + idx);
        }
    }
    bandStart[static_cast<size_t>(bands)] = bakedIndices.size();
    if (!bakedVao) MakePositionArray(bakedVao, bakedVbo, bakedIbo);
    glBindVertexArray(bakedVao);
    glBindBuffer(GL_ARRAY_BUFFER, bakedVbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(bakedPositions.size() * sizeof(glm::vec3)),
                 bakedPositions.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(bakedIndices.size() * sizeof(uint32_t)),
                 bakedIndices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    nextBand = 0;
    drawingBands = true;
}

void ShadowMaps::DrawStillBand(RenderStats& stats) {
    const int size = drawing.textureSize;
    const int band = nextBand;
    const int y0 = bandRows[static_cast<size_t>(band)];
    const int y1 = bandRows[static_cast<size_t>(band) + 1];
    glBindFramebuffer(GL_FRAMEBUFFER, drawing.fbo);
    glViewport(0, 0, size, size);
    // The band's rows only, cleared and drawn: what lies outside them is left to its own band.
    if (bands > 1) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, y0, size, y1 - y0);
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    BeginDepthDraw();
    glUseProgram(bakedProgram);
    glUniformMatrix4fv(bakedViewProj, 1, GL_FALSE, glm::value_ptr(drawing.lightViewProj));
    const size_t first = bandStart[static_cast<size_t>(band)];
    const size_t count = bandStart[static_cast<size_t>(band) + 1] - first;
    if (count) {
        glBindVertexArray(bakedVao);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(first * sizeof(uint32_t)));
        glBindVertexArray(0);
        ++stats.drawCalls;
        stats.stillBandTriangles += static_cast<int>(count / 3);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SCISSOR_TEST);
    if (++nextBand < bands) return;
    // Complete: it is the one shown from this frame on.
    std::swap(shown, drawing);
    shownRedraw = redraw;
    drawingBands = false;
}

bool ShadowMaps::Start(std::string& error) {
    std::string vs, fs;
    if (!ReadShader("shadow", vs, fs, error)) return false;
    startedProgram = StartProgram("shadow", vs, fs, "");
    startedBaked = StartProgram("shadow", vs, fs, "#define BAKED 1\n");
    return true;
}

bool ShadowMaps::Finish(std::string& error) {
    program = FinishProgram(startedProgram, error);
    if (!program) return false;
    bakedProgram = FinishProgram(startedBaked, error);
    if (!bakedProgram) return false;
    viewProj = glGetUniformLocation(program, "u_lightViewProj");
    bakedViewProj = glGetUniformLocation(bakedProgram, "u_lightViewProj");
    return true;
}

void ShadowMaps::Release() {
    DropProgram(startedProgram, false);
    DropProgram(startedBaked, false);
    glDeleteProgram(bakedProgram);
    glDeleteProgram(program);
    GLuint fbos[] = {shadowFbo, shown.fbo, drawing.fbo};
    glDeleteFramebuffers(3, fbos);
    GLuint textures[] = {shadowDepth, shown.depth, drawing.depth};
    glDeleteTextures(3, textures);
    GLuint buffers[] = {bakedVbo, bakedIbo};
    glDeleteBuffers(2, buffers);
    if (bakedVao) glDeleteVertexArrays(1, &bakedVao);
    *this = ShadowMaps{};
}

void RenderSystem::ShadowPass(Frame& f) {
    ShadowMaps& sm = m_gpu->shadowMaps;
    const DrawLists& lists = *f.lists;
    if (!f.shadows) {
        sm.stillValid = sm.drawingBands = sm.redrawWanted = false;
        sm.shownRedraw = 0;
        return;
    }
    // The still map has the size asked for; the moving casters' map, drawn again every frame,
    // at most MOVING_SHADOW_SIZE: characters' soft shadows do not need the finer texels.
    const int stillSize = f.shadowSize;
    const int size = std::min(f.shadowSize, MOVING_SHADOW_SIZE);
    if (sm.shadowSize != size) {
        MakeDepthMap(sm.shadowFbo, sm.shadowDepth, size, GL_LINEAR);
        sm.shadowSize = size;
    }
    // An orthographic box around the part of the view that receives shadows, its centre
    // snapped to whole texels so edges do not crawl as the camera moves.
    float dist = std::max(f.light->shadowDistance, 1.0f);
    glm::vec3 fwd = f.cam->GetTransform().Forward();
    glm::vec3 centre = f.camPos + fwd * (dist * 0.5f);
    float radius = dist * 0.6f;
    glm::vec3 lc = glm::vec3(f.lightView * glm::vec4(centre, 1.0f));
    float step = 2.0f * radius / static_cast<float>(size);
    lc.x = std::floor(lc.x / step) * step;
    lc.y = std::floor(lc.y / step) * step;
    float depth = radius * 4.0f;
    glm::mat4 proj = glm::orthoLH_NO(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius,
                                     lc.z - depth, lc.z + depth);
    f.lightViewProj = proj * f.lightView;

    // Draws casters into a depth map seen through `vp`.
    auto drawMap = [&](GLuint fbo, int mapSize, const glm::mat4& vp, std::span<const Run> runs,
                       const std::vector<Item>& list, size_t instanceBase) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, mapSize, mapSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        BeginDepthDraw();
        glUseProgram(sm.bakedProgram);
        glUniformMatrix4fv(sm.bakedViewProj, 1, GL_FALSE, glm::value_ptr(vp));
        glUseProgram(sm.program);
        glUniformMatrix4fv(sm.viewProj, 1, GL_FALSE, glm::value_ptr(vp));
        bool bakedBound = false;
        for (const auto& run : runs) {
            if (run.expanded != bakedBound) {
                bakedBound = run.expanded;
                glUseProgram(bakedBound ? sm.bakedProgram : sm.program);
            }
            DrawRun(run, *list[run.first].mesh, *f.batches.instances, instanceBase, true);
            ++m_stats.drawCalls;
            m_stats.shadowCasters += static_cast<int>(run.count);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    };
    if (!lists.casters.empty())
        drawMap(sm.shadowFbo, size, f.lightViewProj, f.batches.shadow, lists.casters,
                f.batches.shadowBase);

    if (f.rebuildStill) sm.redrawWanted = true;
    // A redraw under way is finished first; what changed meanwhile is drawn by the next.
    if (sm.redrawWanted && !sm.drawingBands) {
        sm.redrawWanted = false;
        sm.stillValid = true;
        sm.stillSize = stillSize;
        sm.stillSignature = f.stillSignature;
        sm.stillCount = lists.stillCasters.size();
        sm.stillLightDir = f.lightDir;
        sm.redraw = ++s_stillRedraws;
        ++m_stats.stillShadowRedraws;
        for (const Item& it : lists.stillCasters) {
            RendererRecord& rec = m_records[it.record];
            if (!rec.stillSince) rec.stillSince = sm.redraw;
        }
        sm.StartStillMap(lists.stillCasters, f.lightView, radius, stillSize,
                         std::max(stillShadowBands, 1));
    }
    if (sm.drawingBands) sm.DrawStillBand(m_stats);
    ShadowMaps::StillMap& shown = sm.shown;
    if (sm.shownRedraw && shown.depth) {
        // Where a texel of the still map is smaller than a pixel, blending four of them softens
        // nothing one could see, and reading the nearest one is a quarter of the work for a
        // software rasteriser. A close view (the printing studio) spreads a texel over several
        // pixels, and there the blend keeps the edges from showing steps. The pixel is measured
        // where the middle of the view meets the floor.
        float down = -f.camForward.y;
        float along = down > 0.05f ? std::max(f.camPos.y - shadowFloorHeight, 0.1f) / down
                                   : f.light->shadowDistance * 0.5f;
        float pixel = along / f.pixelsAtUnitDistance;
        GLint filter = shown.texelMetres < pixel ? GL_NEAREST : GL_LINEAR;
        if (filter != shown.filter) {
            glBindTexture(GL_TEXTURE_2D, shown.depth);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            glBindTexture(GL_TEXTURE_2D, 0);
            shown.filter = filter;
        }
    }
    f.movingMapTexture = lists.casters.empty() ? 0 : sm.shadowDepth;
    f.stillMapTexture = sm.shownRedraw && shown.count > 0 ? shown.depth : 0;
    f.stillLightViewProj = shown.lightViewProj;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, f.viewport.x, f.viewport.y);
}

}  // namespace Engine
