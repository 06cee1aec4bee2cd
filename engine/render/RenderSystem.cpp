/*
 * Keeps the lists of scene objects, owns the GPU side and draws one frame as a chain of passes
 * that share a Frame on the stack. Step runs in the Render phase: it draws, then gives time to
 * shader preparation and turns a failed upload into a failed scene. m_gpu is the switch for all
 * drawing, filled only once Gpu::Create has succeeded and emptied by ReleaseGpu. The lists do not
 * depend on it, so components can be listed before a GPU exists and stay listed after it is gone.
 */
#include "engine/render/RenderSystem.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderInternal.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/UiDrawSource.h"

namespace Engine {

using namespace RenderDetail;

// =============================================================================================
// Service
// =============================================================================================

RenderSystem::RenderSystem(World& world) : m_world(world) {
    world.Subscribe(FramePhase::Render, this);
}

RenderSystem::~RenderSystem() {
    // The platform releases the GPU first; this is only the safety net for tests that forget.
    if (m_gpu) ReleaseGpu();
    m_world.Unsubscribe(this);
}

// Builds into a local Gpu and moves it into m_gpu last, so after a failure HasGpu is still false.
// A call while a GPU exists returns true and changes nothing.
bool RenderSystem::InitializeGpu(std::string& error) {
    if (m_gpu) return true;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || std::strstr(version, "OpenGL ES 3") == nullptr) {
        error = std::string("the renderer needs an OpenGL ES 3 context, got ") +
                (version ? version : "no context");
        return false;
    }
    auto gpu = std::make_unique<Gpu>();
    // Software rasterisers (Mesa's llvmpipe and softpipe) run the whole vertex pipeline once
    // per instance; there baking batches on the CPU is several times faster. PRINTSHOP_INSTANCING
    // ("gpu" or "cpu") overrides the choice.
    const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string rn = rendererName ? rendererName : "";
    const bool software =
        rn.find("llvmpipe") != std::string::npos || rn.find("softpipe") != std::string::npos;
    expandOnCpu = software;
    // An empty variable is ignored, and a value other than "cpu" selects GPU instances.
    // flushAfterTriangles follows the rasteriser, not this override: "gpu" on llvmpipe gives
    // expandOnCpu false but still flushes after 4000 triangles.
    if (const char* env = std::getenv("PRINTSHOP_INSTANCING"); env && *env)
        expandOnCpu = std::string(env) == "cpu";
    flushAfterTriangles = software ? 4000 : 0;
    if (!gpu->Create(expandOnCpu, programCacheFile, checkShadersLater, error)) return false;
    BeginContext();
    m_gpu = std::move(gpu);
    return true;
}

bool RenderSystem::Gpu::Create(bool bakedBatches, const std::filesystem::path& programCacheFile,
                               bool checkShadersLater, std::string& error) {
    // No Release is needed on this failure: the shader library frees its own programs before it
    // returns false.
    if (!shaders.Create(bakedBatches, programCacheFile, checkShadersLater, error)) return false;
    if (!shadowMaps.Start(error) || !quads.Start(error) ||
        (!checkShadersLater && !FinishPrograms(error))) {
        Release();  // what was made before the failure
        return false;
    }
    this->bakedBatches = bakedBatches;
    uploads.Create();
    batches.instances.Create();
    return true;
}

bool RenderSystem::Gpu::FinishPrograms(std::string& error) {
    if (!shaders.FinishChecks(error) || !shadowMaps.Finish(error) || !quads.Finish(error))
        return false;
    // Where batches are baked, the rasteriser is a software one.
    if (bakedBatches) shadowMaps.WarmPrograms();
    return true;
}

void RenderSystem::Gpu::Release() {
    shaders.Release();
    batches.Release();
    shadowMaps.Release();
    quads.Release();
    uploads.Release();
}

bool RenderSystem::FinishGpuChecks(std::string& error) {
    if (!m_gpu) {
        error = "no GPU";
        return false;
    }
    if (m_gpu->FinishPrograms(error)) return true;
    ReleaseGpu();
    return false;
}

bool RenderSystem::PrepareShaders(double seconds) {
    return !m_gpu || m_gpu->shaders.Prepare(seconds, programCacheFile);
}

int RenderSystem::ProgramsFromCache() const {
    return m_gpu ? m_gpu->shaders.FromCache() : 0;
}

bool RenderSystem::KeepsProgramBinaries() const {
    return m_gpu && m_gpu->shaders.KeepsBinaries();
}

bool RenderSystem::CompileAllShaderVariants(std::string& error, int& count) {
    count = 0;
    if (!m_gpu) {
        error = "no GPU";
        return false;
    }
    return m_gpu->shaders.BuildAll(error, count);
}

// Order matters: FlushDead and Release work on GL objects, so both run before EndContext. A second
// call finds m_gpu null and returns, so the destructor may follow an earlier release.
void RenderSystem::ReleaseGpu() {
    if (!m_gpu) return;
    FlushDead();
    m_gpu->Release();
    // Meshes and textures still alive keep names of this context; the generation marks them stale
    // and the next context uploads them again.
    EndContext();
    m_gpu.reset();
}

void RenderSystem::Step(FramePhase phase, float) {
    if (phase != FramePhase::Render || !m_gpu) return;
    if (warmUpNextFrame) {
        // Cleared before the drawing, so a request warms up one frame only.
        warmUpNextFrame = false;
        WarmUp();
    } else {
        RenderFrame();
    }
    // Runs after the drawing, so a variant this frame needed was already compiled by its pass.
    // Once ready is set, later frames skip the call.
    if (prepareShadersPerFrame > 0.0 && !m_gpu->shaders.ready)
        m_gpu->shaders.ready = PrepareShaders(prepareShadersPerFrame);
    if (const std::string failure = m_gpu->uploads.TakeFailure(); !failure.empty()) {
        // What needs the texture would show blank: the run stops instead.
        m_world.FailScene("renderer: " + failure + "; the scene cannot be drawn as made");
    }
}

// --- lists ------------------------------------------------------------------------------------

namespace {
// A second add of the same object is ignored. The order of adding is kept and has meaning:
// MainCamera and MainLight take the earliest entry.
template <class T>
void AddUnique(std::vector<T*>& list, T& item) {
    if (std::find(list.begin(), list.end(), &item) == list.end()) list.push_back(&item);
}
// Erases in place instead of swapping with the last entry, which could change which camera or
// light comes first. An object that is not listed is ignored.
template <class T>
void RemoveKeepOrder(std::vector<T*>& list, T& item) {
    auto it = std::find(list.begin(), list.end(), &item);
    if (it != list.end()) list.erase(it);
}
}  // namespace

// Takes the slot freed last before growing the table. With slots 0 to 2 in use and 1 given back,
// the next renderer gets 1 and the one after it 3.
int RenderSystem::AddRenderer(Renderer& r) {
    int slot;
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
    } else {
        slot = static_cast<int>(m_records.size());
        m_records.emplace_back();
    }
    // Replaces the whole record, so a reused slot does not inherit the shadow caching state of the
    // renderer that had it before.
    m_records[static_cast<size_t>(slot)] = RendererRecord{&r};
    return slot;
}

void RenderSystem::RemoveRenderer(const Renderer& r, int slot) {
    // A slot that is not this renderer's is left alone: it belongs to someone else.
    if (slot < 0 || static_cast<size_t>(slot) >= m_records.size() ||
        m_records[static_cast<size_t>(slot)].renderer != &r)
        return;
    // The cleared pointer makes a second removal fail the check above, so a slot cannot enter the
    // free list twice.
    m_records[static_cast<size_t>(slot)] = RendererRecord{};
    m_freeSlots.push_back(slot);
}

void RenderSystem::AddCamera(Camera& c) {
    AddUnique(m_cameras, c);
}
void RenderSystem::RemoveCamera(Camera& c) {
    RemoveKeepOrder(m_cameras, c);
}
void RenderSystem::AddLight(Light& l) {
    AddUnique(m_lights, l);
}
void RenderSystem::RemoveLight(Light& l) {
    RemoveKeepOrder(m_lights, l);
}
void RenderSystem::AddParticles(ParticleSystem& p) {
    AddUnique(m_particles, p);
}
void RenderSystem::RemoveParticles(ParticleSystem& p) {
    RemoveKeepOrder(m_particles, p);
}

// The first listed camera with isMain wins; with none marked, the one listed earliest is used.
// Null means no camera is listed, and RenderFrame then skips the scene passes.
Camera* RenderSystem::MainCamera() const {
    for (Camera* c : m_cameras)
        if (c->isMain) return c;
    return m_cameras.empty() ? nullptr : m_cameras.front();
}

Light* RenderSystem::MainLight() const {
    return m_lights.empty() ? nullptr : m_lights.front();
}

// --- the frame --------------------------------------------------------------------------------
// Each pass has a file of its own (GatherPass.cpp, ...) saying what it reads and writes; what one
// pass hands to the next travels in the Frame.

void RenderSystem::RenderFrame() {
    if (!m_gpu) return;
    Frame f;
    BeginFrame(f);
    if (f.cam) {
        GatherPass(f);
        BatchPass(f);
        ShadowPass(f);
        OpaquePass(f);
    }
    if (auto* slot = m_world.FindService<UiDrawSlot>(); slot && slot->Get())
        f.ui = &slot->Get()->DrawList(f.fb);
    GatherQuads(f);
    if (f.cam) TransparentPass(f);
    UiPass(f);
    // BeginFrame does not reset blending, so it is switched off here. Unbinding the vertex array
    // keeps later index buffer bindings from changing the last one drawn.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    m_stats.shaderCompiles = m_gpu->shaders.CompilesThisFrame();
}

void RenderSystem::WarmUp() {
    if (!m_gpu) return;
    m_warming = true;
    RenderFrame();
    m_warming = false;
    // Its drawing is done now, not in the frame after it.
    glFinish();
}

// Frees what died since the last frame, clears the screen and finds the main camera's view.
void RenderSystem::BeginFrame(Frame& f) {
    Gpu& g = *m_gpu;
    FlushDead();
    m_stats = {};
    ++g.frameNumber;
    g.shaders.BeginFrame();
    // A size of 0 would divide by zero in the aspect ratio below, so each side is at least 1.
    f.fb = glm::max(m_framebuffer, glm::ivec2(1));
    // Only the viewport shrinks while warming up. The projection and pixelsAtUnitDistance still
    // use f.fb, so the passes see the sizes of a normal frame.
    f.viewport = m_warming ? glm::ivec2(1) : f.fb;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, f.viewport.x, f.viewport.y);
    // glClear obeys the scissor test and the write masks, so they are reset first; with depth
    // writes left off, the old depth would stay.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    f.cam = MainCamera();
    if (f.cam) {
        Color cc = f.cam->clearColor;
        glClearColor(cc.r, cc.g, cc.b, 1.0f);
        glm::mat4 view = f.cam->ViewMatrix();
        glm::mat4 proj =
            f.cam->ProjectionMatrix(static_cast<float>(f.fb.x) / static_cast<float>(f.fb.y));
        f.viewProj = proj * view;
        // Pixels covered by one metre at a distance of one metre. At a height of 960 and a field
        // of view of 60 degrees this is 480 / 0.577, about 831, so a metre seen from 10 metres
        // away covers about 83 pixels.
        f.pixelsAtUnitDistance =
            0.5f * static_cast<float>(f.fb.y) / std::tan(glm::radians(f.cam->fieldOfView) * 0.5f);
        const Transform& ct = f.cam->GetTransform();
        f.camPos = ct.Position();
        f.camRight = ct.Right();
        f.camUp = ct.Up();
        f.camForward = ct.Forward();
    } else {
        glClearColor(0.2f, 0.2f, 0.22f, 1.0f);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool RenderSystem::ReadPixels(std::vector<uint8_t>& rgba, glm::ivec2& size) const {
    if (!m_gpu) return false;
    size = glm::max(m_framebuffer, glm::ivec2(1));
    rgba.resize(static_cast<size_t>(size.x) * size.y * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The buffer has no room for padding between rows. An alignment of 8 left set elsewhere would
    // pad rows of an odd width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL's rows start at the bottom.
    const size_t row = static_cast<size_t>(size.x) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from the outside in. With 5 rows, 0 changes with 4 and 1 with 3, while row 2
    // stays where it is.
    for (int y = 0; y < size.y / 2; ++y) {
        uint8_t* a = &rgba[static_cast<size_t>(y) * row];
        uint8_t* b = &rgba[static_cast<size_t>(size.y - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return true;
}

}  // namespace Engine
