// The shader programs: sources read from the assets folder and built with a variant's defines,
// and the library of mesh variants with its preparation ahead of use and its cache of the
// driver's binaries.

#include "engine/render/ShaderLibrary.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"

namespace Engine::RenderDetail {

namespace {

// A folder given in PRINTSHOP_ASSETS replaces the built-in one without being checked; a wrong path
// shows up later as ReadText's error. An empty variable counts as unset.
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

// Does not ask whether the compile worked, because the question would make the caller wait for the
// driver. FinishProgram asks later.
GLuint StartShader(GLenum type, const std::string& src) {
    GLuint s = glCreateShader(type);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

// Why a shader did not compile, or empty when it did.
std::string CompileFailure(GLuint s, const std::string& name) {
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return {};
    // A longer log is cut to fit the buffer and still ends in a null.
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    return "shader " + name + " does not compile: " + log;
}

// Puts `defines` right after the #version line of a source.
std::string WithDefines(const std::string& src, const std::string& defines) {
    // GLSL wants #version ahead of everything else, so the defines cannot simply go in front.
    // "#version 300 es\nA" with LIT becomes "#version 300 es\n#define LIT 1\nA".
    if (defines.empty()) return src;
    size_t eol = src.find('\n');
    if (eol == std::string::npos) return src + "\n" + defines;
    return src.substr(0, eol + 1) + defines + src.substr(eol + 1);
}

}  // namespace

bool ReadShader(const std::string& name, std::string& vs, std::string& fs, std::string& error) {
    auto dir = ShaderFolder();
    return ReadText(dir / (name + ".vert"), vs, error) &&
           ReadText(dir / (name + ".frag"), fs, error);
}

// Hands both shaders and the link to the driver without asking for a result, so several programs
// can be under way at once. The returned objects belong to the caller, who must pass them to
// FinishProgram or DropProgram.
StartedProgram StartProgram(const std::string& name, std::string vs, std::string fs,
                            const std::string& defines) {
    StartedProgram p;
    p.name = name;
    p.vert = StartShader(GL_VERTEX_SHADER, WithDefines(vs, defines));
    p.frag = StartShader(GL_FRAGMENT_SHADER, WithDefines(fs, defines));
    p.program = glCreateProgram();
    glAttachShader(p.program, p.vert);
    glAttachShader(p.program, p.frag);
#ifndef __EMSCRIPTEN__
    // Asked before linking, so the driver keeps what glGetProgramBinary needs (the program cache;
    // WebGL has no program binaries).
    glProgramParameteri(p.program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#endif
    glLinkProgram(p.program);
    return p;
}

// A program that links had both its shaders compile: one question to the driver instead of
// three (in a browser each waits for the GPU process). The shaders are asked only after a
// failure, so a source that does not compile is still named as such.
GLuint FinishProgram(StartedProgram& started, std::string& error) {
    const GLuint p = started.program;
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        // The first stage that failed gives the message: vertex, then fragment, and the link log
        // only when both shaders compiled.
        error = CompileFailure(started.vert, started.name + ".vert");
        if (error.empty()) error = CompileFailure(started.frag, started.name + ".frag");
        if (error.empty()) {
            char log[2048];
            glGetProgramInfoLog(p, sizeof log, nullptr, log);
            error = "shader program " + started.name + " does not link: " + log;
        }
    }
    // The shader objects go either way; a linked program does not need them. This also clears
    // `started`, so the caller must use the id held in `p`.
    DropProgram(started, ok != 0);
    return ok ? p : 0;
}

// Zero names are skipped and the struct is cleared at the end, so an empty or already dropped
// program can be passed again. With keepProgram the caller must already hold the program's id.
void DropProgram(StartedProgram& started, bool keepProgram) {
    if (started.vert) glDeleteShader(started.vert);
    if (started.frag) glDeleteShader(started.frag);
    if (!keepProgram && started.program) glDeleteProgram(started.program);
    started = StartedProgram{};
}

GLuint BuildProgram(const std::string& name, std::string vs, std::string fs, std::string& error,
                    const std::string& defines) {
    // Starting and finishing back to back makes this wait for the driver. The result is 0, with
    // the reason in `error`, when the build fails.
    StartedProgram started = StartProgram(name, std::move(vs), std::move(fs), defines);
    return FinishProgram(started, error);
}

GLuint LoadProgram(const std::string& name, std::string& error, const std::string& defines) {
    std::string vs, fs;
    if (!ReadShader(name, vs, fs, error)) return 0;
    return BuildProgram(name, std::move(vs), std::move(fs), error, defines);
}

// One line per set bit, in the order of the table: LIT with TEXTURED gives "#define LIT 1\n#define
// TEXTURED 1\n". Variant 0 gives an empty string, and WithDefines then leaves the source as it is.
std::string VariantDefines(uint32_t v) {
    static const std::pair<uint32_t, const char*> names[] = {
        {VARIANT_BAKED, "BAKED"},
        {VARIANT_CUTOUT, "CUTOUT"},
        {VARIANT_LIT, "LIT"},
        {VARIANT_ARC, "ARC"},
        {VARIANT_TEXTURED, "TEXTURED"},
        {VARIANT_FRESNEL, "FRESNEL"},
        {VARIANT_CAMERA_SHADOWS, "CAMERA_SHADOWS"},
        {VARIANT_STILL_SHADOWS, "STILL_SHADOWS"}};
    std::string out;
    for (auto [bit, name] : names)
        if (v & bit) out += std::string("#define ") + name + " 1\n";
    return out;
}

// Arcs are lit by nothing and always cut out; shadows fall only on lit surfaces.
bool VariantValid(uint32_t v) {
    // ARC alone is refused, ARC with CUTOUT passes, and adding LIT to that is refused again.
    // Create, BuildAll and LoadCache rely on this to leave out combinations that are not drawn.
    if ((v & VARIANT_ARC) && ((v & VARIANT_LIT) || !(v & VARIANT_CUTOUT))) return false;
    if ((v & (VARIANT_CAMERA_SHADOWS | VARIANT_STILL_SHADOWS)) && !(v & VARIANT_LIT)) return false;
    return true;
}

// Must run for each linked program, as locations can differ between variants. A uniform the
// variant does not use gets -1, which the glUniform calls ignore, so one struct serves them all.
void ShaderLibrary::Program::Locate() {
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
    cameraPos = loc("u_cameraPos");
    stillLightViewProj = loc("u_stillLightViewProj");
    stillShadowMap = loc("u_stillShadowMap");
}

namespace {

// Texture units are part of a program's state, so setting them once after linking is enough. The
// texture bindings must keep to these units. The program is left in use, so building one changes
// the current program.
void SetUpProgram(ShaderLibrary::Program& p) {
    p.Locate();
    glUseProgram(p.id);
    glUniform1i(p.mainTex, 0);
    glUniform1i(p.shadowMap, 1);
    glUniform1i(p.stillShadowMap, 2);
}

// The program cache file: a magic line, the key, then per variant its number, the driver's
// format, the length and a checksum of the bytes, and the bytes.
#ifndef __EMSCRIPTEN__
constexpr char CACHE_MAGIC[8] = {'P', 'S', 'P', 'R', 'O', 'G', '1', '\n'};
constexpr uint32_t MAX_CACHE_KEY = 4096;
// 16 MiB. SaveCache skips a larger binary, and LoadCache takes a larger length as damage.
constexpr uint32_t MAX_BINARY_BYTES = 16u << 20;
#endif

// Mixes in one byte at a time, wrapping at 64 bits, so the order of the bytes counts. It finds
// accidental damage only. The cache key uses it too, so a change here makes existing cache files
// miss.
uint64_t Checksum(const void* data, size_t n) {
    uint64_t h = 0xcbf29ce484222325ull;
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
    return h;
}

}  // namespace

// Takes the cheapest way to a ready program: one that exists, one already started, or a full build
// from source. It does not look at `failed`; Use and Prepare do that before calling it.
bool ShaderLibrary::Build(uint32_t variant, std::string& error) {
    Program& p = m_programs[variant];
    if (p.id) return true;
    if (p.started.program)
        p.id = FinishProgram(p.started, error);
    else
        p.id = BuildProgram("mesh", m_vertSource, m_fragSource, error, VariantDefines(variant));
    if (!p.id) return false;
    SetUpProgram(p);
    // A program built here is not in the cache file yet; those from LoadCache have an id and
    // return at the top.
    m_cacheStale = true;
    return true;
}

// Names the driver and the exact sources, so a change in either makes the stored binaries miss.
std::string ProgramCacheKey(const std::string& vs, const std::string& fs) {
    auto text = [](GLenum name) {
        const char* s = reinterpret_cast<const char*>(glGetString(name));
        return std::string(s ? s : "?");
    };
    // The null between the sources keeps their border in the sum: without it "ab" and "c" would
    // give the same as "a" and "bc".
    const std::string sources = vs + '\0' + fs;
    // 16 hex digits and the closing null.
    char sum[17];
    std::snprintf(sum, sizeof sum, "%016llx",
                  static_cast<unsigned long long>(Checksum(sources.data(), sources.size())));
    return text(GL_VENDOR) + "|" + text(GL_RENDERER) + "|" + text(GL_VERSION) + "|" + sum;
}

// Ends in one of three ways. A missing file or another key only marks the cache stale; a malformed
// file is refused as a whole; a binary the driver turns down is skipped alone while the rest are
// kept.
void ShaderLibrary::LoadCache(const std::filesystem::path& file) {
#ifdef __EMSCRIPTEN__
    (void)file;  // WebGL has no program binaries
#else
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        m_cacheStale = true;  // none yet
        return;
    }
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    // `at` never passes the end of the data, so the subtraction cannot wrap. A read that does not
    // fit copies nothing and leaves `at` where it was.
    auto read = [&](void* out, size_t n) {
        if (data.size() - at < n) return false;
        std::memcpy(out, data.data() + at, n);
        at += n;
        return true;
    };
    // Undoes the entries already taken as well, since a file wrong in one place is not believed in
    // the others. Create calls LoadCache before it starts any program, so only programs from the
    // file are dropped here.
    auto refuse = [&](const char* why) {
        Log::Warning("renderer: the program cache " + file.string() + " is " + why +
                     "; the shaders are compiled from source and the cache written anew");
        for (Program& p : m_programs)
            if (p.id) {
                glDeleteProgram(p.id);
                p = Program{};
            }
        m_fromCache = 0;
        m_cacheStale = true;
    };
    char magic[sizeof CACHE_MAGIC];
    uint32_t keyLength = 0, count = 0;
    if (!read(magic, sizeof magic) || std::memcmp(magic, CACHE_MAGIC, sizeof magic) != 0)
        return refuse("not a program cache");
    // The length is checked against the limit and the bytes left before the key is compared or
    // skipped.
    if (!read(&keyLength, 4) || keyLength > MAX_CACHE_KEY || data.size() - at < keyLength)
        return refuse("damaged");
    if (data.compare(at, keyLength, m_cacheKey) != 0) {
        m_cacheStale = true;  // another driver or other sources: made again, quietly
        return;
    }
    at += keyLength;
    if (!read(&count, 4) || count > VARIANT_COUNT) return refuse("damaged");
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t variant = 0, format = 0, length = 0;
        uint64_t sum = 0;
        // An entry's head is 20 bytes, 4 + 4 + 4 + 8, read field by field so that no struct
        // padding gets in. The order must match the one in SaveCache.
        if (!read(&variant, 4) || !read(&format, 4) || !read(&length, 4) || !read(&sum, 8))
            return refuse("cut short");
        if (variant >= VARIANT_COUNT || !VariantValid(variant) || length > MAX_BINARY_BYTES ||
            data.size() - at < length)
            return refuse("damaged");
        const char* bytes = data.data() + at;
        at += length;
        // Checked before the driver sees the bytes.
        if (Checksum(bytes, length) != sum) return refuse("damaged");
        Program& p = m_programs[variant];
        // Taking the second entry would overwrite the id of the first and leak its program.
        if (p.id) return refuse("damaged");  // listed twice
        const GLuint id = glCreateProgram();
        glProgramBinary(id, format, bytes, static_cast<GLsizei>(length));
        GLint ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            // The driver no longer takes it (updated, say): compiled from source instead.
            glDeleteProgram(id);
            m_cacheStale = true;
            continue;
        }
        p.id = id;
        // Loading a binary puts the uniforms back to their initial values, so the texture units
        // have to be set again.
        SetUpProgram(p);
        ++m_fromCache;
    }
    // Bytes left after the last entry mean the count and the content disagree.
    if (at != data.size()) return refuse("damaged");
#endif
}

void ShaderLibrary::SaveCache(const std::filesystem::path& file) {
#ifdef __EMSCRIPTEN__
    (void)file;  // WebGL has no program binaries
#else
    std::string out(CACHE_MAGIC, sizeof CACHE_MAGIC);
    auto put = [&out](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
    const uint32_t keyLength = static_cast<uint32_t>(m_cacheKey.size());
    put(&keyLength, 4);
    out += m_cacheKey;
    // A placeholder, since variants can be skipped below. The real count is copied in at countAt;
    // with a key of 60 bytes that is offset 8 + 4 + 60 = 72.
    uint32_t count = 0;
    const size_t countAt = out.size();
    put(&count, 4);
    std::vector<char> bytes;
    for (uint32_t v = 0; v < VARIANT_COUNT; ++v) {
        const GLuint id = m_programs[v].id;
        if (!id) continue;
        GLint length = 0;
        glGetProgramiv(id, GL_PROGRAM_BINARY_LENGTH, &length);
        // A variant left out here is simply missing from the file, and the next run compiles it
        // from source.
        if (length <= 0 || static_cast<uint32_t>(length) > MAX_BINARY_BYTES) continue;
        bytes.resize(static_cast<size_t>(length));
        GLsizei got = 0;
        GLenum format = 0;
        glGetProgramBinary(id, length, &got, &format, bytes.data());
        if (got <= 0) continue;
        // The driver may write fewer bytes than it announced, so the size and checksum come from
        // what it returned.
        const uint32_t size = static_cast<uint32_t>(got);
        const uint64_t sum = Checksum(bytes.data(), size);
        put(&v, 4);
        put(&format, 4);
        put(&size, 4);
        put(&sum, 8);
        put(bytes.data(), size);
        ++count;
    }
    std::memcpy(&out[countAt], &count, 4);
    // Written beside and renamed over: a run stopped halfway leaves the old file whole.
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        // The inner block closes the file before the rename.
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f.write(out.data(), static_cast<std::streamsize>(out.size()));
        // Also catches a file that could not be opened: the stream is then already in a failed
        // state.
        if (!f.flush()) {
            Log::Warning("renderer: cannot write the program cache " + temp.string());
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        Log::Warning("renderer: cannot write the program cache " + file.string() + ": " +
                     ec.message());
        std::filesystem::remove(temp, ec);
        return;
    }
    // Reached only after the rename, so a failed write leaves the flag set and a later Prepare
    // call tries again.
    m_cacheStale = false;
#endif
}

// Returns the variant's program, in use and with the current frame uniforms, or null when it
// cannot be built. Callers must handle null.
ShaderLibrary::Program* ShaderLibrary::Use(uint32_t variant) {
    Program& p = m_programs[variant];
    if (!p.id) {
        // A broken variant is tried and logged once, not on each draw.
        if (p.failed) return nullptr;
        std::string error;
        ++m_compilesThisFrame;
        if (!Build(variant, error)) {
            p.failed = true;
            Log::Error(error);
            return nullptr;
        }
    }
    glUseProgram(p.id);
    // Uniform values belong to a program, so each one remembers which version it was last given. A
    // program used for ten batches after one SetFrameUniforms uploads these values once. The
    // texture scale, rim colour and arc are not set here.
    if (p.uniformsVersion != m_uniformsVersion) {
        const FrameUniforms& f = m_uniforms;
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(f.viewProj));
        glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, glm::value_ptr(f.lightViewProj));
        glUniformMatrix4fv(p.stillLightViewProj, 1, GL_FALSE, glm::value_ptr(f.stillLightViewProj));
        glUniform3fv(p.lightDir, 1, glm::value_ptr(f.lightDir));
        glUniform3fv(p.lightColor, 1, glm::value_ptr(f.lightColor));
        glUniform3fv(p.ambient, 1, glm::value_ptr(f.ambient));
        glUniform1f(p.shadowStrength, f.shadowStrength);
        glUniform3fv(p.cameraPos, 1, glm::value_ptr(f.cameraPos));
        p.uniformsVersion = m_uniformsVersion;
    }
    return &p;
}

// The order counts: the sources feed the cache key, and the cache is read before the checks so
// that a variant found there needs no compile. Baked variants join the list for Prepare only when
// batches are baked.
bool ShaderLibrary::Create(bool bakedBatches, const std::filesystem::path& cacheFile,
                           bool checkLater, std::string& error) {
    if (!ReadShader("mesh", m_vertSource, m_fragSource, error)) return false;
    // The variants this GPU can be asked for, lit ones first (most of what a scene shows), in
    // the order Prepare makes them ready.
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t v = 0; v < VARIANT_COUNT; ++v)
            if (VariantValid(v) && (bakedBatches || !(v & VARIANT_BAKED)) &&
                ((v & VARIANT_LIT) != 0) == (pass == 0))
                m_usable.push_back(v);
    GLint binaryFormats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &binaryFormats);
    m_binaries = binaryFormats > 0;
    if (m_binaries && !cacheFile.empty()) {
        // LoadCache compares the file with this key and SaveCache writes it, so it is set before
        // either runs.
        m_cacheKey = ProgramCacheKey(m_vertSource, m_fragSource);
        LoadCache(cacheFile);
    }
    // The rest are compiled when first drawn, or ahead of that by Prepare; these few (every
    // feature of a lit surface, and an arc) show a broken shader at once, or when
    // FinishChecks is called.
    for (uint32_t v : {VARIANT_LIT | VARIANT_TEXTURED | VARIANT_FRESNEL | VARIANT_CAMERA_SHADOWS |
                           VARIANT_STILL_SHADOWS,
                       VARIANT_BAKED | VARIANT_LIT | VARIANT_TEXTURED | VARIANT_FRESNEL |
                           VARIANT_CAMERA_SHADOWS | VARIANT_STILL_SHADOWS,
                       VARIANT_CUTOUT | VARIANT_ARC | VARIANT_TEXTURED | VARIANT_FRESNEL}) {
        if (m_programs[v].id) continue;  // from the cache
        // m_checked holds the variants whose result is still open. With checkLater they are
        // compiling from here on; otherwise FinishChecks builds them from source.
        m_checked.push_back(v);
        if (checkLater)
            m_programs[v].started =
                StartProgram("mesh", m_vertSource, m_fragSource, VariantDefines(v));
    }
    if (checkLater) return true;
    if (!FinishChecks(error)) {
        Release();
        return false;
    }
    return true;
}

// The list is emptied on success, so the second call that Gpu::FinishPrograms makes after an
// immediate check costs nothing. After a failure the list stays, and the callers release the
// library.
bool ShaderLibrary::FinishChecks(std::string& error) {
    for (uint32_t v : m_checked)
        if (!Build(v, error)) return false;
    m_checked.clear();
    return true;
}

void ShaderLibrary::Release() {
    for (Program& p : m_programs) {
        if (p.id) glDeleteProgram(p.id);
        // Programs started but never finished are freed too, as when the GPU is released before
        // FinishGpuChecks.
        DropProgram(p.started, false);
        p = Program{};
    }
    m_checked.clear();
}

// Covers each valid variant, including baked ones that m_usable may leave out. On a failure
// `count` holds how many were ready before it. Prepare's position does not move, but it passes
// quickly over what was built here.
bool ShaderLibrary::BuildAll(std::string& error, int& count) {
    count = 0;
    for (uint32_t v = 0; v < VARIANT_COUNT; ++v) {
        if (!VariantValid(v)) continue;
        if (!Build(v, error)) return false;
        ++count;
    }
    return true;
}

// Works through m_usable from where the last call stopped. Time is checked only between variants,
// so a call can overrun by one compile: with 0.002 seconds and a compile of 30 ms, one variant is
// built and the call ends.
bool ShaderLibrary::Prepare(double seconds, const std::filesystem::path& cacheFile) {
    const auto start = std::chrono::steady_clock::now();
    bool some = false;  // at least one step, whatever the time
    auto more = [&] {
        const bool go =
            !some ||
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
                seconds;
        some = true;
        return go;
    };
    while (m_nextToPrepare < m_usable.size() && more()) {
        const uint32_t v = m_usable[m_nextToPrepare++];
        Program& p = m_programs[v];
        std::string error;
        if (!p.id && !p.failed && !Build(v, error)) {
            // Remembered so that Use does not compile and log it again. The position has already
            // moved on, so a broken variant does not keep Prepare from finishing.
            p.failed = true;
            Log::Error(error);
        }
    }
    const bool done = m_nextToPrepare == m_usable.size();
    // Written only once the whole list has been passed, and only if something differs from the
    // file. The write comes on top of the time allowed.
    if (done && m_cacheStale && m_binaries && !cacheFile.empty()) SaveCache(cacheFile);
    return done;
}

// Sends nothing to GL. The new version makes each program take the values when Use next selects
// it, so this must come before the draws that need them.
void ShaderLibrary::SetFrameUniforms(const FrameUniforms& u) {
    m_uniforms = u;
    ++m_uniformsVersion;
}

}  // namespace Engine::RenderDetail
