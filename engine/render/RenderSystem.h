#pragma once
// The renderer: a world service that draws the frame in FramePhase::Render through GLES 3.0.
// Without a GPU (headless runs) it keeps its lists and draws nothing. The platform makes a
// context current, calls InitializeGpu, and tells it the framebuffer size.
//
// Per frame, as passes: gather and cull the renderers, batch them by mesh and draw state into
// instanced calls (colour travels per instance, so renderers that differ only in colour still
// share a call), shadow maps from the key light, opaque batches, the frame's quads gathered,
// then transparent batches, particles and world-space UI quads, and the screen UI on top.

#include <cstdint>
#include <filesystem>
#include <memory>

#include <string>
#include <vector>
#include "engine/core/Color.h"

#include <glm/glm.hpp>

#include "engine/core/World.h"

namespace Engine {

class Renderer;
class Camera;
class Mesh;
class Light;
class ParticleSystem;

struct RenderStats {
    int drawCalls = 0;  // every glDraw* of the frame, shadow pass included
    int instances = 0;  // mesh instances drawn in the main pass
    int triangles = 0;  // main pass
    int culled = 0;     // renderers outside the view
    int shadowCasters = 0;
    int stillShadowRedraws = 0;     // 1 in a frame that drew the cached map of still casters
    int stillBandTriangles = 0;     // triangles drawn into a band of a still map being drawn
    int movingShadowReceivers = 0;  // instances drawn reading the moving casters' map
    int flushes = 0;                // early flushes in the main pass (see flushAfterTriangles)
    int batchesReused = 0;          // baked batches drawn from an earlier frame's bake, unchanged
    int shaderCompiles = 0;  // shader variants the frame had to compile before drawing with them
    int particles = 0;
    int uiQuads = 0;
};

// A line over the scene, for the debug view: world metres.
struct DebugSegment {
    glm::vec3 a{0.0f};
    glm::vec3 b{0.0f};
    Color color;
};

class RenderSystem final : public Service {
public:
    explicit RenderSystem(World& world);
    ~RenderSystem() override;

    // --- GPU --------------------------------------------------------------------------------
    // Needs a current GLES 3.0 context. Loads the shaders from the assets folder; false with the
    // reason in `error` when that fails.
    bool InitializeGpu(std::string& error);
    // Set before InitializeGpu: the programs it builds (and the few mesh variants that find a
    // broken shader at once) are only handed to the driver, and FinishGpuChecks waits for them
    // and checks them, so that other work can be done meanwhile (in a browser the GPU process
    // compiles them). The renderer draws nothing before that check.
    bool checkShadersLater = false;
    // The check InitializeGpu left; on a failure (the reason in `error`) the GPU side is freed.
    bool FinishGpuChecks(std::string& error);
    // Frees every GPU object while the context is still current.
    void ReleaseGpu();
    bool HasGpu() const { return m_gpu != nullptr; }
    void SetFramebufferSize(glm::ivec2 pixels) { m_framebuffer = pixels; }
    glm::ivec2 FramebufferSize() const { return m_framebuffer; }
    // Draws the frame now (Step does this in FramePhase::Render).
    void RenderFrame();
    // Draws the frame as RenderFrame does, but every listed renderer as if it were in view and
    // all of it into one pixel of the framebuffer, and waits until it is drawn. A software
    // rasteriser makes code for each program and draw state when it first draws with them, and
    // textures, meshes and baked batches go to the GPU when first drawn: this does all of that
    // for what the scene holds now, at a tenth of a frame's drawing, so that the frame after it
    // draws like any other. The pixel is drawn over by the next frame.
    void WarmUp();
    // The next frame's drawing (FramePhase::Render) is WarmUp in place of RenderFrame. The
    // platform's window sets it for the game's first frame, which it does not show.
    bool warmUpNextFrame = false;
    // Reads the framebuffer back, RGBA, top row first; false without a GPU.
    bool ReadPixels(std::vector<uint8_t>& rgba, glm::ivec2& size) const;
    const RenderStats& Stats() const { return m_stats; }
    // Surfaces are drawn with shader variants that hold only the features they use, compiled
    // when first needed. This compiles every one now (a loading screen's work); false with the
    // first failure in `error`, or without a GPU. Returns how many there are in `count`.
    bool CompileAllShaderVariants(std::string& error, int& count);
    // Makes variants ready ahead of use, so that no frame waits for one: those this GPU can be
    // asked for are compiled and linked (or taken from the program cache) for about `seconds`,
    // at least one. True once all are ready, or without a GPU.
    bool PrepareShaders(double seconds);
    // Seconds each frame spends on PrepareShaders after it is drawn, until every variant is
    // ready; 0 leaves each to be compiled when first drawn. The platform's window sets it.
    double prepareShadersPerFrame = 0.0;
    // The file the driver's binaries of the variants are kept in between runs (empty: none).
    // Read by InitializeGpu where the driver offers a binary format, and written once every
    // variant is ready; a file that does not fit (another driver, other sources, damaged) is
    // set aside with a warning and the variants are compiled from source.
    std::filesystem::path programCacheFile;
    // Variants InitializeGpu took from the program cache.
    int ProgramsFromCache() const;
    // Whether the driver offers a binary format, without which nothing is cached.
    bool KeepsProgramBinaries() const;

    int shadowMapSize = 2048;  // texels per side
    // A still map drawn anew is drawn over this many frames, a band of its rows in each, while
    // the one before is still shown (1: whole, in the frame that needs it).
    int stillShadowBands = 4;
    // Lowest height shadows fall to, metres: objects out of view cast only if their shadow,
    // followed down to here, can reach the view.
    float shadowFloorHeight = 0.0f;
    // Batches of repeated meshes are drawn as GPU instances, or, on software rasterisers where
    // each instance costs a pipeline run, baked into one vertex array per batch on the CPU.
    // Either way a batch is one draw call. Chosen by InitializeGpu; tests may flip it.
    bool expandOnCpu = false;
    // Software rasterisers draw nothing until the frame's commands are flushed, while their
    // threads wait. Flushing after a batch once this many triangles have been submitted since the
    // last flush lets them draw while the rest is still being submitted. 0 never flushes early
    // (right for GPUs, and for tile-based ones a must). Chosen by InitializeGpu.
    int flushAfterTriangles = 0;

    // Drawn over the scene each frame as thin camera-facing bands, not hidden by geometry. Whoever
    // fills the list (the debug view) also empties it.
    std::vector<DebugSegment> debugSegments;
    float debugLineWidth = 0.035f;  // metres

    // --- Scene lists (components keep themselves listed while enabled) --------------------------
    // Lists a renderer; returns its slot, which it gives back to RemoveRenderer.
    int AddRenderer(Renderer& r);
    void RemoveRenderer(const Renderer& r, int slot);
    void AddCamera(Camera& c);
    void RemoveCamera(Camera& c);
    void AddLight(Light& l);
    void RemoveLight(Light& l);
    void AddParticles(ParticleSystem& p);
    void RemoveParticles(ParticleSystem& p);
    Camera* MainCamera() const;
    Light* MainLight() const;
    size_t RendererCount() const { return m_records.size() - m_freeSlots.size(); }

    void Step(FramePhase phase, float dt) override;

    struct Gpu;  // GL objects, in RenderInternal.h

private:
    // The passes of a frame, in order; each in a file of its own.
    struct Frame;  // what one pass hands to the next, in RenderInternal.h
    void BeginFrame(Frame& f);
    void GatherPass(Frame& f);
    void BatchPass(Frame& f);
    void ShadowPass(Frame& f);
    void OpaquePass(Frame& f);
    void GatherQuads(Frame& f);
    void TransparentPass(Frame& f);
    void UiPass(Frame& f);
    // Main-pass runs [begin, end) of Frame::batches, binding programs and draw states as they
    // change (OpaquePass.cpp; the transparent pass draws its runs with it too).
    void DrawMainRuns(Frame& f, size_t begin, size_t end);

    World& m_world;
    std::unique_ptr<Gpu> m_gpu;
    bool m_warming = false;  // inside WarmUp
    glm::ivec2 m_framebuffer{540, 960};
    RenderStats m_stats;
    // What the renderer keeps about each listed renderer from one frame to the next, by slot (as
    // a rendering server keeps its instances); a slot let go is taken by the next one listed.
    struct RendererRecord {
        Renderer* renderer = nullptr;  // null: a free slot
        // Shadow caching: a caster whose pose and mesh stay unchanged for a while is drawn into
        // the cached map of still casters instead of every frame.
        uint32_t castVersion = ~0u;
        const Mesh* castMesh = nullptr;
        uint16_t stillFrames = 0;
        bool stillCaster = false;
        // The first still-map redraw that drew it, at rest since (0: none); every later one holds
        // it too.
        uint32_t stillSince = 0;
        // Drawn with its mesh's coarser twin while small on the screen (see GatherPass).
        bool distant = false;
    };
    std::vector<RendererRecord> m_records;
    std::vector<int> m_freeSlots;
    std::vector<Camera*> m_cameras;
    std::vector<Light*> m_lights;
    std::vector<ParticleSystem*> m_particles;
};

}  // namespace Engine
