// See-through things over the opaque scene: transparent batches back to front, then particles
// (alpha-blended, then additive), the world-space overlay quads and the debug view's lines, all
// testing depth against the opaque pass without writing it.
// Reads: the main runs (Frame::batches) from Frame::firstTransparentRun and what the opaque pass
// bound, the quads GatherQuads sent (Gpu::quads, where each kind starts in the Frame), the
// particles' dot texture, the camera. Writes: colour of the screen.

#include <algorithm>

#include "engine/render/RenderInternal.h"

namespace Engine {

using namespace RenderDetail;

void RenderSystem::TransparentPass(Frame& f) {
    Gpu& g = *m_gpu;
    if (f.firstTransparentRun < f.batches.main.size()) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        DrawMainRuns(f, f.firstTransparentRun, f.batches.main.size());
    }
    glBindVertexArray(0);

    const size_t alphaParticles = f.alphaParticles, particleQuads = f.particleQuads;
    const size_t worldStart = f.worldStart, debugStart = f.debugStart, debugEnd = f.screenStart;
    if (debugEnd == 0) return;
    const UiDrawList* ui = f.ui;

    g.quads.Begin(f.viewProj);
    glEnable(GL_DEPTH_TEST);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    g.quads.Draw(0, alphaParticles, g.uploads.Dot(), m_stats);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    g.quads.Draw(alphaParticles, particleQuads - alphaParticles, g.uploads.Dot(), m_stats);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // World quads in runs of one texture.
    for (size_t i = 0; ui && i < ui->world.size();) {
        size_t j = i;
        while (j < ui->world.size() && ui->world[j].texture == ui->world[i].texture) ++j;
        GLuint tex = g.uploads.TextureOf(ui->world[i].texture);
        g.quads.Draw(worldStart + i, j - i, tex, m_stats);
        i = j;
    }
    if (debugEnd > debugStart) {
        glDisable(GL_DEPTH_TEST);  // the debug view shows what geometry hides
        g.quads.Draw(debugStart, debugEnd - debugStart, g.uploads.TextureOf(nullptr), m_stats);
    }
}

}  // namespace Engine
