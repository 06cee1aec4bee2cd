// The frame's quads, gathered before any is drawn: particles (alpha-blended ones, then additive),
// the overlay's world quads and the debug view's lines when there is a camera, then the overlay's
// screen quads, all sent to the quad buffer at once for the transparent and UI passes to draw.
// Reads: the particle systems, the overlay's list (Frame::ui), debugSegments, the camera.
// Writes: the quad buffer (Gpu::quads), where each kind starts (Frame::alphaParticles ...
// screenStart), RenderStats::particles and uiQuads.

#include <algorithm>

#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderInternal.h"

namespace Engine {

using namespace RenderDetail;

void RenderSystem::GatherQuads(Frame& f) {
    Gpu& g = *m_gpu;
    g.quads.Clear();
    const UiDrawList* ui = f.ui;
    if (f.cam) {
        for (int pass = 0; pass < 2; ++pass)
            for (ParticleSystem* ps : m_particles) {
                if (ps->additive != (pass == 1)) continue;
                for (const auto& p : ps->Particles()) {
                    float fade = 1.0f - p.age / p.lifetime;
                    glm::vec4 c(p.color.r, p.color.g, p.color.b,
                                p.color.a * std::min(1.0f, fade * 3.0f));
                    glm::vec3 r = f.camRight * (p.size * 0.5f), u = f.camUp * (p.size * 0.5f);
                    g.quads.Push({p.position - r + u, {0, 0}, c}, {p.position + r + u, {1, 0}, c},
                                 {p.position + r - u, {1, 1}, c}, {p.position - r - u, {0, 1}, c});
                }
                if (pass == 0) f.alphaParticles = g.quads.Count();
            }
    }
    f.particleQuads = g.quads.Count();
    m_stats.particles = static_cast<int>(f.particleQuads);
    f.worldStart = g.quads.Count();
    if (ui && f.cam)
        for (const WorldQuad& q : ui->world) {
            glm::vec4 c(q.color.r, q.color.g, q.color.b, q.color.a);
            g.quads.Push({q.corners[0], {q.uv.x, q.uv.y}, c}, {q.corners[1], {q.uv.z, q.uv.y}, c},
                         {q.corners[2], {q.uv.z, q.uv.w}, c}, {q.corners[3], {q.uv.x, q.uv.w}, c});
        }
    f.debugStart = g.quads.Count();
    if (f.cam)
        for (const DebugSegment& seg : debugSegments) {
            glm::vec3 d = seg.b - seg.a;
            glm::vec3 side = glm::cross(d, f.camForward);
            float len = glm::length(side);
            if (len < 1e-6f) continue;
            side *= debugLineWidth * 0.5f / len;
            glm::vec4 c(seg.color.r, seg.color.g, seg.color.b, seg.color.a);
            g.quads.Push({seg.a + side, {0, 0}, c}, {seg.b + side, {1, 0}, c},
                         {seg.b - side, {1, 1}, c}, {seg.a - side, {0, 1}, c});
        }
    f.screenStart = g.quads.Count();
    if (ui)
        for (const UiQuad& q : ui->screen) {
            glm::vec4 c(q.color.r, q.color.g, q.color.b, q.color.a);
            g.quads.Push({{q.min.x, q.min.y, 0}, {q.uv.x, q.uv.y}, c},
                         {{q.max.x, q.min.y, 0}, {q.uv.z, q.uv.y}, c},
                         {{q.max.x, q.max.y, 0}, {q.uv.z, q.uv.w}, c},
                         {{q.min.x, q.max.y, 0}, {q.uv.x, q.uv.w}, c});
        }
    m_stats.uiQuads = static_cast<int>(g.quads.Count() - f.worldStart);
    g.quads.Upload();
}

}  // namespace Engine
