// The screen overlay: the UI's quads in pixels, top left origin, over everything and in list
// order, clipped to their rectangles where they have one.
// Reads: the overlay's screen quads (Frame::ui) as GatherQuads sent them to the quad buffer
// (Gpu::quads) from Frame::screenStart. Writes: colour of the screen.

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/RenderInternal.h"

namespace Engine {

using namespace RenderDetail;

void RenderSystem::UiPass(Frame& f) {
    Gpu& g = *m_gpu;
    const UiDrawList* ui = f.ui;
    const size_t screenStart = f.screenStart;
    if (!ui || ui->screen.empty()) return;

    // Pixels with the origin at the top left.
    glm::mat4 ortho =
        glm::ortho(0.0f, static_cast<float>(f.fb.x), static_cast<float>(f.fb.y), 0.0f, -1.0f, 1.0f);
    g.quads.Begin(ortho);
    glDisable(GL_DEPTH_TEST);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const auto& sq = ui->screen;
    bool scissor = false;
    for (size_t i = 0; i < sq.size();) {
        size_t j = i;
        while (j < sq.size() && sq[j].texture == sq[i].texture && sq[j].clip == sq[i].clip) ++j;
        const glm::vec4& clip = sq[i].clip;
        bool wantClip = clip.z > clip.x && clip.w > clip.y;
        if (wantClip) {
            if (!scissor) glEnable(GL_SCISSOR_TEST);
            scissor = true;
            int x0 = static_cast<int>(std::floor(clip.x)), x1 = static_cast<int>(std::ceil(clip.z));
            int y0 = static_cast<int>(std::floor(clip.y)), y1 = static_cast<int>(std::ceil(clip.w));
            glScissor(x0, f.fb.y - y1, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
        } else if (scissor) {
            glDisable(GL_SCISSOR_TEST);
            scissor = false;
        }
        GLuint tex = g.uploads.TextureOf(sq[i].texture);
        g.quads.Draw(screenStart + i, j - i, tex, m_stats);
        i = j;
    }
    if (scissor) glDisable(GL_SCISSOR_TEST);
}

}  // namespace Engine
