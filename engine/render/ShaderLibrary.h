#pragma once
// The renderer's shader programs: reading and building a program from the assets' sources, and
// the library of the mesh shader's variants (one program per set of features a surface uses),
// each compiled when first needed or made ready ahead of use, and kept between runs as the
// driver's binaries where it offers a binary format. Only engine/render's .cpp files include it.

#include <GLES3/gl3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace Engine::RenderDetail {

bool ReadShader(const std::string& name, std::string& vs, std::string& fs, std::string& error);
// A program being compiled and linked by the driver, not yet asked whether it worked.
struct StartedProgram {
    GLuint program = 0, vert = 0, frag = 0;
    std::string name;
};
// Hands the sources to the driver and asks nothing back, so the work can go on while the caller
// does other things (in a browser the GPU process compiles them meanwhile).
StartedProgram StartProgram(const std::string& name, std::string vs, std::string fs,
                            const std::string& defines);
// Waits for a started program: the program, or 0 with the reason in `error`. `started` is
// emptied either way.
GLuint FinishProgram(StartedProgram& started, std::string& error);
// Frees a started program's shaders, and the program too unless `keepProgram`.
void DropProgram(StartedProgram& started, bool keepProgram);
// StartProgram and FinishProgram at once.
GLuint BuildProgram(const std::string& name, std::string vs, std::string fs, std::string& error,
                    const std::string& defines);
GLuint LoadProgram(const std::string& name, std::string& error, const std::string& defines = "");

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
std::string VariantDefines(uint32_t v);
// Whether a variant number names a program worth having.
bool VariantValid(uint32_t v);
// What a program cache must have been written with to be read: the driver and the sources.
std::string ProgramCacheKey(const std::string& vs, const std::string& fs);

// What every mesh program takes per frame.
struct FrameUniforms {
    glm::mat4 viewProj{1.0f}, lightViewProj{1.0f}, stillLightViewProj{1.0f};
    glm::vec3 lightDir{0, -1, 0}, lightColor{1.0f}, ambient{0.6f}, cameraPos{0.0f};
    float shadowStrength = 0.0f;
};

class ShaderLibrary {
public:
    // One variant's program and where its uniforms are.
    struct Program {
        GLuint id = 0;
        StartedProgram started;  // handed to the driver and not yet checked (id still 0)
        bool failed = false;
        uint32_t uniformsVersion = 0;  // of the frame uniforms it holds
        GLint viewProj, lightViewProj, uvScaleOffset, mainTex, shadowMap, rimColor, arc, lightDir,
            lightColor, ambient, shadowStrength, cameraPos, stillLightViewProj, stillShadowMap;
        void Locate();
    };

    // Needs a current context. Reads the mesh shader's sources, lists the variants this GPU can
    // be asked for (the baked ones only where batches are baked on the CPU), takes what it can
    // from `cacheFile` (empty: none) where the driver keeps binaries, and builds the few variants
    // that show a broken shader at once, or with `checkLater` only starts those and leaves the
    // check to FinishChecks. False with the reason in `error`.
    bool Create(bool bakedBatches, const std::filesystem::path& cacheFile, bool checkLater,
                std::string& error);
    // Waits for the variants Create started and checks them; false with the first failure.
    bool FinishChecks(std::string& error);
    // Frees every program while the context is still current.
    void Release();

    // Compiles and links a variant unless it has a program already.
    bool Build(uint32_t variant, std::string& error);
    // Every valid variant, now; false with the first failure. `count`: how many there are.
    bool BuildAll(std::string& error, int& count);
    // Makes the usable variants ready, in order, for about `seconds` (at least one); once all
    // are, writes `cacheFile` if something was compiled from source. True once all are ready.
    bool Prepare(double seconds, const std::filesystem::path& cacheFile);
    // Whether Prepare has made every usable variant ready (as the frame loop last asked).
    bool ready = false;

    // The uniforms the mesh programs take this frame; each program is given them when next used.
    void SetFrameUniforms(const FrameUniforms& u);
    // Binds a variant with this frame's uniforms, compiling it first when it is not ready; null
    // when it does not compile.
    Program* Use(uint32_t variant);

    void BeginFrame() { m_compilesThisFrame = 0; }
    // Variants Use had to compile this frame before drawing with them.
    int CompilesThisFrame() const { return m_compilesThisFrame; }
    // Variants Create took from the program cache.
    int FromCache() const { return m_fromCache; }
    // Whether the driver offers a binary format, without which nothing is cached.
    bool KeepsBinaries() const { return m_binaries; }

private:
    void LoadCache(const std::filesystem::path& file);
    void SaveCache(const std::filesystem::path& file);

    std::vector<Program> m_programs = std::vector<Program>(VARIANT_COUNT);
    std::string m_vertSource, m_fragSource;
    // The variants this GPU can be asked for, in the order Prepare makes them ready.
    std::vector<uint32_t> m_usable;
    size_t m_nextToPrepare = 0;
    std::vector<uint32_t> m_checked;  // started by Create, checked by FinishChecks
    int m_compilesThisFrame = 0;
    FrameUniforms m_uniforms;
    uint32_t m_uniformsVersion = 0;
    // The key tells binaries of another driver or other sources apart.
    bool m_binaries = false;
    std::string m_cacheKey;
    int m_fromCache = 0;
    bool m_cacheStale = false;  // a variant was compiled from source: the file is written again
};

}  // namespace Engine::RenderDetail
