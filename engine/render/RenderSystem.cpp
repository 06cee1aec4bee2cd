#include "engine/render/RenderSystem.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/UiDrawSource.h"

namespace Engine {

// =============================================================================================
// GPU object lifetime
// =============================================================================================
// Textures and meshes carry their GL names; when their CPU side dies the names are queued and
// freed at the start of the next frame on the GL thread. A context generation tells names of a
// context that is gone (tests make several) from live ones.

namespace {

uint32_t s_generation = 1;
bool s_contextLive = false;
std::vector<GLuint> s_deadTextures;
std::vector<GLuint> s_deadBuffers;
std::vector<GLuint> s_deadVaos;

void QueueTexture(const Texture2D& t) {
    if (s_contextLive && t.gpuGeneration == s_generation) s_deadTextures.push_back(t.gpuHandle);
}

void QueueMesh(const Mesh& m) {
    if (!s_contextLive || m.gpuGeneration != s_generation) return;
    s_deadVaos.push_back(m.gpuVao);
    s_deadVaos.push_back(m.gpuShadowVao);
    s_deadBuffers.push_back(m.gpuVbo);
    s_deadBuffers.push_back(m.gpuIbo);
    s_deadBuffers.push_back(m.gpuShadowIbo);
    s_deadBuffers.push_back(m.gpuShadowVbo);
}

void FlushDead() {
    if (!s_deadTextures.empty())
        glDeleteTextures(static_cast<GLsizei>(s_deadTextures.size()), s_deadTextures.data());
    if (!s_deadBuffers.empty())
        glDeleteBuffers(static_cast<GLsizei>(s_deadBuffers.size()), s_deadBuffers.data());
    if (!s_deadVaos.empty())
        glDeleteVertexArrays(static_cast<GLsizei>(s_deadVaos.size()), s_deadVaos.data());
    s_deadTextures.clear();
    s_deadBuffers.clear();
    s_deadVaos.clear();
}

// =============================================================================================
// Draw states: what besides the mesh decides whether two renderers can share an instanced call
// =============================================================================================

struct DrawState {
    const Texture2D* texture = nullptr;
    ShaderKind kind = ShaderKind::Lit;
    int fresnel = 0;
    float arc = 0.0f;
    glm::vec4 uvScaleOffset{1, 1, 0, 0};
    Color rim;
    bool transparent = false;
};

std::vector<DrawState> s_states(1);  // id 0: the default white lit material
std::unordered_map<std::string, uint32_t> s_stateIds;

uint32_t StateOf(const Material* m) {
    if (!m) return 0;
    if (m->stateId && m->stateVersion == m->Version()) return m->stateId;
    DrawState s;
    s.texture = m->mainTexture.get();
    s.kind = m->Kind();
    s.fresnel = m->GetInt("_ActiveFresnel");
    s.arc = s.kind == ShaderKind::Arc ? static_cast<float>(m->GetInt("_Arc1")) : 0.0f;
    s.uvScaleOffset = {m->mainTextureScale, m->mainTextureOffset};
    s.rim = s.fresnel ? m->rimColor : Color{};
    s.transparent = m->IsTransparent();
    char key[128];
    int n = std::snprintf(key, sizeof key, "%p|%d|%d|%g|%g,%g,%g,%g|%g,%g,%g,%g|%d",
                          static_cast<const void*>(s.texture), static_cast<int>(s.kind), s.fresnel,
                          s.arc, s.uvScaleOffset.x, s.uvScaleOffset.y, s.uvScaleOffset.z,
                          s.uvScaleOffset.w, s.rim.r, s.rim.g, s.rim.b, s.rim.a, s.transparent);
    auto [it, added] = s_stateIds.emplace(std::string(key, static_cast<size_t>(n)), 0);
    if (added) {
        it->second = static_cast<uint32_t>(s_states.size());
        s_states.push_back(s);
    }
    m->stateId = it->second;
    m->stateVersion = m->Version();
    return m->stateId;
}

std::filesystem::path ShaderFolder() {
    if (const char* env = std::getenv("PRINTSHOP_ASSETS"); env && *env)
        return std::filesystem::path(env) / "shaders";
    return std::filesystem::path(PRINTSHOP_ASSETS_DIR) / "shaders";
}

bool ReadText(const std::filesystem::path& p, std::string& out, std::string& error) {
    std::ifstream in(p);
    if (!in) {
        error = "cannot read the shader " + p.string();
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

GLuint Compile(GLenum type, const std::string& src, const std::string& name, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = "shader " + name + " does not compile: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Puts `defines` right after the #version line of a source.
std::string WithDefines(const std::string& src, const std::string& defines) {
    if (defines.empty()) return src;
    size_t eol = src.find('\n');
    if (eol == std::string::npos) return src + "\n" + defines;
    return src.substr(0, eol + 1) + defines + src.substr(eol + 1);
}

bool ReadShader(const std::string& name, std::string& vs, std::string& fs, std::string& error) {
    auto dir = ShaderFolder();
    return ReadText(dir / (name + ".vert"), vs, error) && ReadText(dir / (name + ".frag"), fs, error);
}

GLuint BuildProgram(const std::string& name, std::string vs, std::string fs, std::string& error,
                    const std::string& defines) {
    vs = WithDefines(vs, defines);
    fs = WithDefines(fs, defines);
    GLuint v = Compile(GL_VERTEX_SHADER, vs, name + ".vert", error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, name + ".frag", error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = "shader program " + name + " does not link: " + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

GLuint LoadProgram(const std::string& name, std::string& error, const std::string& defines = "") {
    std::string vs, fs;
    if (!ReadShader(name, vs, fs, error)) return 0;
    return BuildProgram(name, std::move(vs), std::move(fs), error, defines);
}

constexpr int INSTANCE_FLOATS = 20;  // model matrix (16) and colour (4)
// Frames a shadow caster must keep its pose and mesh before it joins the cached still map.
constexpr uint16_t STILL_FRAMES = 30;

struct QuadVertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 color;
};

struct Item {
    uint64_t key;
    const glm::mat4* model;
    Color color;
    const Mesh* mesh;
    uint32_t state;
    bool receiveShadows;
    float depth = 0.0f;  // of the bounds centre along the view, metres
    uint32_t version = 0;  // of the transform
    uint64_t owner = 0;    // the renderer's slot and generation: never the same for two
};

// Bit of an item's batch key: the shadow of a moving caster may fall on it. Such items are
// batched apart from the others, which skip the moving casters' map.
constexpr uint64_t MOVING_SHADOWS_BIT = 1ull << 61;

// Features a mesh program is compiled with: the bits of its variant number.
enum : uint32_t {
    VARIANT_BAKED = 1u << 0,
    VARIANT_CUTOUT = 1u << 1,
    VARIANT_LIT = 1u << 2,
    VARIANT_ARC = 1u << 3,
    VARIANT_TEXTURED = 1u << 4,
    VARIANT_FRESNEL = 1u << 5,
    VARIANT_CAMERA_SHADOWS = 1u << 6,
    VARIANT_STILL_SHADOWS = 1u << 7,
    VARIANT_COUNT = 1u << 8,
};

std::string VariantDefines(uint32_t v) {
    static const std::pair<uint32_t, const char*> names[] = {
        {VARIANT_BAKED, "BAKED"},       {VARIANT_CUTOUT, "CUTOUT"},
        {VARIANT_LIT, "LIT"},           {VARIANT_ARC, "ARC"},
        {VARIANT_TEXTURED, "TEXTURED"}, {VARIANT_FRESNEL, "FRESNEL"},
        {VARIANT_CAMERA_SHADOWS, "CAMERA_SHADOWS"}, {VARIANT_STILL_SHADOWS, "STILL_SHADOWS"}};
    std::string out;
    for (auto [bit, name] : names)
        if (v & bit) out += std::string("#define ") + name + " 1\n";
    return out;
}

// Whether a variant number names a program worth having: arcs are lit by nothing and always
// cut out, shadows fall only on lit surfaces.
bool VariantValid(uint32_t v) {
    if ((v & VARIANT_ARC) && ((v & VARIANT_LIT) || !(v & VARIANT_CUTOUT))) return false;
    if ((v & (VARIANT_CAMERA_SHADOWS | VARIANT_STILL_SHADOWS)) && !(v & VARIANT_LIT)) return false;
    return true;
}

}  // namespace

// =============================================================================================
// GL state of one context
// =============================================================================================

struct RenderSystem::Gpu {
    // One program per variant, compiled the first time a surface needs it.
    struct MeshProgram {
        GLuint id = 0;
        bool failed = false;
        uint32_t frame = 0;  // the frame whose uniforms it holds
        GLint viewProj, lightViewProj, uvScaleOffset, mainTex, shadowMap, rimColor, arc, lightDir,
            lightColor, ambient, shadowStrength, shadowTexel, cameraPos, stillLightViewProj,
            stillShadowMap, stillShadowTexel;
        void Locate();
    };
    std::vector<MeshProgram> programs = std::vector<MeshProgram>(VARIANT_COUNT);
    std::string meshVertSource, meshFragSource;
    bool BuildVariant(uint32_t variant, std::string& error);
    // Binds a variant with this frame's uniforms; null when it does not compile.
    MeshProgram* UseVariant(uint32_t variant);
    // What every mesh program takes per frame.
    struct FrameUniforms {
        glm::mat4 viewProj{1.0f}, lightViewProj{1.0f}, stillLightViewProj{1.0f};
        glm::vec3 lightDir{0, -1, 0}, lightColor{1.0f}, ambient{0.6f}, cameraPos{0.0f};
        float shadowStrength = 0.0f, texel = 0.0f, stillTexel = 0.0f;
    } frameUniforms;
    uint32_t frameNumber = 0;
    GLint maxTextureSize = 0;
    // Set when a texture could not be made on the GPU; the frame hands it on as a scene failure.
    std::string textureFailure;
    GLuint shadowProgram = 0, shadowBakedProgram = 0;
    GLint shadowViewProj = -1, shadowBakedViewProj = -1;
    GLuint quadProgram = 0;
    GLint quadViewProj = -1, quadTex = -1;

    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;
    GLuint quadVao = 0, quadVbo = 0, quadIbo = 0;
    size_t quadCapacity = 0;  // quads the index buffer covers
    size_t quadVboBytes = 0;
    GLuint shadowFbo = 0, shadowDepth = 0;
    int shadowSize = 0;
    // The cached map of still casters: drawn again only when one of them moves, goes or comes,
    // or the light turns; its box holds every still caster, wherever the camera is.
    GLuint stillFbo = 0, stillDepth = 0;
    int stillSize = 0;
    bool stillValid = false;
    uint64_t stillSignature = 0;
    size_t stillCount = 0;
    glm::vec3 stillLightDir{0.0f};
    glm::mat4 stillLightViewProj{1.0f};
    float stillTexel = 0.0f;
    std::vector<Item> stillCasters;
    GLuint whiteTexture = 0, dotTexture = 0;

    std::vector<Item> items, casters;
    // Where moving casters stand seen along the light: a coarse grid of cells over their
    // footprints, so each visible item can tell cheaply whether their shadows may reach it.
    static constexpr int SHADE_GRID = 48;
    std::vector<uint8_t> shadeGrid = std::vector<uint8_t>(SHADE_GRID * SHADE_GRID);
    std::vector<std::pair<glm::vec2, glm::vec2>> casterFootprints;  // lowest and highest corner
    void MarkMovingShadowReceivers(const glm::mat4& lightView);
    std::vector<float> instanceData;

    // Runs of equal items: one draw call each, instanced or (software rasterisers) expanded.
    struct Run {
        size_t first, count;
        size_t indexOffset = 0, indexCount = 0;  // into the expanded indices
        GLuint vao = 0;  // a main-pass batch baked into buffers of its own (offset 0)
        bool expanded = false;
        bool transparent = false;
        float nearest = 0.0f, farthest = 0.0f;  // view depths of its instances
    };
    std::vector<Run> mainRuns, shadowRuns, stillRuns;
    std::vector<MeshVertex> expandedVertices;
    std::vector<uint32_t> expandedIndices;
    std::vector<glm::vec3> expandedShadowVertices;
    std::vector<uint32_t> expandedShadowIndices;
    GLuint expandShadowVao = 0, expandShadowVbo = 0, expandShadowIbo = 0;
    // Baked main-pass batches keep their buffers across frames, found by batch key: a batch
    // whose copies are the same as last frame (same renderers, poses, colours, order) is drawn
    // from them without being baked or uploaded again. One not drawn for a while is dropped.
    struct BakedBatch {
        uint64_t signature = 0;
        size_t count = 0;
        GLuint vao = 0, vbo = 0, ibo = 0;
        size_t indexCount = 0;
        uint32_t lastFrame = 0;
    };
    std::unordered_map<uint64_t, BakedBatch> bakedBatches;
    static constexpr uint32_t BAKED_BATCH_FRAMES = 120;
    int bakedReused = 0;  // batches drawn from last frame's bake, this frame
    void BakeMainRun(Run& run, const std::vector<Item>& list);
    void DropOldBakedBatches();
    void BuildRuns(const std::vector<Item>& list, bool shadow, bool expand,
                   std::vector<Run>* into = nullptr);
    void UploadExpanded();
    void DrawRun(const Run& run, const Mesh& mesh, size_t instanceBase, bool shadow);
    std::vector<QuadVertex> quads;

    GLuint TextureOf(const Texture2D* t);
    void UploadMesh(const Mesh& m);
    void SetVertexLayout();
    void BindInstances(size_t firstInstance);
    void EnsureQuadCapacity(size_t quads);
    void DrawQuads(const QuadVertex* v, size_t count, GLuint texture, RenderStats& stats);
};

void RenderSystem::Gpu::MeshProgram::Locate() {
    auto loc = [&](const char* n) { return glGetUniformLocation(id, n); };
    viewProj = loc("u_viewProj");
    lightViewProj = loc("u_lightViewProj");
    uvScaleOffset = loc("u_uvScaleOffset");
    mainTex = loc("u_mainTex");
    shadowMap = loc("u_shadowMap");
    rimColor = loc("u_rimColor");
    arc = loc("u_arc");
    lightDir = loc("u_lightDir");
    lightColor = loc("u_lightColor");
    ambient = loc("u_ambient");
    shadowStrength = loc("u_shadowStrength");
    shadowTexel = loc("u_shadowTexel");
    cameraPos = loc("u_cameraPos");
    stillLightViewProj = loc("u_stillLightViewProj");
    stillShadowMap = loc("u_stillShadowMap");
    stillShadowTexel = loc("u_stillShadowTexel");
}

bool RenderSystem::Gpu::BuildVariant(uint32_t variant, std::string& error) {
    MeshProgram& p = programs[variant];
    if (p.id) return true;
    p.id = BuildProgram("mesh", meshVertSource, meshFragSource, error, VariantDefines(variant));
    if (!p.id) return false;
    p.Locate();
    glUseProgram(p.id);
    glUniform1i(p.mainTex, 0);
    glUniform1i(p.shadowMap, 1);
    glUniform1i(p.stillShadowMap, 2);
    return true;
}

RenderSystem::Gpu::MeshProgram* RenderSystem::Gpu::UseVariant(uint32_t variant) {
    MeshProgram& p = programs[variant];
    if (!p.id) {
        if (p.failed) return nullptr;
        std::string error;
        if (!BuildVariant(variant, error)) {
            p.failed = true;
            Log::Error(error);
            return nullptr;
        }
    }
    glUseProgram(p.id);
    if (p.frame != frameNumber) {
        const FrameUniforms& f = frameUniforms;
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(f.viewProj));
        glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, glm::value_ptr(f.lightViewProj));
        glUniformMatrix4fv(p.stillLightViewProj, 1, GL_FALSE,
                           glm::value_ptr(f.stillLightViewProj));
        glUniform2f(p.shadowTexel, f.texel, f.texel);
        glUniform2f(p.stillShadowTexel, f.stillTexel, f.stillTexel);
        glUniform3fv(p.lightDir, 1, glm::value_ptr(f.lightDir));
        glUniform3fv(p.lightColor, 1, glm::value_ptr(f.lightColor));
        glUniform3fv(p.ambient, 1, glm::value_ptr(f.ambient));
        glUniform1f(p.shadowStrength, f.shadowStrength);
        glUniform3fv(p.cameraPos, 1, glm::value_ptr(f.cameraPos));
        p.frame = frameNumber;
    }
    return &p;
}

GLuint RenderSystem::Gpu::TextureOf(const Texture2D* t) {
    if (!t || t->Width() <= 0 || t->Height() <= 0) return whiteTexture;
    if (t->gpuGeneration != s_generation) {
        t->gpuHandle = 0;
        t->gpuVersion = 0;
    }
    if (!t->gpuHandle) {
        GLuint id = 0;
        glGenTextures(1, &id);
        t->gpuHandle = id;
        t->gpuGeneration = s_generation;
    }
    if (t->gpuVersion != t->Version() &&
        (t->Width() > maxTextureSize || t->Height() > maxTextureSize)) {
        if (textureFailure.empty())
            textureFailure = "a texture of " + std::to_string(t->Width()) + " x " +
                             std::to_string(t->Height()) + " px is larger than the " +
                             std::to_string(maxTextureSize) + " px this GPU can hold";
        return whiteTexture;
    }
    glBindTexture(GL_TEXTURE_2D, t->gpuHandle);
    if (t->gpuVersion != t->Version()) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->Width(), t->Height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, t->Data());
        if (glGetError() == GL_OUT_OF_MEMORY && textureFailure.empty())
            textureFailure = "the GPU ran out of memory for a texture of " +
                             std::to_string(t->Width()) + " x " + std::to_string(t->Height()) +
                             " px";
        bool linear = t->filter == Texture2D::Filter::Linear;
        if (t->mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        t->mipmaps ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                                   : (linear ? GL_LINEAR : GL_NEAREST));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        GLint wrap = t->wrap == Texture2D::Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        t->gpuVersion = t->Version();
    }
    return t->gpuHandle;
}

void RenderSystem::Gpu::UploadMesh(const Mesh& m) {
    if (m.gpuGeneration == s_generation && m.gpuVao) return;
    GLuint vaos[2] = {0, 0}, buffers[4] = {0, 0, 0, 0};
    glGenVertexArrays(2, vaos);
    glGenBuffers(4, buffers);
    // Main pass: every attribute of the full vertices.
    glBindVertexArray(vaos[0]);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(MeshVertex)),
                 m.vertices.data(), GL_STATIC_DRAW);
    SetVertexLayout();
    for (GLuint a = 4; a <= 8; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
                 GL_STATIC_DRAW);
    // Shadow pass: welded positions only.
    glBindVertexArray(vaos[1]);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(m.shadowPositions.size() * sizeof(glm::vec3)),
                 m.shadowPositions.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
    for (GLuint a = 4; a <= 7; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[3]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(m.shadowIndices.size() * sizeof(uint32_t)),
                 m.shadowIndices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    m.gpuVao = vaos[0];
    m.gpuVbo = buffers[0];
    m.gpuIbo = buffers[1];
    m.gpuShadowVao = vaos[1];
    m.gpuShadowVbo = buffers[2];
    m.gpuShadowIbo = buffers[3];
    m.gpuGeneration = s_generation;
}

void RenderSystem::Gpu::BuildRuns(const std::vector<Item>& list, bool shadow, bool expand,
                                  std::vector<Run>* into) {
    auto& runs = into ? *into : shadow ? shadowRuns : mainRuns;
    runs.clear();
    for (size_t i = 0; i < list.size();) {
        size_t j = i;
        while (j < list.size() && list[j].key == list[i].key) ++j;
        Run run{i, j - i};
        run.transparent = s_states[list[i].state].transparent;
        run.nearest = run.farthest = list[i].depth;
        for (size_t k = i + 1; k < j; ++k) {
            run.nearest = std::min(run.nearest, list[k].depth);
            run.farthest = std::max(run.farthest, list[k].depth);
        }
        const Mesh& mesh = *list[i].mesh;
        if (expand && run.count >= 2) {
            // Software rasterisers pay per instance: baking the copies into one vertex array
            // turns the batch into a single plain draw.
            run.expanded = true;
            if (shadow) {
                run.indexOffset = expandedShadowIndices.size();
                for (size_t k = i; k < j; ++k) {
                    const glm::mat4& m = *list[k].model;
                    uint32_t base = static_cast<uint32_t>(expandedShadowVertices.size());
                    for (const glm::vec3& p : mesh.shadowPositions)
                        expandedShadowVertices.push_back(glm::vec3(m * glm::vec4(p, 1.0f)));
                    for (uint32_t idx : mesh.shadowIndices)
                        expandedShadowIndices.push_back(base + idx);
                }
                run.indexCount = expandedShadowIndices.size() - run.indexOffset;
            } else {
                BakeMainRun(run, list);
            }
        }
        runs.push_back(run);
        i = j;
    }
    if (shadow) return;
    // Opaque batches front to back, so what is hidden behind them fails the depth test before
    // it is shaded; see-through ones after them, back to front.
    // (std::sort with a tie-break rather than stable_sort, which allocates every frame.)
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        if (a.transparent != b.transparent) return !a.transparent;
        float da = a.transparent ? -a.farthest : a.nearest,
              db = b.transparent ? -b.farthest : b.nearest;
        if (da != db) return da < db;
        return a.first < b.first;
    });
}

void RenderSystem::Gpu::MarkMovingShadowReceivers(const glm::mat4& lightView) {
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

void RenderSystem::Gpu::BakeMainRun(Run& run, const std::vector<Item>& list) {
    uint64_t signature = 0xcbf29ce484222325ull;
    auto mix = [&signature](uint64_t v) {
        signature ^= v;
        signature *= 0x100000001b3ull;
        signature ^= signature >> 29;
    };
    for (size_t k = run.first; k < run.first + run.count; ++k) {
        const Item& it = list[k];
        uint32_t colour[4];
        std::memcpy(colour, &it.color, sizeof colour);
        mix(it.owner);
        mix((static_cast<uint64_t>(it.version) << 32) | it.mesh->Id());
        mix((static_cast<uint64_t>(colour[0]) << 32) | colour[1]);
        mix((static_cast<uint64_t>(colour[2]) << 32) | colour[3]);
    }
    BakedBatch& b = bakedBatches[list[run.first].key];
    b.lastFrame = frameNumber;
    run.vao = 0;
    if (!b.vao) {
        glGenVertexArrays(1, &b.vao);
        GLuint buffers[2];
        glGenBuffers(2, buffers);
        b.vbo = buffers[0];
        b.ibo = buffers[1];
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        SetVertexLayout();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
        glBindVertexArray(0);
        b.count = 0;
    } else if (b.signature == signature && b.count == run.count) {
        run.vao = b.vao;
        run.indexCount = b.indexCount;
        ++bakedReused;
        return;
    }
    const Mesh& mesh = *list[run.first].mesh;
    expandedVertices.clear();
    expandedIndices.clear();
    for (size_t k = run.first; k < run.first + run.count; ++k) {
        const glm::mat4& m = *list[k].model;
        glm::mat3 a(m);
        glm::mat3 cof(glm::cross(a[1], a[2]), glm::cross(a[2], a[0]), glm::cross(a[0], a[1]));
        if (glm::dot(a[0], glm::cross(a[1], a[2])) < 0) cof = -cof;
        const Color& c = list[k].color;
        glm::vec4 tint(c.r, c.g, c.b, c.a);
        uint32_t base = static_cast<uint32_t>(expandedVertices.size());
        for (const MeshVertex& v : mesh.vertices)
            expandedVertices.push_back(
                {glm::vec3(m * glm::vec4(v.position, 1.0f)), cof * v.normal, v.uv, v.color * tint});
        for (uint32_t idx : mesh.indices) expandedIndices.push_back(base + idx);
    }
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(expandedVertices.size() * sizeof(MeshVertex)),
                 expandedVertices.data(), GL_DYNAMIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(expandedIndices.size() * sizeof(uint32_t)),
                 expandedIndices.data(), GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
    b.signature = signature;
    b.count = run.count;
    b.indexCount = expandedIndices.size();
    run.vao = b.vao;
    run.indexCount = b.indexCount;
}

void RenderSystem::Gpu::DropOldBakedBatches() {
    for (auto it = bakedBatches.begin(); it != bakedBatches.end();) {
        if (frameNumber - it->second.lastFrame <= BAKED_BATCH_FRAMES) {
            ++it;
            continue;
        }
        GLuint buffers[2] = {it->second.vbo, it->second.ibo};
        glDeleteBuffers(2, buffers);
        glDeleteVertexArrays(1, &it->second.vao);
        it = bakedBatches.erase(it);
    }
}

void RenderSystem::Gpu::UploadExpanded() {
    if (!expandShadowVao) {
        GLuint buffers[2];
        glGenVertexArrays(1, &expandShadowVao);
        glGenBuffers(2, buffers);
        expandShadowVbo = buffers[0];
        expandShadowIbo = buffers[1];
        glBindVertexArray(expandShadowVao);
        glBindBuffer(GL_ARRAY_BUFFER, expandShadowVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, expandShadowIbo);
    }
    auto upload = [](GLuint vao, GLuint vbo, const void* v, size_t vbytes,
                     const std::vector<uint32_t>& idx) {
        if (idx.empty()) return;
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vbytes), v, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                     GL_STREAM_DRAW);
    };
    upload(expandShadowVao, expandShadowVbo, expandedShadowVertices.data(),
           expandedShadowVertices.size() * sizeof(glm::vec3), expandedShadowIndices);
    glBindVertexArray(0);
}

void RenderSystem::Gpu::DrawRun(const Run& run, const Mesh& mesh, size_t instanceBase,
                                bool shadow) {
    if (run.expanded) {
        glBindVertexArray(shadow ? expandShadowVao : run.vao);
        // The instance attributes read as constants here: identity model, white tint.
        glVertexAttrib4f(4, 1, 0, 0, 0);
        glVertexAttrib4f(5, 0, 1, 0, 0);
        glVertexAttrib4f(6, 0, 0, 1, 0);
        glVertexAttrib4f(7, 0, 0, 0, 1);
        glVertexAttrib4f(8, 1, 1, 1, 1);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(run.indexOffset * sizeof(uint32_t)));
        return;
    }
    UploadMesh(mesh);
    glBindVertexArray(shadow ? mesh.gpuShadowVao : mesh.gpuVao);
    BindInstances(instanceBase + run.first);
    const auto& idx = shadow ? mesh.shadowIndices : mesh.indices;
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(idx.size()), GL_UNSIGNED_INT,
                            nullptr, static_cast<GLsizei>(run.count));
}

void RenderSystem::Gpu::SetVertexLayout() {
    const GLsizei stride = sizeof(MeshVertex);
    auto attribute = [&](GLuint index, GLint size, size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offset));
    };
    attribute(0, 3, offsetof(MeshVertex, position));
    attribute(1, 3, offsetof(MeshVertex, normal));
    attribute(2, 2, offsetof(MeshVertex, uv));
    attribute(3, 4, offsetof(MeshVertex, color));
}

void RenderSystem::Gpu::BindInstances(size_t firstInstance) {
    // No base-instance draws in GLES 3.0: the per-instance attributes are re-pointed instead.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const GLsizei stride = INSTANCE_FLOATS * sizeof(float);
    const size_t base = firstInstance * stride;
    for (GLuint i = 0; i < 5; ++i)
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + i * 4 * sizeof(float)));
    // (In the shadow VAO attribute 8 is disabled; pointing it costs nothing.)
}

void RenderSystem::Gpu::EnsureQuadCapacity(size_t count) {
    if (!quadVao) {
        glGenVertexArrays(1, &quadVao);
        glGenBuffers(1, &quadVbo);
        glGenBuffers(1, &quadIbo);
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        const GLsizei stride = sizeof(QuadVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(QuadVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(QuadVertex, color)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
    }
    glBindVertexArray(quadVao);
    if (count <= quadCapacity) return;
    size_t cap = std::max<size_t>(quadCapacity * 2, std::max<size_t>(count, 1024));
    std::vector<uint32_t> idx(cap * 6);
    for (size_t q = 0; q < cap; ++q) {
        uint32_t b = static_cast<uint32_t>(q * 4);
        uint32_t* p = &idx[q * 6];
        p[0] = b, p[1] = b + 1, p[2] = b + 2, p[3] = b, p[4] = b + 2, p[5] = b + 3;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)),
                 idx.data(), GL_STATIC_DRAW);
    quadCapacity = cap;
}

void RenderSystem::Gpu::DrawQuads(const QuadVertex* v, size_t count, GLuint texture,
                                  RenderStats& stats) {
    if (count == 0) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawElements(
        GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_INT,
        reinterpret_cast<void*>(static_cast<size_t>(v - quads.data()) / 4 * 6 * sizeof(uint32_t)));
    ++stats.drawCalls;
}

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

bool RenderSystem::InitializeGpu(std::string& error) {
    if (m_gpu) return true;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || std::strstr(version, "OpenGL ES 3") == nullptr) {
        error = std::string("the renderer needs an OpenGL ES 3 context, got ") +
                (version ? version : "no context");
        return false;
    }
    auto gpu = std::make_unique<Gpu>();
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gpu->maxTextureSize);
    // Software rasterisers (Mesa's llvmpipe and softpipe) run the whole vertex pipeline once
    // per instance; there baking batches on the CPU is several times faster. PRINTSHOP_INSTANCING
    // ("gpu" or "cpu") overrides the choice.
    const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string rn = rendererName ? rendererName : "";
    const bool software =
        rn.find("llvmpipe") != std::string::npos || rn.find("softpipe") != std::string::npos;
    expandOnCpu = software;
    if (const char* env = std::getenv("PRINTSHOP_INSTANCING"); env && *env)
        expandOnCpu = std::string(env) == "cpu";
    flushAfterTriangles = software ? 4000 : 0;
    if (!ReadShader("mesh", gpu->meshVertSource, gpu->meshFragSource, error)) return false;
    // The rest are compiled when first drawn; these few (every feature of a lit surface, and
    // an arc) show a broken shader at once.
    for (uint32_t v : {VARIANT_LIT | VARIANT_TEXTURED | VARIANT_FRESNEL | VARIANT_CAMERA_SHADOWS |
                           VARIANT_STILL_SHADOWS,
                       VARIANT_BAKED | VARIANT_LIT | VARIANT_TEXTURED | VARIANT_FRESNEL |
                           VARIANT_CAMERA_SHADOWS | VARIANT_STILL_SHADOWS,
                       VARIANT_CUTOUT | VARIANT_ARC | VARIANT_TEXTURED | VARIANT_FRESNEL})
        if (!gpu->BuildVariant(v, error)) {
            for (auto& p : gpu->programs) glDeleteProgram(p.id);
            return false;
        }
    gpu->shadowProgram = LoadProgram("shadow", error);
    if (!gpu->shadowProgram) return false;
    gpu->shadowBakedProgram = LoadProgram("shadow", error, "#define BAKED 1\n");
    if (!gpu->shadowBakedProgram) return false;
    gpu->quadProgram = LoadProgram("quad", error);
    if (!gpu->quadProgram) return false;

    gpu->shadowViewProj = glGetUniformLocation(gpu->shadowProgram, "u_lightViewProj");
    gpu->shadowBakedViewProj = glGetUniformLocation(gpu->shadowBakedProgram, "u_lightViewProj");
    gpu->quadViewProj = glGetUniformLocation(gpu->quadProgram, "u_viewProj");
    gpu->quadTex = glGetUniformLocation(gpu->quadProgram, "u_tex");

    glGenBuffers(1, &gpu->instanceVbo);

    // A white texel for untextured surfaces and a soft dot for particles.
    auto makeTexture = [](int size, auto pixel) {
        std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                pixel(x, y, &px[(static_cast<size_t>(y) * size + x) * 4]);
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     px.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return id;
    };
    gpu->whiteTexture =
        makeTexture(1, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = p[3] = 255; });
    gpu->dotTexture = makeTexture(32, [](int x, int y, uint8_t* p) {
        float dx = (x + 0.5f) / 16.0f - 1.0f, dy = (y + 0.5f) / 16.0f - 1.0f;
        float d = std::sqrt(dx * dx + dy * dy);
        float a = std::clamp((1.0f - d) * 2.5f, 0.0f, 1.0f);
        p[0] = p[1] = p[2] = 255;
        p[3] = static_cast<uint8_t>(a * a * 255.0f);
    });

    ++s_generation;
    s_contextLive = true;
    s_deadTextures.clear();
    s_deadBuffers.clear();
    s_deadVaos.clear();
    Texture2D::s_releaseGpu = &QueueTexture;
    Mesh::s_releaseGpu = &QueueMesh;
    m_gpu = std::move(gpu);
    return true;
}

bool RenderSystem::CompileAllShaderVariants(std::string& error, int& count) {
    count = 0;
    if (!m_gpu) {
        error = "no GPU";
        return false;
    }
    for (uint32_t v = 0; v < VARIANT_COUNT; ++v) {
        if (!VariantValid(v)) continue;
        if (!m_gpu->BuildVariant(v, error)) return false;
        ++count;
    }
    return true;
}

void RenderSystem::ReleaseGpu() {
    if (!m_gpu) return;
    FlushDead();
    Gpu& g = *m_gpu;
    for (const auto& p : g.programs)
        if (p.id) glDeleteProgram(p.id);
    glDeleteProgram(g.shadowBakedProgram);
    glDeleteProgram(g.shadowProgram);
    glDeleteProgram(g.quadProgram);
    GLuint buffers[] = {g.instanceVbo, g.quadVbo, g.quadIbo};
    glDeleteBuffers(3, buffers);
    if (g.quadVao) glDeleteVertexArrays(1, &g.quadVao);
    for (auto& [key, b] : g.bakedBatches) {
        GLuint batchBuffers[2] = {b.vbo, b.ibo};
        glDeleteBuffers(2, batchBuffers);
        glDeleteVertexArrays(1, &b.vao);
    }
    if (g.expandShadowVao) {
        GLuint shadowBuffers[2] = {g.expandShadowVbo, g.expandShadowIbo};
        glDeleteBuffers(2, shadowBuffers);
        glDeleteVertexArrays(1, &g.expandShadowVao);
    }
    if (g.shadowFbo) glDeleteFramebuffers(1, &g.shadowFbo);
    if (g.stillFbo) glDeleteFramebuffers(1, &g.stillFbo);
    GLuint textures[] = {g.shadowDepth, g.stillDepth, g.whiteTexture, g.dotTexture};
    glDeleteTextures(4, textures);
    // Meshes and textures still alive keep names of this context; the generation marks them stale
    // and the next context uploads them again.
    ++s_generation;
    s_contextLive = false;
    m_gpu.reset();
}

void RenderSystem::Step(FramePhase phase, float) {
    if (phase != FramePhase::Render || !m_gpu) return;
    RenderFrame();
    if (!m_gpu->textureFailure.empty()) {
        // What needs the texture would show blank: the run stops instead.
        m_world.FailScene("renderer: " + m_gpu->textureFailure +
                          "; the scene cannot be drawn as made");
        m_gpu->textureFailure.clear();
    }
}

// --- lists ------------------------------------------------------------------------------------

namespace {
template <class T>
void AddUnique(std::vector<T*>& list, T& item) {
    if (std::find(list.begin(), list.end(), &item) == list.end()) list.push_back(&item);
}
template <class T>
void RemoveKeepOrder(std::vector<T*>& list, T& item) {
    auto it = std::find(list.begin(), list.end(), &item);
    if (it != list.end()) list.erase(it);
}
}  // namespace

void RenderSystem::AddRenderer(Renderer& r) {
    if (r.renderIndex >= 0) return;
    r.renderIndex = static_cast<int>(m_renderers.size());
    m_renderers.push_back(&r);
}

void RenderSystem::RemoveRenderer(Renderer& r) {
    if (r.renderIndex < 0) return;
    // Swap-remove: draw order does not depend on list order (items are sorted every frame).
    size_t i = static_cast<size_t>(r.renderIndex);
    m_renderers[i] = m_renderers.back();
    m_renderers[i]->renderIndex = static_cast<int>(i);
    m_renderers.pop_back();
    r.renderIndex = -1;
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

Camera* RenderSystem::MainCamera() const {
    for (Camera* c : m_cameras)
        if (c->isMain) return c;
    return m_cameras.empty() ? nullptr : m_cameras.front();
}

Light* RenderSystem::MainLight() const {
    return m_lights.empty() ? nullptr : m_lights.front();
}

// --- the frame --------------------------------------------------------------------------------

namespace {

// Planes of a view-projection matrix (normals inwards), for sphere culling.
void FrustumPlanes(const glm::mat4& m, glm::vec4 planes[6]) {
    glm::mat4 t = glm::transpose(m);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
    for (int i = 0; i < 6; ++i) planes[i] /= glm::length(glm::vec3(planes[i]));
}

bool SphereVisible(const glm::vec4 planes[6], const glm::vec3& c, float r) {
    for (int i = 0; i < 6; ++i)
        if (glm::dot(glm::vec3(planes[i]), c) + planes[i].w < -r) return false;
    return true;
}

// A sphere moved from a to b: visible when some point of the sweep is inside every plane.
bool SweptSphereVisible(const glm::vec4 planes[6], const glm::vec3& a, const glm::vec3& b,
                        float r) {
    for (int i = 0; i < 6; ++i) {
        glm::vec3 n(planes[i]);
        if (std::max(glm::dot(n, a), glm::dot(n, b)) + planes[i].w < -r) return false;
    }
    return true;
}

void PushInstance(std::vector<float>& out, const Item& it) {
    const float* m = glm::value_ptr(*it.model);
    out.insert(out.end(), m, m + 16);
    out.push_back(it.color.r);
    out.push_back(it.color.g);
    out.push_back(it.color.b);
    out.push_back(it.color.a);
}

}  // namespace

void RenderSystem::RenderFrame() {
    if (!m_gpu) return;
    Gpu& g = *m_gpu;
    FlushDead();
    m_stats = {};
    ++g.frameNumber;
    g.bakedReused = 0;
    const glm::ivec2 fb = glm::max(m_framebuffer, glm::ivec2(1));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fb.x, fb.y);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    Camera* cam = MainCamera();
    glm::mat4 viewProj(1.0f);
    glm::vec3 camPos(0.0f), camRight(1, 0, 0), camUp(0, 1, 0), camForward(0, 0, 1);
    if (cam) {
        Color cc = cam->clearColor;
        glClearColor(cc.r, cc.g, cc.b, 1.0f);
        glm::mat4 view = cam->ViewMatrix();
        glm::mat4 proj = cam->ProjectionMatrix(static_cast<float>(fb.x) / static_cast<float>(fb.y));
        viewProj = proj * view;
        const Transform& ct = cam->GetTransform();
        camPos = ct.Position();
        camRight = ct.Right();
        camUp = ct.Up();
        camForward = ct.Forward();
    } else {
        glClearColor(0.2f, 0.2f, 0.22f, 1.0f);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (cam) {
        // ---- gather ----------------------------------------------------------------------
        glm::vec4 planes[6];
        FrustumPlanes(viewProj, planes);
        Light* light = MainLight();
        const bool shadows = light && light->shadows && light->shadowStrength > 0.0f;
        const glm::vec3 lightDir = light ? glm::normalize(light->Direction()) : glm::vec3(0, -1, 0);
        g.items.clear();
        g.casters.clear();
        g.stillCasters.clear();
        uint64_t stillSignature = 0;
        bool stillChanged = false;
        for (Renderer* r : m_renderers) {
            const Mesh* mesh = r->RenderMesh();
            if (!mesh || mesh->indices.empty()) continue;
            const Material* mat = r->SharedMaterial().get();
            const glm::mat4& model = r->GetTransform().LocalToWorld();
            uint32_t state = StateOf(mat);
            Item it{0, &model, mat ? mat->color : Color{}, mesh, state, r->receiveShadows};
            float scale =
                std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                          glm::length(glm::vec3(model[2]))});
            glm::vec3 centre = glm::vec3(model * glm::vec4(mesh->boundsCenter, 1.0f));
            float radius = mesh->boundsRadius * scale;
            it.version = r->GetTransform().Version();
            it.owner = (static_cast<uint64_t>(r->SlotIndex()) << 32) | r->Generation();
            bool visible = SphereVisible(planes, centre, radius);
            if (shadows && r->castShadows && !s_states[state].transparent) {
                // A caster that has not moved for a while goes into the cached still map; a
                // still one that moves comes out of it again (and the map is drawn anew).
                const uint32_t version = r->GetTransform().Version();
                if (version != r->m_castVersion || mesh != r->m_castMesh) {
                    r->m_castVersion = version;
                    r->m_castMesh = mesh;
                    r->m_stillFrames = 0;
                    if (r->m_stillCaster) stillChanged = true;
                    r->m_stillCaster = false;
                } else if (!r->m_stillCaster && ++r->m_stillFrames >= STILL_FRAMES) {
                    r->m_stillCaster = true;
                    stillChanged = true;
                }
            }
            if (shadows && r->castShadows && !s_states[state].transparent && r->m_stillCaster) {
                it.key = mesh->Id();
                g.stillCasters.push_back(it);
                stillSignature += (reinterpret_cast<uintptr_t>(r) | 1u) * 0x9E3779B97F4A7C15ull;
            } else if (shadows && r->castShadows && !s_states[state].transparent) {
                // An object out of view still counts when its shadow, thrown along the light
                // down to the floor height, may reach into view.
                bool casts = visible;
                if (!casts) {
                    float drop = std::max(centre.y + radius - shadowFloorHeight, 0.0f);
                    float reach =
                        std::min(drop / std::max(-lightDir.y, 0.1f), light->shadowDistance);
                    casts = SweptSphereVisible(planes, centre, centre + lightDir * reach, radius);
                }
                if (casts) {
                    it.key = mesh->Id();
                    g.casters.push_back(it);
                }
            }
            if (!visible) {
                ++m_stats.culled;
                continue;
            }
            it.depth = glm::dot(centre - camPos, camForward);
            it.key = (static_cast<uint64_t>(s_states[state].transparent) << 63) |
                     (static_cast<uint64_t>(r->receiveShadows) << 62) |
                     (static_cast<uint64_t>(state & 0x1FFFFFFF) << 32) | mesh->Id();
            g.items.push_back(it);
        }
        glm::mat4 lightView(1.0f);
        if (shadows) {
            glm::vec3 up = std::abs(lightDir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
            lightView = glm::lookAtLH(glm::vec3(0), lightDir, up);
            if (!g.casters.empty()) g.MarkMovingShadowReceivers(lightView);
        }
        auto byKey = [](const Item& a, const Item& b) { return a.key < b.key; };
        // Within a batch too, opaque copies go front to back so that hidden fragments fail the
        // depth test before they are shaded (piles of shirts hide most of themselves);
        // see-through ones back to front.
        std::sort(g.items.begin(), g.items.end(), [](const Item& a, const Item& b) {
            if (a.key != b.key) return a.key < b.key;
            return (a.key >> 63) ? a.depth > b.depth : a.depth < b.depth;
        });
        std::sort(g.casters.begin(), g.casters.end(), byKey);
        const int shadowSize = std::clamp(shadowMapSize, 256, 4096);
        const bool rebuildStill =
            shadows && (stillChanged || !g.stillValid || stillSignature != g.stillSignature ||
                        g.stillCasters.size() != g.stillCount || lightDir != g.stillLightDir ||
                        g.stillSize != shadowSize);
        if (rebuildStill) std::sort(g.stillCasters.begin(), g.stillCasters.end(), byKey);
        g.instanceData.clear();
        for (auto& it : g.items) PushInstance(g.instanceData, it);
        for (auto& it : g.casters) PushInstance(g.instanceData, it);
        if (rebuildStill)
            for (auto& it : g.stillCasters) PushInstance(g.instanceData, it);
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
        size_t bytes = g.instanceData.size() * sizeof(float);
        if (bytes > g.instanceCapacity) {
            g.instanceCapacity = std::max(bytes, g.instanceCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.instanceCapacity), nullptr,
                         GL_STREAM_DRAW);
        }
        if (bytes)
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes),
                            g.instanceData.data());
        g.expandedShadowVertices.clear();
        g.expandedShadowIndices.clear();
        g.BuildRuns(g.items, false, expandOnCpu);
        g.DropOldBakedBatches();
        m_stats.batchesReused = g.bakedReused;
        g.BuildRuns(g.casters, true, expandOnCpu);
        g.stillRuns.clear();
        if (rebuildStill) g.BuildRuns(g.stillCasters, true, expandOnCpu, &g.stillRuns);
        if (expandOnCpu) g.UploadExpanded();

        // ---- shadow map ------------------------------------------------------------------
        glm::mat4 lightViewProj(1.0f);
        float texel = 0.0f;
        if (shadows) {
            const int size = shadowSize;
            auto makeDepth = [size](GLuint& fbo, GLuint& tex) {
                if (!fbo) glGenFramebuffers(1, &fbo);
                if (tex) glDeleteTextures(1, &tex);
                glGenTextures(1, &tex);
                glBindTexture(GL_TEXTURE_2D, tex);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0,
                             GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
                glBindFramebuffer(GL_FRAMEBUFFER, fbo);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
                GLenum none = GL_NONE;
                glDrawBuffers(1, &none);
                glReadBuffer(GL_NONE);
            };
            if (g.shadowSize != size) {
                makeDepth(g.shadowFbo, g.shadowDepth);
                g.shadowSize = size;
            }
            if (g.stillSize != size) {
                makeDepth(g.stillFbo, g.stillDepth);
                g.stillSize = size;
            }
            // An orthographic box around the part of the view that receives shadows, its centre
            // snapped to whole texels so edges do not crawl as the camera moves.
            float dist = std::max(light->shadowDistance, 1.0f);
            glm::vec3 fwd = cam->GetTransform().Forward();
            glm::vec3 centre = camPos + fwd * (dist * 0.5f);
            float radius = dist * 0.6f;
            glm::vec3 lc = glm::vec3(lightView * glm::vec4(centre, 1.0f));
            float step = 2.0f * radius / static_cast<float>(size);
            lc.x = std::floor(lc.x / step) * step;
            lc.y = std::floor(lc.y / step) * step;
            float depth = radius * 4.0f;
            glm::mat4 proj = glm::orthoLH_NO(lc.x - radius, lc.x + radius, lc.y - radius,
                                             lc.y + radius, lc.z - depth, lc.z + depth);
            lightViewProj = proj * lightView;
            texel = light->shadowSoftness / static_cast<float>(size);

            // Draws casters into a depth map seen through `vp`.
            auto drawMap = [&](GLuint fbo, const glm::mat4& vp, const std::vector<Gpu::Run>& runs,
                               const std::vector<Item>& list, size_t instanceBase) {
                glBindFramebuffer(GL_FRAMEBUFFER, fbo);
                glViewport(0, 0, size, size);
                glClear(GL_DEPTH_BUFFER_BIT);
                glEnable(GL_DEPTH_TEST);
                glDepthFunc(GL_LESS);
                // Only faces turned to the light write depth: half the triangles, and the
                // slope bias below keeps them off the lit surfaces they belong to.
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
                glFrontFace(GL_CW);
                glDisable(GL_BLEND);
                glEnable(GL_POLYGON_OFFSET_FILL);
                glPolygonOffset(1.5f, 3.0f);
                glUseProgram(g.shadowBakedProgram);
                glUniformMatrix4fv(g.shadowBakedViewProj, 1, GL_FALSE, glm::value_ptr(vp));
                glUseProgram(g.shadowProgram);
                glUniformMatrix4fv(g.shadowViewProj, 1, GL_FALSE, glm::value_ptr(vp));
                bool bakedBound = false;
                for (const auto& run : runs) {
                    if (run.expanded != bakedBound) {
                        bakedBound = run.expanded;
                        glUseProgram(bakedBound ? g.shadowBakedProgram : g.shadowProgram);
                    }
                    g.DrawRun(run, *list[run.first].mesh, instanceBase, true);
                    ++m_stats.drawCalls;
                    m_stats.shadowCasters += static_cast<int>(run.count);
                }
                glDisable(GL_POLYGON_OFFSET_FILL);
            };
            if (!g.casters.empty())
                drawMap(g.shadowFbo, lightViewProj, g.shadowRuns, g.casters, g.items.size());


            if (rebuildStill) {
                // A box around every still caster, seen along the light.
                glm::vec3 lo(std::numeric_limits<float>::max()), hi(-lo);
                for (const Item& it : g.stillCasters) {
                    const glm::mat4& m = *it.model;
                    float sc = std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])),
                                         glm::length(glm::vec3(m[2]))});
                    glm::vec3 c = glm::vec3(lightView * (m * glm::vec4(it.mesh->boundsCenter, 1.0f)));
                    float r = it.mesh->boundsRadius * sc;
                    lo = glm::min(lo, c - glm::vec3(r));
                    hi = glm::max(hi, c + glm::vec3(r));
                }
                if (!g.stillCasters.empty()) {
                    glm::vec3 mid = (lo + hi) * 0.5f;
                    float half = std::max({(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, 0.5f});
                    // The camera map's depth range where it suffices, so the depth bias means
                    // the same distance in both maps.
                    float halfDepth = std::max((hi.z - lo.z) * 0.5f + 1.0f, radius * 4.0f);
                    g.stillLightViewProj =
                        glm::orthoLH_NO(mid.x - half, mid.x + half, mid.y - half, mid.y + half,
                                        mid.z - halfDepth, mid.z + halfDepth) *
                        lightView;
                    // The same softness in metres as the camera's map.
                    g.stillTexel = texel * radius / half;
                    drawMap(g.stillFbo, g.stillLightViewProj, g.stillRuns, g.stillCasters,
                            g.items.size() + g.casters.size());
                }
                g.stillValid = true;
                g.stillSignature = stillSignature;
                g.stillCount = g.stillCasters.size();
                g.stillLightDir = lightDir;
                ++m_stats.stillShadowRedraws;
            }
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, fb.x, fb.y);
        } else {
            g.stillValid = false;
        }

        // ---- meshes ------------------------------------------------------------------------
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);  // left-handed world: outward faces wind clockwise on screen
        glDisable(GL_BLEND);
        glm::vec3 ldir =
            light ? glm::normalize(light->Direction()) : glm::normalize(glm::vec3(0.3f, -1, 0.5f));
        Color lc = light ? light->color : Color{1, 1, 1, 1};
        float li = light ? light->intensity : 1.0f;
        Color amb = light ? light->ambient : Color{0.6f, 0.6f, 0.65f, 1};
        // The shaders read the light's maps in texture space: [-1, 1] to [0, 1] on every axis.
        const glm::mat4 toTexture =
            glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
        g.frameUniforms = {viewProj,
                           toTexture * lightViewProj,
                           toTexture * g.stillLightViewProj,
                           ldir,
                           glm::vec3(lc.r, lc.g, lc.b) * li,
                           glm::vec3(amb.r, amb.g, amb.b),
                           camPos,
                           shadows ? light->shadowStrength : 0.0f,
                           texel,
                           g.stillTexel};
        const bool stillMap = shadows && g.stillCount > 0;
        const bool cameraMap = shadows && !g.casters.empty();
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, stillMap ? g.stillDepth : 0);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, cameraMap ? g.shadowDepth : 0);
        int unflushed = 0;  // triangles submitted since the last flush
        uint32_t boundVariant = UINT32_MAX;
        Gpu::MeshProgram* mpp = nullptr;
        uint32_t boundState = UINT32_MAX;
        bool blending = false;
        for (const auto& run : g.mainRuns) {
            const Item& it = g.items[run.first];
            const DrawState& st = s_states[it.state];
            if (st.transparent != blending) {
                blending = st.transparent;
                if (blending) {
                    glEnable(GL_BLEND);
                    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                        GL_ONE_MINUS_SRC_ALPHA);
                    glDepthMask(GL_FALSE);
                }
            }
            // The program has just what the surface uses: opaque ones no discard, baked batches
            // no instance transforms, and only the shadow maps that can darken it.
            uint32_t variant = (run.expanded ? VARIANT_BAKED : 0u) |
                               (blending ? VARIANT_CUTOUT : 0u) |
                               (st.texture ? VARIANT_TEXTURED : 0u) |
                               (st.fresnel ? VARIANT_FRESNEL : 0u);
            if (st.kind == ShaderKind::Arc) variant |= VARIANT_ARC | VARIANT_CUTOUT;
            if (st.kind == ShaderKind::Lit) {
                variant |= VARIANT_LIT;
                if (it.receiveShadows && stillMap) variant |= VARIANT_STILL_SHADOWS;
                if (it.receiveShadows && cameraMap && (it.key & MOVING_SHADOWS_BIT)) {
                    variant |= VARIANT_CAMERA_SHADOWS;
                    m_stats.movingShadowReceivers += static_cast<int>(run.count);
                }
            }
            if (variant != boundVariant) {
                boundVariant = variant;
                mpp = g.UseVariant(variant);
                boundState = UINT32_MAX;
            }
            if (!mpp) continue;
            const Gpu::MeshProgram& mp = *mpp;
            if (it.state != boundState) {
                boundState = it.state;
                glUniform4f(mp.rimColor, st.rim.r, st.rim.g, st.rim.b, st.rim.a);
                glUniform1f(mp.arc, st.arc);
                glUniform4fv(mp.uvScaleOffset, 1, glm::value_ptr(st.uvScaleOffset));
                glActiveTexture(GL_TEXTURE0);
                GLuint tex = g.TextureOf(st.texture);
                glBindTexture(GL_TEXTURE_2D, tex);
                if (st.texture && st.uvScaleOffset != glm::vec4(1, 1, 0, 0)) {
                    // Tiled textures repeat whatever their own wrap setting says.
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
                }
            }
            g.DrawRun(run, *it.mesh, 0, false);
            const int count = static_cast<int>(run.count);
            const int triangles = count * static_cast<int>(it.mesh->indices.size() / 3);
            ++m_stats.drawCalls;
            m_stats.instances += count;
            m_stats.triangles += triangles;
            unflushed += triangles;
            if (flushAfterTriangles > 0 && unflushed >= flushAfterTriangles) {
                glFlush();
                unflushed = 0;
                ++m_stats.flushes;
            }
        }
        glBindVertexArray(0);
    }

    // ---- quads: particles, world-space UI, screen UI --------------------------------------------
    g.quads.clear();
    size_t alphaParticles = 0;
    if (cam) {
        for (int pass = 0; pass < 2; ++pass)
            for (ParticleSystem* ps : m_particles) {
                if (ps->additive != (pass == 1)) continue;
                for (const auto& p : ps->Particles()) {
                    float fade = 1.0f - p.age / p.lifetime;
                    glm::vec4 c(p.color.r, p.color.g, p.color.b,
                                p.color.a * std::min(1.0f, fade * 3.0f));
                    glm::vec3 r = camRight * (p.size * 0.5f), u = camUp * (p.size * 0.5f);
                    g.quads.push_back({p.position - r + u, {0, 0}, c});
                    g.quads.push_back({p.position + r + u, {1, 0}, c});
                    g.quads.push_back({p.position + r - u, {1, 1}, c});
                    g.quads.push_back({p.position - r - u, {0, 1}, c});
                }
                if (pass == 0) alphaParticles = g.quads.size() / 4;
            }
    }
    const size_t particleQuads = g.quads.size() / 4;
    m_stats.particles = static_cast<int>(particleQuads);

    const UiDrawList* ui = nullptr;
    if (auto* slot = m_world.FindService<UiDrawSlot>(); slot && slot->Get())
        ui = &slot->Get()->DrawList(fb);
    const size_t worldStart = g.quads.size() / 4;
    if (ui && cam)
        for (const WorldQuad& q : ui->world) {
            glm::vec4 c(q.color.r, q.color.g, q.color.b, q.color.a);
            g.quads.push_back({q.corners[0], {q.uv.x, q.uv.y}, c});
            g.quads.push_back({q.corners[1], {q.uv.z, q.uv.y}, c});
            g.quads.push_back({q.corners[2], {q.uv.z, q.uv.w}, c});
            g.quads.push_back({q.corners[3], {q.uv.x, q.uv.w}, c});
        }
    const size_t debugStart = g.quads.size() / 4;
    if (cam)
        for (const DebugSegment& seg : debugSegments) {
            glm::vec3 d = seg.b - seg.a;
            glm::vec3 side = glm::cross(d, camForward);
            float len = glm::length(side);
            if (len < 1e-6f) continue;
            side *= debugLineWidth * 0.5f / len;
            glm::vec4 c(seg.color.r, seg.color.g, seg.color.b, seg.color.a);
            g.quads.push_back({seg.a + side, {0, 0}, c});
            g.quads.push_back({seg.b + side, {1, 0}, c});
            g.quads.push_back({seg.b - side, {1, 1}, c});
            g.quads.push_back({seg.a - side, {0, 1}, c});
        }
    const size_t screenStart = g.quads.size() / 4;
    if (ui)
        for (const UiQuad& q : ui->screen) {
            glm::vec4 c(q.color.r, q.color.g, q.color.b, q.color.a);
            g.quads.push_back({{q.min.x, q.min.y, 0}, {q.uv.x, q.uv.y}, c});
            g.quads.push_back({{q.max.x, q.min.y, 0}, {q.uv.z, q.uv.y}, c});
            g.quads.push_back({{q.max.x, q.max.y, 0}, {q.uv.z, q.uv.w}, c});
            g.quads.push_back({{q.min.x, q.max.y, 0}, {q.uv.x, q.uv.w}, c});
        }
    const size_t totalQuads = g.quads.size() / 4;
    m_stats.uiQuads = static_cast<int>(totalQuads - worldStart);
    if (totalQuads == 0) return;

    g.EnsureQuadCapacity(totalQuads);
    glBindBuffer(GL_ARRAY_BUFFER, g.quadVbo);
    size_t qbytes = g.quads.size() * sizeof(QuadVertex);
    if (qbytes > g.quadVboBytes) {
        g.quadVboBytes = std::max(qbytes, g.quadVboBytes * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.quadVboBytes), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(qbytes), g.quads.data());
    glUseProgram(g.quadProgram);
    glUniform1i(g.quadTex, 0);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);

    if (cam) {
        glEnable(GL_DEPTH_TEST);
        glUniformMatrix4fv(g.quadViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        g.DrawQuads(g.quads.data(), alphaParticles, g.dotTexture, m_stats);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        g.DrawQuads(g.quads.data() + alphaParticles * 4, particleQuads - alphaParticles,
                    g.dotTexture, m_stats);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // World quads in runs of one texture.
        for (size_t i = 0; ui && i < ui->world.size();) {
            size_t j = i;
            while (j < ui->world.size() && ui->world[j].texture == ui->world[i].texture) ++j;
            GLuint tex = g.TextureOf(ui->world[i].texture);
            g.DrawQuads(g.quads.data() + (worldStart + i) * 4, j - i, tex, m_stats);
            i = j;
        }
        if (screenStart > debugStart) {
            glDisable(GL_DEPTH_TEST);  // the debug view shows what geometry hides
            g.DrawQuads(g.quads.data() + debugStart * 4, screenStart - debugStart, g.TextureOf(nullptr), m_stats);
        }
    }

    if (ui && !ui->screen.empty()) {
        glDisable(GL_DEPTH_TEST);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Pixels with the origin at the top left.
        glm::mat4 ortho =
            glm::ortho(0.0f, static_cast<float>(fb.x), static_cast<float>(fb.y), 0.0f, -1.0f, 1.0f);
        glUniformMatrix4fv(g.quadViewProj, 1, GL_FALSE, glm::value_ptr(ortho));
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
                int x0 = static_cast<int>(std::floor(clip.x)),
                    x1 = static_cast<int>(std::ceil(clip.z));
                int y0 = static_cast<int>(std::floor(clip.y)),
                    y1 = static_cast<int>(std::ceil(clip.w));
                glScissor(x0, fb.y - y1, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
            } else if (scissor) {
                glDisable(GL_SCISSOR_TEST);
                scissor = false;
            }
            GLuint tex = g.TextureOf(sq[i].texture);
            g.DrawQuads(g.quads.data() + (screenStart + i) * 4, j - i, tex, m_stats);
            i = j;
        }
        if (scissor) glDisable(GL_SCISSOR_TEST);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

bool RenderSystem::ReadPixels(std::vector<uint8_t>& rgba, glm::ivec2& size) const {
    if (!m_gpu) return false;
    size = glm::max(m_framebuffer, glm::ivec2(1));
    rgba.resize(static_cast<size_t>(size.x) * size.y * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL's rows start at the bottom.
    const size_t row = static_cast<size_t>(size.x) * 4;
    std::vector<uint8_t> tmp(row);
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
