// Shader variants made ready ahead of the frames that draw with them, and the driver's binaries
// of them kept in a file from one start to the next: a frame after the preparation compiles
// nothing, a cache written by one start is read by the next, and a cache that does not fit is
// set aside with a warning naming it and made anew, the picture the same whichever way the
// programs were made.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "GpuFixture.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"

namespace RenderTest {
namespace {

class ShaderPreparation : public GpuFixture {
protected:
    // A lit floor under a shadow, a box with the rim light, a see-through pane and an arc, in
    // copies of two (baked where batches are baked) and alone.
    void LoadScene() {
        Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
            {"name": "Sun", "euler": [60, 0, 0], "components": [{"type": "Light", "shadowStrength": 0.8}]},
            {"name": "Floor", "components": [{"type": "MeshRenderer", "mesh": {"shape": "plane", "size": [10, 0, 10]},
              "material": {"type": "Material", "color": [0.9, 0.9, 0.9, 1]}}]},
            {"name": "Box1", "position": [-1, 1, 0], "components": [{"type": "MeshRenderer",
              "material": {"type": "Material", "color": [1, 0.5, 0.5, 1], "properties": [["_ActiveFresnel", 1]]}}]},
            {"name": "Box2", "position": [1, 1, 0], "components": [{"type": "MeshRenderer",
              "material": {"type": "Material", "color": [1, 0.5, 0.5, 1], "properties": [["_ActiveFresnel", 1]]}}]},
            {"name": "Pane", "position": [0, 2, -1], "components": [{"type": "MeshRenderer",
              "mesh": {"shape": "box", "size": [1, 0.1, 1]},
              "material": {"type": "Material", "color": [0.2, 0.4, 1, 0.5]}}]},
            {"name": "Disc", "position": [0, 3, 1], "euler": [90, 0, 0], "components": [{"type": "MeshRenderer",
              "mesh": {"shape": "plane", "size": [1, 0, 1]},
              "material": {"type": "Material", "shader": "Arc", "color": [0, 1, 0, 1], "properties": [["_Arc1", 200]]}}]}]})");
    }
    // Lets go of the GPU side and starts it again reading `cache`, as the next run would.
    void Restart(const std::filesystem::path& cache) {
        Renderer().ReleaseGpu();
        Renderer().programCacheFile = cache;
        std::string error;
        ASSERT_TRUE(Renderer().InitializeGpu(error)) << error;
    }
    void PrepareAll() {
        for (int i = 0; i < 1000 && !Renderer().PrepareShaders(1.0); ++i) {
        }
        ASSERT_TRUE(Renderer().PrepareShaders(0.0));
    }
    std::vector<uint8_t> Picture() {
        Frame();
        return m_pixels;
    }
    static std::string ReadAll(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteAll(const std::filesystem::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }
    TestSupport::TempDir temp;
};

TEST_F(ShaderPreparation, AFrameAfterThePreparationCompilesNothingAndLooksTheSame) {
    LoadScene();
    const std::vector<uint8_t> compiledWhenDrawn = Picture();
    EXPECT_GT(Renderer().Stats().shaderCompiles, 0)
        << "unprepared, a first frame compiles what it draws";
    Restart({});
    PrepareAll();
    const std::vector<uint8_t> prepared = Picture();
    EXPECT_EQ(Renderer().Stats().shaderCompiles, 0);
    EXPECT_TRUE(prepared == compiledWhenDrawn) << "the same picture";
}

TEST_F(ShaderPreparation, FramesPrepareTheVariantsAfterTheyAreDrawnWhenAskedTo) {
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + "]}");
    Restart({});
    Renderer().prepareShadersPerFrame = 0.002;
    for (int i = 0; i < 150; ++i) Frame();
    LoadScene();
    Frame();
    EXPECT_EQ(Renderer().Stats().shaderCompiles, 0)
        << "every variant was ready before the scene came";
}

// A warm-up draws every renderer, in view or not, into one pixel: the frame after it compiles
// no variant even for what comes into view only then, and looks as it would have without it.
TEST_F(ShaderPreparation, AWarmUpMakesWhatTheSceneDrawsInOnePixelAndLeavesTheFramesAsTheyWere) {
    struct Case {
        const char* name;
        bool warm;
    };
    std::vector<uint8_t> pictures[2];
    for (const Case c : {Case{"cold", false}, Case{"warmed up", true}}) {
        SCOPED_TRACE(c.name);
        Restart({});
        LoadScene();
        // Out of the first view, to the side, with a variant nothing in view uses.
        Test().LoadOk(R"({"objects": [{"name": "Aside", "position": [40, 1, 0], "components": [
            {"type": "MeshRenderer", "material": {"type": "Material", "shader": "Unlit",
             "color": [1, 1, 0, 1]}}]}]})");
        if (c.warm) {
            Renderer().WarmUp();
            EXPECT_EQ(Renderer().Stats().culled, 0) << "nothing is left out as out of view";
            ASSERT_TRUE(Renderer().ReadPixels(m_pixels, m_size));
            int drawn = 0;  // pixels other than the clear colour's black
            for (int y = 0; y < m_size.y; ++y)
                for (int x = 0; x < m_size.x; ++x) drawn += Brightness(Pixel(x, y)) > 0.02f;
            EXPECT_LE(drawn, 1) << "the floor fills the view, yet at most one pixel is drawn";
        }
        pictures[c.warm] = Picture();
        EXPECT_EQ(Renderer().Stats().culled, 1) << "the frame itself leaves out what is aside";
        if (c.warm)
            EXPECT_EQ(Renderer().Stats().shaderCompiles, 0) << "the warm-up compiled the view's";
        else
            EXPECT_GT(Renderer().Stats().shaderCompiles, 0) << "compiled when first drawn";
        Test().Find("Camera")->GetTransform().SetPosition({40, 10, 0});
        Frame();
        if (c.warm)
            EXPECT_EQ(Renderer().Stats().shaderCompiles, 0) << "the warm-up made it";
        else
            EXPECT_EQ(Renderer().Stats().shaderCompiles, 1) << "the variant only the aside uses";
        EXPECT_GT(Brightness(Pixel(WIDTH / 2, HEIGHT / 2)), 0.3f) << "the aside box in view";
        Test().Find("Camera")->GetTransform().SetPosition({0, 10, 0});
        for (const char* name : {"Sun", "Floor", "Box1", "Box2", "Pane", "Disc", "Aside", "Camera"})
            if (Engine::GameObject* o = Test().Find(name)) World().Destroy(*o);
        World().Step(1.0f / 60.0f);
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the frame after a warm-up looks the same";
}

// The file as the previous run left it, or spoiled; the next start takes its programs only when
// it is whole and made by this driver from these sources.
struct CacheCase {
    const char* name;
    void (*spoil)(std::string& bytes);
    bool taken;
    bool warns;
};
void PrintTo(const CacheCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgramCache : public ShaderPreparation, public ::testing::WithParamInterface<CacheCase> {};

TEST_P(ProgramCache, IsTakenOnlyWhenWholeAndOtherwiseMadeAnew) {
    const CacheCase& c = GetParam();
    if (!Renderer().KeepsProgramBinaries())
        GTEST_SKIP() << "this driver offers no program binary format: nothing is cached";
    const std::filesystem::path cache = temp.Path() / "shaders.bin";
    LoadScene();
    Restart(cache);
    EXPECT_EQ(Renderer().ProgramsFromCache(), 0) << "no file yet";
    const std::vector<uint8_t> compiled = Picture();
    PrepareAll();
    std::string bytes = ReadAll(cache);
    ASSERT_GT(bytes.size(), 1000u) << "written once every variant was ready";
    c.spoil(bytes);
    WriteAll(cache, bytes);

    std::vector<std::string> warnings;
    auto previous = Engine::Log::SetSink([&](Engine::LogLevel level, std::string_view line) {
        if (level == Engine::LogLevel::Warning) warnings.emplace_back(line);
    });
    Restart(cache);
    Engine::Log::SetSink(previous);
    if (c.taken) {
        EXPECT_GT(Renderer().ProgramsFromCache(), 20);
    } else {
        EXPECT_EQ(Renderer().ProgramsFromCache(), 0);
    }
    ASSERT_EQ(warnings.size(), c.warns ? 1u : 0u);
    if (c.warns) {
        EXPECT_NE(warnings[0].find(cache.string()), std::string::npos) << warnings[0];
    }
    EXPECT_TRUE(Picture() == compiled) << "the same picture";
    if (c.taken) {
        EXPECT_EQ(Renderer().Stats().shaderCompiles, 0) << "nothing left to compile";
    }

    // Made anew once every variant is ready again, and whole for the start after.
    PrepareAll();
    Restart(cache);
    EXPECT_GT(Renderer().ProgramsFromCache(), 20);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProgramCache,
    ::testing::Values(
        CacheCase{"AsWritten", [](std::string&) {}, true, false},
        CacheCase{"AByteChangedInABinary", [](std::string& b) { b[b.size() - 100] ^= 0x5a; }, false,
                  true},
        CacheCase{"CutShort", [](std::string& b) { b.resize(b.size() / 2); }, false, true},
        CacheCase{"Empty", [](std::string& b) { b.clear(); }, false, true},
        CacheCase{"NotACache", [](std::string& b) { b = "progress 3\n"; }, false, true},
        CacheCase{"OtherSources", [](std::string& b) { b[14] ^= 0x01; }, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A start whose shaders do not build says which file and leaves no GPU side behind, whichever of
// the renderer's programs it is (each part builds its own), whether the programs are checked as
// the start is made or after it (the start only hands them to the driver; the check fails);
// with the files whole again the next start draws the same picture as before.
struct BrokenCase {
    const char* file;
    bool checkLater;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.file << (c.checkLater ? ", checked later" : ", checked at once");
}

class BrokenShader : public ShaderPreparation, public ::testing::WithParamInterface<BrokenCase> {
protected:
    // InitializeGpu, then the check it left when asked to; whether the start held, and whether
    // InitializeGpu alone did.
    bool Start(bool checkLater, std::string& error, bool& initialized) {
        Renderer().checkShadersLater = checkLater;
        initialized = Renderer().InitializeGpu(error);
        Renderer().checkShadersLater = false;
        return initialized && (!checkLater || Renderer().FinishGpuChecks(error));
    }
};

TEST_P(BrokenShader, FailsTheStartNamingItAndTheNextStartDraws) {
    const BrokenCase c = GetParam();
    LoadScene();
    const std::vector<uint8_t> before = Picture();
    const std::filesystem::path shaders = temp.Path() / "shaders";
    std::filesystem::copy(TestSupport::AssetsDir() / "shaders", shaders);
    WriteAll(shaders / c.file, "#version 300 es\nthis is not a shader\n");
    Renderer().ReleaseGpu();
    ::setenv("PRINTSHOP_ASSETS", temp.Path().c_str(), 1);
    std::string error;
    bool initialized = false;
    const bool started = Start(c.checkLater, error, initialized);
    ::unsetenv("PRINTSHOP_ASSETS");
    EXPECT_FALSE(started);
    EXPECT_FALSE(Renderer().HasGpu());
    EXPECT_NE(error.find(std::string(c.file) + " does not compile"), std::string::npos) << error;
    // Checked later, a broken shader lets the start itself through.
    EXPECT_EQ(initialized, c.checkLater);
    ASSERT_TRUE(Start(c.checkLater, error, initialized)) << error;
    EXPECT_TRUE(Picture() == before) << "the same picture";
}

INSTANTIATE_TEST_SUITE_P(
    Programs, BrokenShader,
    ::testing::Values(BrokenCase{"mesh.frag", false}, BrokenCase{"mesh.vert", false},
                      BrokenCase{"shadow.vert", false}, BrokenCase{"quad.frag", false},
                      BrokenCase{"mesh.frag", true}, BrokenCase{"mesh.vert", true},
                      BrokenCase{"shadow.vert", true}, BrokenCase{"quad.frag", true}),
    [](const auto& info) {
        std::string name = info.param.file;
        name.replace(name.find('.'), 1, "_");
        return name + (info.param.checkLater ? "_CheckedLater" : "_CheckedAtOnce");
    });

}  // namespace
}  // namespace RenderTest
