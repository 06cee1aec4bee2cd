// Opaque batches: the main camera's view of every opaque run, front to back so that what they
// hide fails the depth test before it is shaded, lit by the key light and darkened by the maps
// that can reach each batch.
// Reads: Gpu::mainRuns (BatchPass) and the items they draw (Gpu::lists), the maps' textures
// and matrices in the Frame (ShadowPass), the camera (BeginFrame). Writes: colour and depth of
// the screen, the per-frame uniforms of the mesh programs, Frame::stillMap, cameraMap,
// firstTransparentRun and what is bound (meshPass), for the transparent batches that follow.

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Light.h"
#include "engine/render/RenderInternal.h"

namespace Engine {

using namespace RenderDetail;

void RenderSystem::OpaquePass(Frame& f) {
    Gpu& g = *m_gpu;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // left-handed world: outward faces wind clockwise on screen
    glDisable(GL_BLEND);
    const Light* light = f.light;
    glm::vec3 ldir =
        light ? glm::normalize(light->Direction()) : glm::normalize(glm::vec3(0.3f, -1, 0.5f));
    Color lc = light ? light->color : Color{1, 1, 1, 1};
    float li = light ? light->intensity : 1.0f;
    Color amb = light ? light->ambient : Color{0.6f, 0.6f, 0.65f, 1};
    // The shaders read the light's maps in texture space: [-1, 1] to [0, 1] on every axis.
    const glm::mat4 toTexture = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    g.shaders.SetFrameUniforms({f.viewProj, toTexture * f.lightViewProj,
                                toTexture * f.stillLightViewProj, ldir,
                                glm::vec3(lc.r, lc.g, lc.b) * li, glm::vec3(amb.r, amb.g, amb.b),
                                f.camPos, f.shadows ? light->shadowStrength : 0.0f});
    f.stillMap = f.shadows && f.stillMapTexture != 0;
    f.cameraMap = f.shadows && f.movingMapTexture != 0;
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, f.stillMap ? f.stillMapTexture : 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, f.cameraMap ? f.movingMapTexture : 0);
    // The opaque runs come first (BatchPass sorts them so).
    size_t end = 0;
    while (end < g.mainRuns.size() && !g.mainRuns[end].transparent) ++end;
    f.firstTransparentRun = end;
    g.DrawMainRuns(0, end, f.stillMap, f.cameraMap, flushAfterTriangles, f.meshPass, m_stats);
}

}  // namespace Engine
