// Shadow maps: depth seen from the key light. The moving casters are drawn every frame into a
// map whose box follows the camera; the casters at rest into a cached map around all of them,
// drawn again only when one of them moves, comes or goes, or the light turns.
// Reads: the casters of the draw lists (Gpu::lists), their runs and instances (BatchPass), the
// light and its view (GatherPass). Writes: its own ShadowMaps (the two depth maps, what the
// still map was drawn for, how it is read) and, for the passes after it, Frame::lightViewProj,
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

void ShadowMaps::Release() {
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (stillFbo) glDeleteFramebuffers(1, &stillFbo);
    GLuint textures[] = {shadowDepth, stillDepth};
    glDeleteTextures(2, textures);
    *this = ShadowMaps{};
}

void RenderSystem::ShadowPass(Frame& f) {
    Gpu& g = *m_gpu;
    ShadowMaps& sm = g.shadowMaps;
    if (!f.shadows) {
        sm.stillValid = false;
        return;
    }
    // The still map has the size asked for; the moving casters' map, drawn again every frame,
    // at most MOVING_SHADOW_SIZE: characters' soft shadows do not need the finer texels.
    const int stillSize = f.shadowSize;
    const int size = std::min(f.shadowSize, MOVING_SHADOW_SIZE);
    // 16-bit depth: plenty for the few metres the biases work in, and every lookup of a pixel
    // reads half the memory it would from a 24-bit map (the bandwidth a software rasteriser
    // and a phone's GPU are short of).
    // `filter`: how the map is read. The moving casters' map blends the 2 x 2 texels round each
    // point, a soft edge one texel wide; the still map too, unless its texels are finer than the
    // screen's pixels (see below).
    auto makeDepth = [](GLuint& fbo, GLuint& tex, int size, GLint filter) {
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
    };
    if (sm.shadowSize != size) {
        makeDepth(sm.shadowFbo, sm.shadowDepth, size, GL_LINEAR);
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
    auto drawMap = [&](GLuint fbo, int mapSize, const glm::mat4& vp,
                       const std::vector<Gpu::Run>& runs, const std::vector<Item>& list,
                       size_t instanceBase) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, mapSize, mapSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // Only faces turned to the light write depth: half the triangles, and the
        // slope bias below keeps them off the lit surfaces they belong to.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        glDisable(GL_BLEND);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(g.shadowBakedProgram);
        glUniformMatrix4fv(g.shadowBakedViewProj, 1, GL_FALSE, glm::value_ptr(vp));
        glUseProgram(g.shadowProgram);
        glUniformMatrix4fv(g.shadowViewProj, 1, GL_FALSE, glm::value_ptr(vp));
        bool bakedBound = false;
        for (const auto& run : runs) {
            if (run.expanded != bakedBound) {
                bakedBound = run.expanded;
                glUseProgram(bakedBound ? g.shadowBakedProgram : g.shadowProgram);
            }
            g.DrawRun(run, *list[run.first].mesh, instanceBase, true);
            ++m_stats.drawCalls;
            m_stats.shadowCasters += static_cast<int>(run.count);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    };
    if (!g.lists.casters.empty())
        drawMap(sm.shadowFbo, size, f.lightViewProj, g.shadowRuns, g.lists.casters,
                g.lists.items.size());

    if (f.rebuildStill) {
        // A box around every still caster, seen along the light: each mesh's own box as it
        // lies in the world, which fits long walls and flat floors far more tightly than their
        // bounding spheres, so the map's texels are spent where the casters are.
        const glm::mat3 toLight(f.lightView);
        glm::vec3 lo(std::numeric_limits<float>::max()), hi(-lo);
        for (const Item& it : g.lists.stillCasters) {
            const glm::mat4& m = *it.model;
            glm::vec3 c = glm::vec3(f.lightView * (m * glm::vec4(it.mesh->boundsCenter, 1.0f)));
            glm::mat3 a = toLight * glm::mat3(m);
            glm::vec3 e = it.mesh->boundsExtents;
            glm::vec3 half(glm::abs(a[0]) * e.x + glm::abs(a[1]) * e.y + glm::abs(a[2]) * e.z);
            lo = glm::min(lo, c - half);
            hi = glm::max(hi, c + half);
        }
        if (!g.lists.stillCasters.empty()) {
            // Made when first needed: the first frames, before anything has stood still for
            // long, need no still map.
            if (sm.stillTextureSize != stillSize) {
                makeDepth(sm.stillFbo, sm.stillDepth, stillSize, GL_LINEAR);
                sm.stillTextureSize = stillSize;
                sm.stillFilter = GL_LINEAR;
            }
            glm::vec3 mid = (lo + hi) * 0.5f;
            // Two texels of margin keep the casters off the edge, whose texels the clamp repeats
            // outwards.
            float half = std::max({(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, 0.5f}) *
                         (1.0f + 4.0f / static_cast<float>(stillSize));
            // The camera map's depth range where it suffices, so the depth bias means
            // the same distance in both maps.
            float halfDepth = std::max((hi.z - lo.z) * 0.5f + 1.0f, radius * 4.0f);
            sm.stillLightViewProj =
                glm::orthoLH_NO(mid.x - half, mid.x + half, mid.y - half, mid.y + half,
                                mid.z - halfDepth, mid.z + halfDepth) *
                f.lightView;
            sm.stillTexelMetres = 2.0f * half / static_cast<float>(stillSize);
            drawMap(sm.stillFbo, stillSize, sm.stillLightViewProj, g.stillRuns,
                    g.lists.stillCasters, g.lists.items.size() + g.lists.casters.size());
        }
        sm.stillValid = true;
        sm.stillSize = stillSize;
        sm.stillSignature = f.stillSignature;
        sm.stillCount = g.lists.stillCasters.size();
        sm.stillLightDir = f.lightDir;
        ++m_stats.stillShadowRedraws;
    }
    if (sm.stillValid && sm.stillDepth) {
        // Where a texel of the still map is smaller than a pixel, blending four of them softens
        // nothing one could see, and reading the nearest one is a quarter of the work for a
        // software rasteriser. A close view (the printing studio) spreads a texel over several
        // pixels, and there the blend keeps the edges from showing steps. The pixel is measured
        // where the middle of the view meets the floor.
        float down = -f.camForward.y;
        float along = down > 0.05f ? std::max(f.camPos.y - shadowFloorHeight, 0.1f) / down
                                   : f.light->shadowDistance * 0.5f;
        float pixel = along / f.pixelsAtUnitDistance;
        GLint filter = sm.stillTexelMetres < pixel ? GL_NEAREST : GL_LINEAR;
        if (filter != sm.stillFilter) {
            glBindTexture(GL_TEXTURE_2D, sm.stillDepth);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            glBindTexture(GL_TEXTURE_2D, 0);
            sm.stillFilter = filter;
        }
    }
    f.movingMapTexture = g.lists.casters.empty() ? 0 : sm.shadowDepth;
    f.stillMapTexture = sm.stillValid && sm.stillCount > 0 ? sm.stillDepth : 0;
    f.stillLightViewProj = sm.stillLightViewProj;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, f.fb.x, f.fb.y);
}

}  // namespace Engine
