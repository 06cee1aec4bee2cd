// See-through things over the opaque scene: transparent batches back to front, then particles
// (alpha-blended, then additive), the world-space overlay quads and the debug view's lines, all
// testing depth against the opaque pass without writing it.
// Reads: Gpu::mainRuns from Frame::firstTransparentRun and what the opaque pass bound, the
// particle systems, the overlay's world quads (Frame::ui), debugSegments, the camera. Writes:
// colour of the screen; Gpu::quads (particles, world quads, debug lines) and the quad buffer;
// Frame::worldStart, where the overlay's quads begin.

#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderInternal.h"

namespace Engine {

using namespace RenderDetail;

void RenderSystem::TransparentPass(Frame& f) {
    Gpu& g = *m_gpu;
    if (f.firstTransparentRun < g.mainRuns.size()) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        g.DrawMainRuns(f.firstTransparentRun, g.mainRuns.size(), f.stillMap, f.cameraMap,
                       flushAfterTriangles, f.meshPass, m_stats);
    }
    glBindVertexArray(0);

    size_t alphaParticles = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (ParticleSystem* ps : m_particles) {
            if (ps->additive != (pass == 1)) continue;
            for (const auto& p : ps->Particles()) {
                float fade = 1.0f - p.age / p.lifetime;
                glm::vec4 c(p.color.r, p.color.g, p.color.b,
                            p.color.a * std::min(1.0f, fade * 3.0f));
                glm::vec3 r = f.camRight * (p.size * 0.5f), u = f.camUp * (p.size * 0.5f);
                g.quads.push_back({p.position - r + u, {0, 0}, c});
                g.quads.push_back({p.position + r + u, {1, 0}, c});
                g.quads.push_back({p.position + r - u, {1, 1}, c});
                g.quads.push_back({p.position - r - u, {0, 1}, c});
            }
            if (pass == 0) alphaParticles = g.quads.size() / 4;
        }
    const size_t particleQuads = g.quads.size() / 4;
    m_stats.particles = static_cast<int>(particleQuads);
    const UiDrawList* ui = f.ui;
    const size_t worldStart = f.worldStart = g.quads.size() / 4;
    if (ui)
        for (const WorldQuad& q : ui->world) {
            glm::vec4 c(q.color.r, q.color.g, q.color.b, q.color.a);
            g.quads.push_back({q.corners[0], {q.uv.x, q.uv.y}, c});
            g.quads.push_back({q.corners[1], {q.uv.z, q.uv.y}, c});
            g.quads.push_back({q.corners[2], {q.uv.z, q.uv.w}, c});
            g.quads.push_back({q.corners[3], {q.uv.x, q.uv.w}, c});
        }
    const size_t debugStart = g.quads.size() / 4;
    for (const DebugSegment& seg : debugSegments) {
        glm::vec3 d = seg.b - seg.a;
        glm::vec3 side = glm::cross(d, f.camForward);
        float len = glm::length(side);
        if (len < 1e-6f) continue;
        side *= debugLineWidth * 0.5f / len;
        glm::vec4 c(seg.color.r, seg.color.g, seg.color.b, seg.color.a);
        g.quads.push_back({seg.a + side, {0, 0}, c});
        g.quads.push_back({seg.b + side, {1, 0}, c});
        g.quads.push_back({seg.b - side, {1, 1}, c});
        g.quads.push_back({seg.a - side, {0, 1}, c});
    }
    const size_t debugEnd = g.quads.size() / 4;
    if (debugEnd == 0) return;

    g.UploadQuads(0);
    glEnable(GL_DEPTH_TEST);
    glUniformMatrix4fv(g.quadViewProj, 1, GL_FALSE, glm::value_ptr(f.viewProj));
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    g.DrawQuads(g.quads.data(), alphaParticles, g.dotTexture, m_stats);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    g.DrawQuads(g.quads.data() + alphaParticles * 4, particleQuads - alphaParticles, g.dotTexture,
                m_stats);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // World quads in runs of one texture.
    for (size_t i = 0; ui && i < ui->world.size();) {
        size_t j = i;
        while (j < ui->world.size() && ui->world[j].texture == ui->world[i].texture) ++j;
        GLuint tex = g.TextureOf(ui->world[i].texture);
        g.DrawQuads(g.quads.data() + (worldStart + i) * 4, j - i, tex, m_stats);
        i = j;
    }
    if (debugEnd > debugStart) {
        glDisable(GL_DEPTH_TEST);  // the debug view shows what geometry hides
        g.DrawQuads(g.quads.data() + debugStart * 4, debugEnd - debugStart, g.TextureOf(nullptr),
                    m_stats);
    }
}

}  // namespace Engine
