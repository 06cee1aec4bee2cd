// Gather and cull: walks the renderers once and sorts them into what this frame draws.
// Reads: the renderers and their records (each one's still-caster count and distant flag, which
// it updates), the main camera's view (Frame::viewProj, camPos, camForward), the key light and
// which still map the shadow pass shows and what its latest was drawn for (its ShadowMaps, as
// the last frame left them). Writes: its own draw lists (Gpu::lists), handed to the later passes
// as Frame::lists: items (visible, sorted by batch key and depth; the moving shadows bit set
// where a moving caster's shadow may fall), casters (moving shadow casters that can reach the
// view, with those at rest that the shown still map does not hold yet) and stillCasters (casters
// at rest); and in the Frame the light, its view and whether the still map must be drawn anew.

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Transform.h"
#include "engine/render/Light.h"
#include "engine/render/RenderInternal.h"
#include "engine/render/Renderer.h"

namespace Engine {

using namespace RenderDetail;

void DrawLists::MarkMovingShadowReceivers(const glm::mat4& lightView) {
    // A point is in a caster's shadow only where the caster covers it seen along the light, so
    // footprints in the light's view plane decide, conservatively: the rectangle around each
    // mesh's bounding box as it lies in the world.
    const glm::mat3 toLight(lightView);
    auto footprint = [&](const Item& it, glm::vec2& lo, glm::vec2& hi) {
        const glm::mat4& m = *it.model;
        glm::vec2 c(lightView * (m * glm::vec4(it.mesh->boundsCenter, 1.0f)));
        glm::mat3 a = toLight * glm::mat3(m);
        glm::vec3 e = it.mesh->boundsExtents;
        glm::vec2 half(std::abs(a[0][0]) * e.x + std::abs(a[1][0]) * e.y + std::abs(a[2][0]) * e.z,
                       std::abs(a[0][1]) * e.x + std::abs(a[1][1]) * e.y + std::abs(a[2][1]) * e.z);
        lo = c - half;
        hi = c + half;
    };
    glm::vec2 gridLo(std::numeric_limits<float>::max()), gridHi(-gridLo);
    casterFootprints.resize(casters.size());
    for (size_t i = 0; i < casters.size(); ++i) {
        auto& [lo, hi] = casterFootprints[i];
        footprint(casters[i], lo, hi);
        gridLo = glm::min(gridLo, lo);
        gridHi = glm::max(gridHi, hi);
    }
    const glm::vec2 cellsPerMetre = float(SHADE_GRID) / glm::max(gridHi - gridLo, glm::vec2(1e-3f));
    auto cells = [&](glm::vec2 lo, glm::vec2 hi, glm::ivec2& a, glm::ivec2& b) {
        a = glm::clamp(glm::ivec2(glm::floor((lo - gridLo) * cellsPerMetre)), 0, SHADE_GRID - 1);
        b = glm::clamp(glm::ivec2(glm::floor((hi - gridLo) * cellsPerMetre)), 0, SHADE_GRID - 1);
    };
    std::fill(shadeGrid.begin(), shadeGrid.end(), uint8_t{0});
    for (const auto& [lo, hi] : casterFootprints) {
        glm::ivec2 a, b;
        cells(lo, hi, a, b);
        for (int y = a.y; y <= b.y; ++y)
            std::fill_n(&shadeGrid[static_cast<size_t>(y) * SHADE_GRID + a.x], b.x - a.x + 1,
                        uint8_t{1});
    }
    for (Item& it : items) {
        if (!it.receiveShadows) continue;
        glm::vec2 lo, hi;
        glm::ivec2 a, b;
        footprint(it, lo, hi);
        if (hi.x < gridLo.x || hi.y < gridLo.y || lo.x > gridHi.x || lo.y > gridHi.y) continue;
        cells(lo, hi, a, b);
        bool reached = false;
        for (int y = a.y; y <= b.y && !reached; ++y)
            for (int x = a.x; x <= b.x && !reached; ++x)
                reached = shadeGrid[static_cast<size_t>(y) * SHADE_GRID + x] != 0;
        if (reached) it.key |= MOVING_SHADOWS_BIT;
    }
}

void RenderSystem::GatherPass(Frame& f) {
    Gpu& g = *m_gpu;
    DrawLists& lists = g.lists;
    // The shadow pass's maps as the last frame left them: read, never written, here.
    const ShadowMaps& shadowMaps = g.shadowMaps;
    glm::vec4 planes[6];
    FrustumPlanes(f.viewProj, planes);
    Light* light = f.light = MainLight();
    const bool shadows = f.shadows = light && light->shadows && light->shadowStrength > 0.0f;
    const glm::vec3 lightDir = f.lightDir =
        light ? glm::normalize(light->Direction()) : glm::vec3(0, -1, 0);
    lists.items.clear();
    lists.casters.clear();
    lists.stillCasters.clear();
    uint64_t stillSignature = 0;
    bool stillChanged = false;
    for (RendererRecord& rec : m_records) {
        Renderer* r = rec.renderer;
        if (!r) continue;
        const Mesh* mesh = r->RenderMesh();
        if (!mesh || mesh->indices.empty()) continue;
        const Material* mat = r->SharedMaterial().get();
        const glm::mat4& model = r->GetTransform().LocalToWorld();
        uint32_t state = StateOf(mat);
        Item it{0, &model, mat ? mat->color : Color{}, mesh, state, r->receiveShadows};
        float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                glm::length(glm::vec3(model[2]))});
        glm::vec3 centre = glm::vec3(model * glm::vec4(mesh->boundsCenter, 1.0f));
        float radius = mesh->boundsRadius * scale;
        it.version = r->GetTransform().Version();
        it.owner = (static_cast<uint64_t>(r->SlotIndex()) << 32) | r->Generation();
        it.record = static_cast<uint32_t>(&rec - m_records.data());
        // A warm-up draws what is out of view too: it may come into view in the next frames.
        bool visible = m_warming || SphereVisible(planes, centre, radius);
        const bool caster = shadows && r->castShadows && !s_states[state].transparent;
        if (caster) {
            // A caster that has not moved for a while goes into the cached still map; a
            // still one that moves comes out of it again (and the map is drawn anew).
            const uint32_t version = r->GetTransform().Version();
            if (version != rec.castVersion || mesh != rec.castMesh) {
                rec.castVersion = version;
                rec.castMesh = mesh;
                rec.stillFrames = 0;
                if (rec.stillCaster) stillChanged = true;
                rec.stillCaster = false;
                rec.stillSince = 0;
            } else if (!rec.stillCaster && ++rec.stillFrames >= STILL_FRAMES) {
                rec.stillCaster = true;
                stillChanged = true;
            }
        }
        // Casters at rest far beyond the shadowed range are left out of the cached map:
        // fitted round a distant part of the world too (another room, a studio far off),
        // its texels would grow to steps on the screen.
        const bool farAtRest =
            caster && rec.stillCaster &&
            glm::length(centre - f.camPos) - radius > STILL_REACH * light->shadowDistance;
        if (farAtRest) {
            rec.stillSince = 0;  // out of the maps drawn from now on
        } else if (caster && rec.stillCaster) {
            it.key = mesh->Id();
            lists.stillCasters.push_back(it);
            stillSignature += (reinterpret_cast<uintptr_t>(r) | 1u) * 0x9E3779B97F4A7C15ull;
        }
        // Until the still map shown holds it, a caster at rest is drawn with the moving ones.
        const bool inShownMap =
            rec.stillCaster && rec.stillSince != 0 && rec.stillSince <= shadowMaps.shownRedraw;
        if (caster && !farAtRest && !inShownMap) {
            // An object out of view still counts when its shadow, thrown along the light
            // down to the floor height, may reach into view.
            bool casts = visible;
            if (!casts) {
                float drop = std::max(centre.y + radius - shadowFloorHeight, 0.0f);
                float reach = std::min(drop / std::max(-lightDir.y, 0.1f), light->shadowDistance);
                casts = SweptSphereVisible(planes, centre, centre + lightDir * reach, radius);
            }
            if (casts) {
                it.key = mesh->Id();
                lists.casters.push_back(it);
            }
        }
        if (!visible) {
            ++m_stats.culled;
            continue;
        }
        it.depth = glm::dot(centre - f.camPos, f.camForward);
        // Small on the screen: fewer facets, in the view only (the shadow keeps its caster, so
        // the still map is not drawn again when the camera comes nearer).
        if (const Mesh* distant = mesh->Distant()) {
            const float pixels = radius * f.pixelsAtUnitDistance / std::max(it.depth, 1e-3f);
            rec.distant = pixels < (rec.distant ? NEAR_AGAIN_PIXELS : DISTANT_PIXELS);
            if (rec.distant) it.mesh = mesh = distant;
        }
        it.key = (static_cast<uint64_t>(s_states[state].transparent) << 63) |
                 (static_cast<uint64_t>(r->receiveShadows) << 62) |
                 (static_cast<uint64_t>(state & 0x1FFFFFFF) << 32) | mesh->Id();
        lists.items.push_back(it);
    }
    glm::mat4& lightView = f.lightView;
    if (shadows) {
        glm::vec3 up = std::abs(lightDir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        lightView = glm::lookAtLH(glm::vec3(0), lightDir, up);
        if (!lists.casters.empty()) lists.MarkMovingShadowReceivers(lightView);
    }
    auto byKey = [](const Item& a, const Item& b) { return a.key < b.key; };
    // Within a batch too, opaque copies go front to back so that hidden fragments fail the
    // depth test before they are shaded (piles of shirts hide most of themselves);
    // see-through ones back to front.
    std::sort(lists.items.begin(), lists.items.end(), [](const Item& a, const Item& b) {
        if (a.key != b.key) return a.key < b.key;
        return (a.key >> 63) ? a.depth > b.depth : a.depth < b.depth;
    });
    std::sort(lists.casters.begin(), lists.casters.end(), byKey);
    const int shadowSize = f.shadowSize = std::clamp(shadowMapSize, 256, 4096);
    f.rebuildStill = shadows && (stillChanged ||
                                 shadowMaps.StillMapStale(stillSignature, lists.stillCasters.size(),
                                                          lightDir, shadowSize));
    f.stillSignature = stillSignature;
    f.lists = &lists;
}

}  // namespace Engine
