// The windowed loop on the offscreen driver: frame and time limits, the frame-rate cap, the
// screenshot of the last frame, window events reaching the input and the objects, and a long run
// whose memory stays flat.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>

#include <SDL2/SDL.h>

#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "engine/audio/AudioSystem.h"
#include "engine/audio/Sound.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Png.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowedLoop.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectTransform.h"
#include "support/TestScene.h"

namespace {

// Records what the loop hands to objects.
class Recorder : public Engine::Component {
public:
    void Update() override { deltas.push_back(GetWorld().GetTime().deltaTime); }
    void OnApplicationFocus(bool focused) override { focus.push_back(focused); }
    std::vector<float> deltas;
    std::vector<bool> focus;
};

class WindowedLoop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        s_available = Engine::Window::CreateOffscreen({64, 64}, error) != nullptr;
        s_error = error;
    }
    void SetUp() override {
        if (!s_available) GTEST_SKIP() << "no GLES 3.0 context could be made here: " << s_error;
        auto& cam = t.world.CreateObject("Camera").AddComponent<Engine::Camera>();
        cam.clearColor = {0.2f, 0.4f, 0.6f, 1};
        recorder = &t.world.CreateObject("Recorder").AddComponent<Recorder>();
    }
    TestSupport::TestWorld t;
    Recorder* recorder = nullptr;
    static inline bool s_available = false;
    static inline std::string s_error;
};

TEST_F(WindowedLoop, StopsAfterTheFramesAndWritesTheLastOneAsPng) {
    Engine::WindowedRun run;
    run.size = {120, 200};
    run.frames = 3;
    run.screenshot = (t.temp.Path() / "shot.png").string();
    ASSERT_EQ(Engine::RunWindowed(t.world, run), 0);
    EXPECT_EQ(t.world.GetTime().frameCount, 3);
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(run.screenshot.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr) << "no PNG at " << run.screenshot;
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 200);
    // The camera's clear colour fills the picture.
    for (int i : {0, (h / 2 * w + w / 2) * 4, (w * h - 1) * 4}) {
        EXPECT_NEAR(px[i + 0], 51, 2);
        EXPECT_NEAR(px[i + 1], 102, 2);
        EXPECT_NEAR(px[i + 2], 153, 2);
    }
    stbi_image_free(px);
}

// The first frame of a run that has more is the renderer's warm-up: drawn into one pixel and not
// shown, so the second is the first on the screen. A run of one frame shows it as it is.
TEST_F(WindowedLoop, TheFirstFrameOfALongerRunIsAWarmUpThatIsNotShown) {
    t.LoadOk(R"({"objects": [{"name": "Box", "position": [0, 0, 3], "scale": [6, 6, 1],
        "components": [{"type": "MeshRenderer", "material": {"type": "Material",
        "shader": "Unlit", "color": [1, 0, 0, 1]}}]}]})");
    auto& renderer = t.world.GetService<Engine::RenderSystem>();
    struct Case {
        int64_t frames;
        int64_t firstShown;  // the world's frame that is first on the screen
    };
    for (const Case c : {Case{1, 1}, Case{3, 2}}) {
        SCOPED_TRACE("a run of " + std::to_string(c.frames) + " frames");
        const int64_t before = t.world.GetTime().frameCount;
        Engine::WindowedRun run;
        run.size = {64, 64};
        run.frames = c.frames;
        int64_t shownAt = -1;
        std::vector<bool> boxDrawn;  // per frame, before it is handed to the screen
        run.afterFrame = [&] {
            std::vector<uint8_t> px;
            glm::ivec2 size;
            if (!renderer.ReadPixels(px, size)) return false;
            const uint8_t* centre =
                &px[(static_cast<size_t>(size.y / 2) * size.x + size.x / 2) * 4];
            boxDrawn.push_back(centre[0] > 200 && centre[1] < 50);
            return true;
        };
        run.firstFrameShown = [&] { shownAt = t.world.GetTime().frameCount - before; };
        ASSERT_EQ(Engine::RunWindowed(t.world, run), 0);
        EXPECT_EQ(t.world.GetTime().frameCount - before, c.frames) << "every frame counts";
        EXPECT_EQ(shownAt, c.firstShown);
        ASSERT_EQ(boxDrawn.size(), static_cast<size_t>(c.frames));
        for (int64_t f = 1; f <= c.frames; ++f)
            EXPECT_EQ(boxDrawn[static_cast<size_t>(f - 1)], f >= c.firstShown) << "frame " << f;
    }
}

// A recording: one frame per interval of game time, in an animated PNG whose first frame any
// PNG reader shows; chunk sequence numbers run without gaps from 0.
TEST_F(WindowedLoop, RecordsAnAnimatedPngOfTheRun) {
    t.world.GetTime().targetFrameRate = 20;
    Engine::WindowedRun run;
    run.size = {64, 96};
    run.seconds = 0.4;
    run.recordEvery = 0.1;  // about one frame in two
    run.record = (t.temp.Path() / "run.png").string();
    ASSERT_EQ(Engine::RunWindowed(t.world, run), 0);
    std::ifstream in(run.record, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    ASSERT_GT(file.size(), 8u);
    auto u32 = [&](size_t at) {
        return (uint32_t{file[at]} << 24) | (uint32_t{file[at + 1]} << 16) |
               (uint32_t{file[at + 2]} << 8) | file[at + 3];
    };
    std::vector<std::string> types;
    std::vector<uint32_t> sequence;
    uint32_t declaredFrames = 0;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t n = u32(at);
        const std::string type(file.begin() + at + 4, file.begin() + at + 8);
        types.push_back(type);
        if (type == "acTL") declaredFrames = u32(at + 8);
        if (type == "fcTL" || type == "fdAT") sequence.push_back(u32(at + 8));
        at += n + 12;
    }
    const auto count = [&](const char* type) {
        return std::count(types.begin(), types.end(), type);
    };
    // Frames from the first one on, then each 0.1 s of game time: four or five in 0.4 s, as the
    // variable deltas fall.
    EXPECT_GE(declaredFrames, 4u);
    EXPECT_LE(declaredFrames, 5u);
    EXPECT_EQ(count("fcTL"), static_cast<long>(declaredFrames));
    EXPECT_EQ(count("IDAT"), 1) << "the first frame is the still picture";
    EXPECT_EQ(count("fdAT"), static_cast<long>(declaredFrames) - 1);
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), "IHDR");
    EXPECT_EQ(types.back(), "IEND");
    for (size_t i = 0; i < sequence.size(); ++i) EXPECT_EQ(sequence[i], i);
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(run.record.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 96);
    stbi_image_free(px);
}

// An uncapped offscreen run of a lit scene (shadows, particles) keeps the process heap flat: the
// GL driver is left no backlog of frames between two swaps. The heap is the C allocator's, where
// the driver's own allocations land too; the sanitizers' builds replace that allocator.
TEST_F(WindowedLoop, AnUncappedOffscreenRunOfALitSceneKeepsTheHeapFlat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer replaces the allocator whose statistics this reads";
#else
    std::ifstream file(TestSupport::FixturesDir() / "render" / "lit_box.json");
    std::stringstream text;
    text << file.rdbuf();
    t.LoadOk(text.str());
    t.world.GetTime().targetFrameRate = 0;
    constexpr int WARM_UP = 40;
    constexpr int MEASURED = 200;
    auto heapBytes = [] {
        const struct mallinfo2 m = mallinfo2();
        return static_cast<double>(m.uordblks + m.hblkhd);
    };
    double atWarmUp = 0.0, atEnd = 0.0;
    int frame = 0;
    Engine::WindowedRun run;
    run.size = {270, 480};
    run.frames = WARM_UP + MEASURED;
    run.afterFrame = [&] {
        ++frame;
        if (frame == WARM_UP) atWarmUp = heapBytes();
        if (frame == WARM_UP + MEASURED) atEnd = heapBytes();
        return true;
    };
    ASSERT_EQ(Engine::RunWindowed(t.world, run), 0);
    ASSERT_EQ(frame, WARM_UP + MEASURED);
    const double grownKbPerFrame = (atEnd - atWarmUp) / 1024.0 / MEASURED;
    // Steady frames keep their buffers; a few kilobytes a frame is the allocator's noise.
    EXPECT_LT(grownKbPerFrame, 16.0) << "the heap grew from " << atWarmUp / 1048576.0 << " MB to "
                                     << atEnd / 1048576.0 << " MB over " << MEASURED << " frames";
#endif
}

TEST_F(WindowedLoop, SecondsCountGameTimeWithDeltasClampedAndCapped) {
    t.world.GetTime().targetFrameRate = 20;
    Engine::WindowedRun run;
    run.size = {64, 64};
    run.seconds = 0.4;
    ASSERT_EQ(Engine::RunWindowed(t.world, run), 0);
    const double elapsed = t.world.GetTime().elapsed;
    EXPECT_GE(elapsed, 0.4 - 1e-6);
    EXPECT_LT(elapsed, 0.4 + Engine::MAX_FRAME_DELTA);
    ASSERT_GE(recorder->deltas.size(), 2u);
    // The cap makes every frame after the first last at least 1/20 s; none exceeds the clamp.
    for (size_t i = 1; i < recorder->deltas.size(); ++i) {
        EXPECT_GE(recorder->deltas[i], 1.0f / 20.0f - 2e-3f) << "frame " << i;
        EXPECT_LE(recorder->deltas[i], Engine::MAX_FRAME_DELTA);
    }
}

TEST_F(WindowedLoop, BadScreenshotPathsAndEndlessOffscreenRunsExitWithCodeTwo) {
    std::vector<std::string> lines;
    auto old =
        Engine::Log::SetSink([&](Engine::LogLevel, std::string_view l) { lines.emplace_back(l); });
    Engine::WindowedRun bad;
    bad.size = {64, 64};
    bad.frames = 1;
    bad.screenshot = (t.temp.Path() / "no-such-folder" / "x.png").string();
    EXPECT_EQ(Engine::RunWindowed(t.world, bad), 2);
    Engine::WindowedRun endless;
    endless.size = {64, 64};
    EXPECT_EQ(Engine::RunWindowed(t.world, endless), 2);
    Engine::Log::SetSink(old);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("x.png"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("--frames"), std::string::npos) << lines[1];
}

TEST_F(WindowedLoop, WindowEventsReachTheInputAndTheObjects) {
    std::string error;
    auto window = Engine::Window::CreateOffscreen({100, 200}, error);
    ASSERT_TRUE(window) << error;
    auto& input = t.world.GetService<Engine::Input>();
    input.SetFeeder([&](Engine::Input& in) {
        window->PumpEvents(in, t.world);
        window->FeedPointer(in);
    });
    auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
    SDL_Event e{};
    // A click that goes down and up between two frames is still a press, then a release.
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 30;
    e.button.y = 40;
    push(e);
    e.type = SDL_MOUSEBUTTONUP;
    push(e);
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_f;
    push(k);
    t.world.Step(1.0f / 60);
    EXPECT_TRUE(input.PointerPressed());
    EXPECT_EQ(input.PointerPosition(), glm::vec2(30, 40));
    EXPECT_TRUE(input.KeyDown(Engine::Key::F));
    EXPECT_EQ(input.ScreenSize(), glm::ivec2(100, 200));
    t.world.Step(1.0f / 60);
    EXPECT_TRUE(input.PointerReleased());
    EXPECT_FALSE(input.KeyDown(Engine::Key::F));
    EXPECT_TRUE(input.KeyHeld(Engine::Key::F));

    // Touches are read in drawable pixels from their 0..1 coordinates.
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 7;
    f.tfinger.x = 0.5f;
    f.tfinger.y = 0.25f;
    push(f);
    t.world.Step(1.0f / 60);
    EXPECT_TRUE(input.PointerPressed());
    EXPECT_EQ(input.PointerPosition(), glm::vec2(50, 50));

    SDL_Event w{};
    w.type = SDL_WINDOWEVENT;
    w.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    w.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(w);
    w.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    push(w);
    t.world.Step(1.0f / 60);
    EXPECT_EQ(recorder->focus, (std::vector<bool>{false, true}));
    input.SetFeeder(nullptr);
}

TEST(Png, WritesPixelsTopRowFirstAndRefusesEmptyPictures) {
    TestSupport::TempDir dir;
    std::vector<uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    std::string path = (dir.Path() / "p.png").string(), error;
    ASSERT_TRUE(Engine::WritePng(path, px, {2, 2}, error)) << error;
    int w = 0, h = 0, n = 0;
    unsigned char* back = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 16), px);
    stbi_image_free(back);
    EXPECT_FALSE(Engine::WritePng(path, {}, {2, 2}, error));
    EXPECT_NE(error.find("p.png"), std::string::npos);
}

}  // namespace

namespace {

// F3 toggles the debug view: collider outlines drawn over an otherwise empty picture.
TEST_F(WindowedLoop, F3ShowsColliderOutlines) {
    t.world.Destroy(*t.world.FindByPath("Camera"));
    t.Step();
    auto& camObj = t.world.CreateObject("DebugCamera");
    camObj.GetTransform().SetPosition({0, 0, -5});
    auto& cam = camObj.AddComponent<Engine::Camera>();
    cam.clearColor = {0, 0, 0, 1};
    auto& box = t.world.CreateObject("Trigger").AddComponent<Engine::BoxCollider>();
    box.size = {2, 2, 2};
    box.isTrigger = true;
    auto run = [&](bool pressF3) {
        Engine::WindowedRun r;
        r.size = {96, 96};
        r.frames = 3;
        r.screenshot = (t.temp.Path() / (pressF3 ? "debug.png" : "plain.png")).string();
        int frame = 0;
        r.feeder = [&, pressF3](Engine::Input& in) {
            ++frame;
            if (pressF3) in.FeedKey(Engine::Key::F3, frame == 1);
        };
        EXPECT_EQ(Engine::RunWindowed(t.world, r), 0);
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load(r.screenshot.c_str(), &w, &h, &n, 4);
        int lit = 0;
        for (int i = 0; px && i < w * h; ++i)
            lit += px[i * 4] > 100;  // the trigger colour is orange
        stbi_image_free(px);
        return lit;
    };
    EXPECT_EQ(run(false), 0);
    EXPECT_GT(run(true), 50);
}

}  // namespace

// ------------------------------------------------------------------------------------------
// Life in a window: hidden, focus, lost
// ------------------------------------------------------------------------------------------

namespace {

// An event of the window in use (the one whose GL context is current).
SDL_Event WindowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    e.window.event = static_cast<Uint8>(id);
    return e;
}

SDL_Event AppEvent(SDL_EventType type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Minimised, unmapped or in the background, the game stops: no frame runs, the loop sleeps on
// the event queue (its waits are counted and cost no CPU), the objects hear of a focus loss
// before and a gain after, and the first frame back does not carry the time away.
TEST_F(WindowedLoop, AHiddenWindowPausesTheGameAndResumesWithoutATimeJump) {
    struct Case {
        const char* name;
        std::function<SDL_Event()> hide, show;  // made while the loop's window is up
    };
    const Case cases[] = {
        {"minimised", [] { return WindowEvent(SDL_WINDOWEVENT_MINIMIZED); },
         [] { return WindowEvent(SDL_WINDOWEVENT_RESTORED); }},
        {"unmapped", [] { return WindowEvent(SDL_WINDOWEVENT_HIDDEN); },
         [] { return WindowEvent(SDL_WINDOWEVENT_SHOWN); }},
        {"in the background", [] { return AppEvent(SDL_APP_DIDENTERBACKGROUND); },
         [] { return AppEvent(SDL_APP_DIDENTERFOREGROUND); }},
    };
    constexpr int HIDE_AT = 4, WAITS = 4, WAIT_MS = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->deltas.clear();
        recorder->focus.clear();
        const int64_t framesBefore = t.world.GetTime().frameCount;
        Engine::WindowedRun run;
        run.size = {64, 64};
        run.frames = HIDE_AT + 6;
        run.hiddenWaitMs = WAIT_MS;
        int frame = 0;
        run.feeder = [&](Engine::Input&) {
            if (++frame == HIDE_AT) {
                SDL_Event e = c.hide();
                SDL_PushEvent(&e);
            }
        };
        int waits = 0;
        int64_t framesAtFirstWait = -1;
        size_t deltasWhenHidden = 0;
        double cpuStart = 0, wallStart = 0, cpu = 0, wall = 0;
        auto now = [] {
            return std::chrono::duration<double>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
        run.whileHidden = [&] {
            if (waits == 0) {
                framesAtFirstWait = t.world.GetTime().frameCount;
                deltasWhenHidden = recorder->deltas.size();
                EXPECT_EQ(recorder->focus, std::vector<bool>{false}) << "no focus loss first";
                cpuStart = ProcessCpuSeconds();
                wallStart = now();
            }
            EXPECT_EQ(t.world.GetTime().frameCount, framesAtFirstWait)
                << "a frame ran while hidden";
            if (++waits == WAITS) {
                cpu = ProcessCpuSeconds() - cpuStart;
                wall = now() - wallStart;
                SDL_Event e = c.show();
                SDL_PushEvent(&e);
            }
        };
        ASSERT_EQ(Engine::RunWindowed(t.world, run), 0);
        EXPECT_EQ(waits, WAITS) << "the loop did not wait on the event queue while hidden";
        EXPECT_EQ(framesAtFirstWait - framesBefore, HIDE_AT + 1)
            << "the event is read in the next frame, which runs out";
        EXPECT_EQ(t.world.GetTime().frameCount - framesBefore, *run.frames);
        // Three timed-out waits of WAIT_MS each lie between the first call and the last.
        EXPECT_GE(wall, 3 * WAIT_MS * 1e-3 * 0.9);
        EXPECT_LT(cpu, wall * 0.25) << "hidden, the loop spun: " << cpu << " s of CPU in " << wall;
        ASSERT_GT(recorder->deltas.size(), deltasWhenHidden);
        EXPECT_FLOAT_EQ(recorder->deltas[deltasWhenHidden], 1.0f / 60.0f)
            << "the time away entered the first frame back";
        EXPECT_EQ(recorder->focus, (std::vector<bool>{false, true}));
    }
}

// The sound pauses with the game: a minimised window's device stops asking for samples (the
// looping tune stands still) and starts again with the first frame back.
TEST_F(WindowedLoop, AMinimisedWindowIsSilentAndItsSoundResumesWithIt) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto& audio = t.world.GetService<Engine::AudioSystem>();
    ASSERT_TRUE(audio.OpenDevice());
    Engine::Sound tune;
    tune.loop = true;
    tune.bus = "music";
    tune.wave = "triangle";
    tune.sustain = 0.5f;
    tune.RenderNow();
    ASSERT_NE(audio.Play(tune), 0u);
    const Engine::Mixer& mixer = audio.GetMixer();
    auto framesAfter = [&](int ms) {
        SDL_Delay(static_cast<Uint32>(ms));
        return mixer.Frames();
    };

    constexpr int HIDE_AT = 6, WAITS = 5;
    Engine::WindowedRun run;
    run.size = {64, 64};
    run.frames = HIDE_AT + 8;
    run.hiddenWaitMs = 30;
    int frame = 0;
    uint64_t beforeHiding = 0, afterRestore = 0;
    bool playingBefore = false, playingAfter = false;
    run.feeder = [&](Engine::Input&) {
        ++frame;
        if (frame == HIDE_AT) {
            playingBefore = audio.DevicePlaying();
            const uint64_t a = mixer.Frames();
            beforeHiding = framesAfter(60) - a;
            SDL_Event e = WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
            SDL_PushEvent(&e);
        }
        if (frame == HIDE_AT + 3) {
            playingAfter = audio.DevicePlaying();
            const uint64_t a = mixer.Frames();
            afterRestore = framesAfter(60) - a;
        }
    };
    int waits = 0;
    std::vector<uint64_t> hidden;  // the mixer's frame count at each wait
    std::vector<bool> playingHidden;
    run.whileHidden = [&] {
        playingHidden.push_back(audio.DevicePlaying());
        hidden.push_back(framesAfter(20));
        if (++waits == WAITS) {
            SDL_Event e = WindowEvent(SDL_WINDOWEVENT_RESTORED);
            SDL_PushEvent(&e);
        }
    };
    ASSERT_EQ(Engine::RunWindowed(t.world, run), 0);
    ::unsetenv("SDL_AUDIODRIVER");
    ASSERT_EQ(waits, WAITS);
    EXPECT_TRUE(playingBefore);
    EXPECT_GT(beforeHiding, 0u) << "the device never mixed: the check below would say nothing";
    EXPECT_EQ(playingHidden, std::vector<bool>(WAITS, false));
    // A block already asked for may finish after the pause; from the second wait on nothing moves.
    EXPECT_EQ(hidden.back(), hidden[1]) << "the mix ran on while minimised";
    EXPECT_TRUE(playingAfter);
    EXPECT_GT(afterRestore, 0u) << "the sound did not come back with the window";
    EXPECT_FALSE(audio.Paused());
}

// Focus loss, the pointer leaving the window and a release outside it let go of everything:
// the on-screen stick, a pressed button (which is not clicked) and the keys.
TEST_F(WindowedLoop, FocusChangesLetGoOfEveryHeldInput) {
    std::string error;
    auto window = Engine::Window::CreateOffscreen({100, 200}, error);
    ASSERT_TRUE(window) << error;
    auto& input = t.world.GetService<Engine::Input>();
    input.SetFeeder([&](Engine::Input& in) {
        window->PumpEvents(in, t.world);
        window->FeedPointer(in);
    });
    auto& stick = t.world.CreateObject("Stick").AddComponent<Engine::Joystick>();
    stick.radius = 20;
    Engine::GameObject& canvas = t.world.CreateObject("Canvas");
    canvas.AddComponent<Engine::Canvas>().referenceResolution = {100, 200};
    Engine::GameObject& buttonObject = t.world.CreateObject("Button", &canvas.GetTransform());
    auto& rect = buttonObject.AddComponent<Engine::RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 0.25f};  // the bottom quarter of the window
    rect.sizeDelta = {0, 0};
    buttonObject.AddComponent<Engine::Image>();
    int clicks = 0;
    buttonObject.AddComponent<Engine::Button>().onClick.AddListener([&] { ++clicks; });
    auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
    auto mouse = [&](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        push(e);
    };
    auto key = [&](SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = k;
        push(e);
    };
    struct Case {
        const char* name;
        std::function<void()> letGo;
        std::function<void()> after;  // puts the window back as it was
    };
    const Case cases[] = {
        {"focus lost", [&] { push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)); },
         [&] { push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)); }},
        {"pointer left the window", [&] { push(WindowEvent(SDL_WINDOWEVENT_LEAVE)); }, [] {}},
        {"released outside the window", [&] { mouse(SDL_MOUSEBUTTONUP, -10, 40); }, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A drag of the stick from the top of the window, with W held.
        mouse(SDL_MOUSEBUTTONDOWN, 50, 40);
        key(SDLK_w, true);
        t.world.Step(1.0f / 60);
        mouse(SDL_MOUSEMOTION, 70, 40);
        t.world.Step(1.0f / 60);
        ASSERT_TRUE(stick.IsHeld());
        ASSERT_GT(input.StickAxes().x, 0.5f);
        ASSERT_TRUE(input.KeyHeld(Engine::Key::W));
        c.letGo();
        t.world.Step(1.0f / 60);
        EXPECT_FALSE(stick.IsHeld()) << "the stick is still drawn";
        EXPECT_EQ(input.StickAxes(), glm::vec2(0.0f)) << "the player keeps walking";
        EXPECT_FALSE(input.KeyHeld(Engine::Key::W));
        EXPECT_FALSE(input.PointerHeld());
        EXPECT_TRUE(input.PointerCancelled());
        c.after();
        t.world.Step(1.0f / 60);
        // The window stays usable: a press on the button and the same let-go click nothing,
        // a plain press and release clicks it.
        mouse(SDL_MOUSEBUTTONDOWN, 50, 180);
        t.world.Step(1.0f / 60);
        c.letGo();
        t.world.Step(1.0f / 60);
        c.after();
        t.world.Step(1.0f / 60);
        EXPECT_EQ(clicks, 0) << "the let-go clicked the button";
        mouse(SDL_MOUSEBUTTONDOWN, 50, 180);
        t.world.Step(1.0f / 60);
        mouse(SDL_MOUSEBUTTONUP, 50, 180);
        t.world.Step(1.0f / 60);
        EXPECT_EQ(clicks, 1);
        clicks = 0;
        key(SDLK_w, false);
    }
    input.SetFeeder(nullptr);
}

// A window destroyed under the game (another X client) and the game's own quit both end the
// run normally; the objects hear of the focus loss once, before the end.
TEST_F(WindowedLoop, ALostWindowAndTheGamesOwnQuitEndTheRunCleanly) {
    struct Case {
        const char* name;
        std::function<void()> end;
        bool focusLost;
    };
    const Case cases[] = {
        {"window lost", [] { Engine::Window::PostWindowLost(); }, true},
        {"quit asked by the game", [this] { t.world.RequestQuit(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->focus.clear();
        const int64_t before = t.world.GetTime().frameCount;
        Engine::WindowedRun run;
        run.size = {64, 64};
        run.frames = 50;
        run.screenshot = (t.temp.Path() / "end.png").string();
        int frame = 0;
        run.feeder = [&](Engine::Input&) {
            if (++frame == 3) c.end();
        };
        EXPECT_EQ(Engine::RunWindowed(t.world, run), 0);
        EXPECT_LE(t.world.GetTime().frameCount - before, 4) << "the run went on";
        EXPECT_EQ(recorder->focus, c.focusLost ? std::vector<bool>{false} : std::vector<bool>{});
    }
}

}  // namespace
