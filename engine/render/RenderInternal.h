#pragma once
// What the renderer's own source files share: the draw items and batches a frame is made of,
// the owners of the GL state of one context (the quad and instance buffers, uploads, batches,
// shadow maps; the shader library has a header of its own) gathered in RenderSystem::Gpu, and
// the state one frame hands from pass to pass (RenderSystem::Frame). Only engine/render's .cpp
// files include it.

#include <GLES3/gl3.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/render/UiDrawList.h"

namespace Engine {

class Texture2D;

namespace RenderDetail {

// --- GPU object lifetime -------------------------------------------------------------------
// Textures and meshes carry their GL names; when their CPU side dies the names are queued and
// freed at the start of the next frame on the GL thread. A context generation tells names of a
// context that is gone (tests make several) from live ones.
extern uint32_t s_generation;
extern bool s_contextLive;
extern std::vector<GLuint> s_deadTextures;
extern std::vector<GLuint> s_deadBuffers;
extern std::vector<GLuint> s_deadVaos;
void QueueTexture(const Texture2D& t);
void QueueMesh(const Mesh& m);
void FlushDead();
// A context made current for the renderer, and its end: names of the context before are stale.
void BeginContext();
void EndContext();

// Textures and meshes as the GPU holds them, uploaded when first drawn, and the renderer's own
// textures: a white texel for untextured surfaces and a soft dot for particles.
class Uploads {
public:
    // Needs a current context.
    void Create();
    // Frees its own textures while the context is still current.
    void Release();
    // The texture's name, its pixels uploaded first when they changed since; the white texel
    // for none, or for one the GPU cannot hold (see TakeFailure).
    GLuint TextureOf(const Texture2D* t);
    // Gives a mesh its vertex arrays and buffers (full vertices for the main pass, welded
    // positions for the shadow pass) unless it has them in this context.
    static void UploadMesh(const Mesh& m);
    GLuint Dot() const { return m_dot; }
    // Why a texture could not be made on the GPU since last asked; empty when nothing failed.
    std::string TakeFailure();

private:
    GLint m_maxTextureSize = 0;
    std::string m_failure;
    GLuint m_white = 0, m_dot = 0;
};

// --- Draw states: what besides the mesh decides whether two renderers can share a call ------
struct DrawState {
    const Texture2D* texture = nullptr;
    ShaderKind kind = ShaderKind::Lit;
    int fresnel = 0;
    float arc = 0.0f;
    glm::vec4 uvScaleOffset{1, 1, 0, 0};
    Color rim;
    bool transparent = false;
};
extern std::vector<DrawState> s_states;  // id 0: the default white lit material
uint32_t StateOf(const Material* m);

// --- Items and batches ---------------------------------------------------------------------
constexpr int INSTANCE_FLOATS = 20;  // model matrix (16) and colour (4)
// Frames a shadow caster must keep its pose and mesh before it joins the cached still map.
constexpr uint16_t STILL_FRAMES = 30;
// Casters at rest join the cached map only within this many shadow distances of the camera.
constexpr float STILL_REACH = 2.0f;
// A round mesh whose bounding sphere is less than this many pixels in radius is drawn with fewer
// facets (Mesh::Distant); it goes back to the full mesh only above the second figure, so one at
// the border does not switch every frame.
constexpr float DISTANT_PIXELS = 32.0f, NEAR_AGAIN_PIXELS = 40.0f;
// Texels a side of the moving casters' shadow map, whatever size the still map has.
constexpr int MOVING_SHADOW_SIZE = 1024;

struct QuadVertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 color;
};

// The frame's quads (particles, the overlay's world and screen quads, the debug view's lines):
// four vertices each in one stream buffer, two triangles each from a shared index buffer that
// grows with them, drawn with the quad program.
class QuadBuffer {
public:
    // Needs a current context; false with the reason in `error` when the program does not build.
    bool Create(std::string& error) { return Start(error) && Finish(error); }
    // Create in two steps: the program handed to the driver, then waited for and checked.
    bool Start(std::string& error);
    bool Finish(std::string& error);
    // Frees its GL objects while the context is still current.
    void Release();

    void Clear() { m_vertices.clear(); }
    // One quad, its corners in order round it.
    void Push(const QuadVertex& a, const QuadVertex& b, const QuadVertex& c, const QuadVertex& d) {
        m_vertices.push_back(a);
        m_vertices.push_back(b);
        m_vertices.push_back(c);
        m_vertices.push_back(d);
    }
    size_t Count() const { return m_vertices.size() / 4; }
    // Sends every quad of the frame to the buffer in one go: a software rasteriser waits for
    // the draws that read a buffer before it lets the buffer be written again.
    void Upload();
    // Binds the quad program seeing through `viewProj`, with blending on and depth writes off.
    void Begin(const glm::mat4& viewProj);
    // Draws `count` quads from quad `first` on, reading `texture`.
    void Draw(size_t first, size_t count, GLuint texture, RenderStats& stats);

private:
    void EnsureCapacity(size_t quads);

    std::vector<QuadVertex> m_vertices;
    GLuint m_program = 0;
    StartedProgram m_started;
    GLint m_viewProj = -1, m_tex = -1;
    GLuint m_vao = 0, m_vbo = 0, m_ibo = 0;
    size_t m_capacity = 0;  // quads the index buffer covers
    size_t m_vboBytes = 0;
};

struct Item {
    uint64_t key;
    const glm::mat4* model;
    Color color;
    const Mesh* mesh;
    uint32_t state;
    bool receiveShadows;
    float depth = 0.0f;    // of the bounds centre along the view, metres
    uint32_t version = 0;  // of the transform
    uint64_t owner = 0;    // the renderer's slot and generation: never the same for two
    uint32_t record = 0;   // the renderer system's record of it (RenderSystem::m_records)
};

// Bit of an item's batch key: the shadow of a moving caster may fall on it. Such items are
// batched apart from the others, which skip the moving casters' map.
constexpr uint64_t MOVING_SHADOWS_BIT = 1ull << 61;

// A run of equal items: one draw call, of instances or (baked) of a vertex array of its own.
struct Run {
    size_t first, count;
    size_t indexOffset = 0, indexCount = 0;  // baked: the range of `vao`'s indices
    GLuint vao = 0;                          // baked: the array it is drawn from
    bool expanded = false;                   // baked
    bool transparent = false;
    float nearest = 0.0f, farthest = 0.0f;  // view depths of its instances
};

// What makes a run of two or more copies one draw call. GPUs draw the copies as instances of
// their mesh, each one's matrix and colour read from the instance buffer, and need nothing
// made; software rasterisers, which run the whole vertex pipeline once per instance, are given
// the copies baked on the CPU into one vertex array (BakedBatches). BatchPass hands each run to
// the frame's builder between BeginFrame and EndFrame; DrawRun draws what it made.
class BatchBuilder {
public:
    virtual ~BatchBuilder() = default;
    virtual void BeginFrame(uint32_t frame) = 0;
    // Makes the copies list[run.first, run.first + run.count) one draw; a builder that bakes
    // them sets run.expanded, run.vao and the index range.
    virtual void Build(Run& run, const std::vector<Item>& list, bool shadow) = 0;
    // Sends what the frame's runs made to the GPU.
    virtual void EndFrame() = 0;
    // Batches drawn this frame from an earlier frame's work, unchanged.
    virtual int Reused() const = 0;
    // Frees its GPU objects while the context is still current.
    virtual void Release() = 0;
};

class InstancedBatches final : public BatchBuilder {
public:
    void BeginFrame(uint32_t) override {}
    void Build(Run&, const std::vector<Item>&, bool) override {}
    void EndFrame() override {}
    int Reused() const override { return 0; }
    void Release() override {}
};

class BakedBatches final : public BatchBuilder {
public:
    void BeginFrame(uint32_t frame) override;
    void Build(Run& run, const std::vector<Item>& list, bool shadow) override;
    void EndFrame() override;
    int Reused() const override { return m_reused; }
    void Release() override;

private:
    void BakeMain(Run& run, const std::vector<Item>& list);
    void DropOld();
    void UploadShadows();

    uint32_t m_frame = 0;
    int m_reused = 0;
    std::vector<MeshVertex> m_vertices;
    std::vector<uint32_t> m_indices;
    // A main-pass bake, by batch key: drawn again while its copies are the same as last frame
    // (same renderers, poses, colours, order).
    struct Bake {
        uint64_t signature = 0;
        size_t count = 0;
        GLuint vao = 0, vbo = 0, ibo = 0;
        size_t indexCount = 0;
        uint32_t lastFrame = 0;
    };
    std::unordered_map<uint64_t, Bake> m_bakes;
    static constexpr uint32_t KEEP_FRAMES = 120;  // undrawn for longer: dropped
    // The frame's shadow runs, baked anew every frame into one array of positions.
    std::vector<glm::vec3> m_shadowVertices;
    std::vector<uint32_t> m_shadowIndices;
    GLuint m_shadowVao = 0, m_shadowVbo = 0, m_shadowIbo = 0;
};

// The instances of the frame's runs, one after another: each copy's model matrix and colour
// (INSTANCE_FLOATS floats), in one stream buffer written once a frame.
class InstanceBuffer {
public:
    // Needs a current context.
    void Create();
    // Frees its buffer while the context is still current.
    void Release();
    void Clear() { m_data.clear(); }
    void Push(const Item& it);
    size_t Count() const { return m_data.size() / INSTANCE_FLOATS; }
    // Sends the frame's instances to the buffer, which grows when they no longer fit.
    void Upload();
    // Points the per-instance attributes (4 to 8) of the bound vertex array at the instances
    // from `first` on, unless `pointed` (that array's) says they point there already.
    void Bind(size_t first, Mesh::InstancePointers& pointed) const;

private:
    std::vector<float> m_data;
    GLuint m_vbo = 0;
    size_t m_capacity = 0;  // bytes
};

// Draws one run: a baked one from its own vertex array, any other as run.count instances of
// `mesh` read from `instances` at instanceBase + run.first.
void DrawRun(const Run& run, const Mesh& mesh, const InstanceBuffer& instances, size_t instanceBase,
             bool shadow);

// What the batch pass hands to the passes that draw: the frame's runs and their instances.
struct BatchRuns {
    // The visible items' runs: opaque ones front to back, then see-through ones back to front.
    std::span<const Run> main;
    // The moving casters' runs; their instances start at `shadowBase`.
    std::span<const Run> shadow;
    size_t shadowBase = 0;
    const InstanceBuffer* instances = nullptr;
};

// The batch pass's own state, kept from frame to frame (its lists grow once and stay).
struct Batches {
    InstanceBuffer instances;
    std::vector<Run> main, shadow;
    InstancedBatches instanced;
    BakedBatches baked;
    // Frees its GL objects while the context is still current.
    void Release();
};

// What the opaque and transparent passes' draws of main-pass runs keep bound from one call to
// the next.
struct MeshPassState {
    uint32_t boundVariant = UINT32_MAX;
    ShaderLibrary::Program* program = nullptr;
    uint32_t boundState = UINT32_MAX;
    int unflushed = 0;  // triangles submitted since the last flush
};

// What the gather pass makes of the renderers each frame, for the passes after it to read.
struct DrawLists {
    std::vector<Item> items;         // visible, sorted by batch key and depth
    std::vector<Item> casters;       // moving shadow casters whose shadow can reach the view
    std::vector<Item> stillCasters;  // casters at rest, in the still map or on their way to it
    // Where moving casters stand seen along the light: a coarse grid of cells over their
    // footprints, so each visible item can tell cheaply whether their shadows may reach it.
    static constexpr int SHADE_GRID = 48;
    std::vector<uint8_t> shadeGrid = std::vector<uint8_t>(SHADE_GRID * SHADE_GRID);
    std::vector<std::pair<glm::vec2, glm::vec2>> casterFootprints;  // lowest and highest corner
    // Sets MOVING_SHADOWS_BIT on the items a moving caster's shadow may fall on.
    void MarkMovingShadowReceivers(const glm::mat4& lightView);
};

// The shadow pass's own state: the moving casters' map, drawn every frame, and the cached maps
// of still casters with what they were drawn for. Other passes learn of them through the Frame.
struct ShadowMaps {
    // Depth-only programs the casters are drawn with: as instances, and baked into positions.
    GLuint program = 0, bakedProgram = 0;
    GLint viewProj = -1, bakedViewProj = -1;
    // Needs a current context; false with the reason in `error` when a program does not build.
    bool Create(std::string& error) { return Start(error) && Finish(error); }
    // Create in two steps: the programs handed to the driver, then waited for and checked.
    bool Start(std::string& error);
    bool Finish(std::string& error);
    StartedProgram startedProgram, startedBaked;
    GLuint shadowFbo = 0, shadowDepth = 0;
    int shadowSize = 0;
    // A cached map of still casters; its box holds every still caster, wherever the camera is.
    struct StillMap {
        GLuint fbo = 0, depth = 0;
        int textureSize = 0;  // of its texture, once made
        GLint filter = 0;     // how it is read now (see ShadowPass)
        float texelMetres = 0.0f;
        glm::mat4 lightViewProj{1.0f};
        size_t count = 0;  // casters drawn into it
    };
    // `shown` is the one the frame reads. A redraw goes into `drawing`, a band of its rows a
    // frame, while `shown` stays as it was; when the last band is in, the two swap. Casters that
    // came to rest meanwhile are drawn with the moving ones until a map that holds them is shown.
    StillMap shown, drawing;
    uint32_t shownRedraw = 0;   // the redraw `shown` holds (0: none)
    uint32_t redraw = 0;        // the latest one started
    bool redrawWanted = false;  // the still casters changed since it started
    // What the latest redraw was started for.
    bool stillValid = false;
    uint64_t stillSignature = 0;
    size_t stillCount = 0;
    glm::vec3 stillLightDir{0.0f};
    int stillSize = 0;
    // The redraw under way: its casters baked into world positions once, at its start, and
    // their triangles listed band by band (a caster whose box spans several bands in each).
    bool drawingBands = false;
    int bands = 1, nextBand = 0;
    std::vector<glm::vec3> bakedPositions;
    std::vector<uint32_t> bakedIndices;
    std::vector<size_t> bandStart;        // bands + 1 offsets into bakedIndices
    std::vector<int> bandRows;            // bands + 1 edges: the first row of each band, then size
    std::vector<float> rowWeights;        // triangles per slice of the map's rows, to place them
    std::vector<glm::ivec3> casterSpans;  // per caster: first vertex, first and last band
    std::vector<glm::vec2> casterBoxes;   // per caster: lowest and highest y seen by the light
    GLuint bakedVao = 0, bakedVbo = 0, bakedIbo = 0;
    // A software rasteriser makes code for each program and draw state on their first draw, in
    // the frame that makes it; this draws each of the shadow programs once into a one-texel
    // map as the maps are drawn, so that the first frame finds that code made.
    void WarmPrograms() const;
    // Begins the redraw numbered `redraw` of these casters into `drawing`, in `bandCount` bands.
    void StartStillMap(const std::vector<Item>& casters, const glm::mat4& lightView,
                       float cameraMapRadius, int size, int bandCount);
    // Draws the next band of the redraw under way; swaps the maps after the last.
    void DrawStillBand(RenderStats& stats);
    // Whether the still casters of this signature and count, this light and this size differ
    // from those the latest redraw was started for.
    bool StillMapStale(uint64_t signature, size_t count, const glm::vec3& lightDir,
                       int size) const {
        return !stillValid || signature != stillSignature || count != stillCount ||
               lightDir != stillLightDir || size != stillSize;
    }
    // Frees its GL objects while the context is still current.
    void Release();
};

// The full vertex's attributes (0 to 3) of the bound array, from the bound buffer.
void SetVertexLayout();
// Makes a vertex array of positions only (attribute 0) over a new vertex and index buffer, the
// layout the shadow passes draw, and leaves it bound.
void MakePositionArray(GLuint& vao, GLuint& vbo, GLuint& ibo);

// --- Culling -------------------------------------------------------------------------------
// Planes of a view-projection matrix (normals inwards), for sphere culling.
void FrustumPlanes(const glm::mat4& m, glm::vec4 planes[6]);
bool SphereVisible(const glm::vec4 planes[6], const glm::vec3& c, float r);
// A sphere moved from a to b: visible when some point of the sweep is inside every plane.
bool SweptSphereVisible(const glm::vec4 planes[6], const glm::vec3& a, const glm::vec3& b, float r);

}  // namespace RenderDetail

// =============================================================================================
// What the renderer keeps for one context: one part per owner, each making and freeing its own
// GL objects. A pass changes only its own part; what it hands on travels in the Frame.
// =============================================================================================

struct RenderSystem::Gpu {
    // Needs a current context; false with the reason in `error`, having freed what it made.
    bool Create(bool bakedBatches, const std::filesystem::path& programCacheFile,
                bool checkShadersLater, std::string& error);
    // The programs' check Create left (with checkShadersLater), and what needs them built.
    bool FinishPrograms(std::string& error);
    // Frees every part's GL objects while the context is still current.
    void Release();

    // Shared by the passes that draw.
    RenderDetail::ShaderLibrary shaders;  // the mesh programs
    RenderDetail::Uploads uploads;        // textures and meshes on the GPU
    uint32_t frameNumber = 0;             // frames begun with this context
    bool bakedBatches = false;            // as Create was told
    // Each pass's own.
    RenderDetail::DrawLists lists;        // GatherPass's, read by the passes after it
    RenderDetail::Batches batches;        // BatchPass's
    RenderDetail::ShadowMaps shadowMaps;  // ShadowPass's
    RenderDetail::QuadBuffer quads;       // the frame's quads, GatherQuads's
};

// =============================================================================================
// One frame as its passes see it: each fills in what the later ones read
// =============================================================================================

struct RenderSystem::Frame {
    glm::ivec2 fb{1, 1};
    // What the screen passes draw into: the framebuffer, or one pixel of it in a warm-up.
    glm::ivec2 viewport{1, 1};
    // BeginFrame: the main camera and its view.
    Camera* cam = nullptr;
    glm::mat4 viewProj{1.0f};
    glm::vec3 camPos{0.0f}, camRight{1, 0, 0}, camUp{0, 1, 0}, camForward{0, 0, 1};
    float pixelsAtUnitDistance = 1.0f;  // pixels a metre covers one metre down the view
    // GatherPass: the frame's draw lists, the key light and what the shadow pass has to draw.
    const RenderDetail::DrawLists* lists = nullptr;
    Light* light = nullptr;
    bool shadows = false;
    glm::vec3 lightDir{0, -1, 0};
    glm::mat4 lightView{1.0f};
    int shadowSize = 0;
    bool rebuildStill = false;  // the still casters differ from the latest still map's
    uint64_t stillSignature = 0;
    // BatchPass: the runs to draw and the instances they read.
    RenderDetail::BatchRuns batches;
    // ShadowPass: the maps as the mesh shaders read them (0: none this frame).
    glm::mat4 lightViewProj{1.0f}, stillLightViewProj{1.0f};
    GLuint movingMapTexture = 0, stillMapTexture = 0;
    // OpaquePass: which maps are bound, and what the transparent batches go on from.
    bool stillMap = false, cameraMap = false;
    size_t firstTransparentRun = 0;
    RenderDetail::MeshPassState meshPass;
    // GatherQuads: the overlay's list and where each kind of quad starts in the quad buffer.
    const UiDrawList* ui = nullptr;
    size_t alphaParticles = 0, particleQuads = 0, worldStart = 0, debugStart = 0, screenStart = 0;
};

}  // namespace Engine
