// Opaque batches: the main camera's view of every opaque run, front to back so that what they
// hide fails the depth test before it is shaded, lit by the key light and darkened by the maps
// that can reach each batch. DrawMainRuns, here, draws main-pass runs for it and for the
// transparent pass, with the mesh programs (Gpu::shaders) and textures (Gpu::uploads).
// Reads: the main runs and their instances (Frame::batches) and the items they draw
// (Frame::lists), the maps' textures and matrices in the Frame (ShadowPass), the camera
// (BeginFrame). Writes: colour and depth of the screen, the per-frame uniforms of the mesh
// programs, Frame::stillMap, cameraMap, firstTransparentRun and what is bound (meshPass), for
// the transparent batches that follow.

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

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
    while (end < f.batches.main.size() && !f.batches.main[end].transparent) ++end;
    f.firstTransparentRun = end;
    DrawMainRuns(f, 0, end);
}

void RenderSystem::DrawMainRuns(Frame& f, size_t begin, size_t end) {
    Gpu& g = *m_gpu;
    const bool stillMap = f.stillMap, cameraMap = f.cameraMap;
    MeshPassState& pass = f.meshPass;
    RenderStats& stats = m_stats;
    for (size_t r = begin; r < end; ++r) {
        const Run& run = f.batches.main[r];
        const Item& it = f.lists->items[run.first];
        const DrawState& st = s_states[it.state];
        // The program has just what the surface uses: opaque ones no discard, baked batches
        // no instance transforms, and only the shadow maps that can darken it.
        uint32_t variant =
            (run.expanded ? VARIANT_BAKED : 0u) | (st.transparent ? VARIANT_CUTOUT : 0u) |
            (st.texture ? VARIANT_TEXTURED : 0u) | (st.fresnel ? VARIANT_FRESNEL : 0u);
        if (st.kind == ShaderKind::Arc) variant |= VARIANT_ARC | VARIANT_CUTOUT;
        if (st.kind == ShaderKind::Lit) {
            variant |= VARIANT_LIT;
            if (it.receiveShadows && stillMap) variant |= VARIANT_STILL_SHADOWS;
            if (it.receiveShadows && cameraMap && (it.key & MOVING_SHADOWS_BIT)) {
                variant |= VARIANT_CAMERA_SHADOWS;
                stats.movingShadowReceivers += static_cast<int>(run.count);
            }
        }
        if (variant != pass.boundVariant) {
            pass.boundVariant = variant;
            pass.program = g.shaders.Use(variant);
            pass.boundState = UINT32_MAX;
        }
        if (!pass.program) continue;
        const ShaderLibrary::Program& mp = *pass.program;
        if (it.state != pass.boundState) {
            pass.boundState = it.state;
            glUniform4f(mp.rimColor, st.rim.r, st.rim.g, st.rim.b, st.rim.a);
            glUniform1f(mp.arc, st.arc);
            glUniform4fv(mp.uvScaleOffset, 1, glm::value_ptr(st.uvScaleOffset));
            glActiveTexture(GL_TEXTURE0);
            GLuint tex = g.uploads.TextureOf(st.texture);
            glBindTexture(GL_TEXTURE_2D, tex);
            if (st.texture && st.uvScaleOffset != glm::vec4(1, 1, 0, 0)) {
                // Tiled textures repeat whatever their own wrap setting says.
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            }
        }
        DrawRun(run, *it.mesh, *f.batches.instances, 0, false);
        const int count = static_cast<int>(run.count);
        const int triangles = count * static_cast<int>(it.mesh->indices.size() / 3);
        ++stats.drawCalls;
        stats.instances += count;
        stats.triangles += triangles;
        pass.unflushed += triangles;
        if (flushAfterTriangles > 0 && pass.unflushed >= flushAfterTriangles) {
            glFlush();
            pass.unflushed = 0;
            ++stats.flushes;
        }
    }
}

}  // namespace Engine
