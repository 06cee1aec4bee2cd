#include "engine/platform/WindowedLoop.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/nav/Nav.h"
#include "engine/physics/DebugLines.h"
#include "engine/platform/Png.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderSystem.h"

namespace Engine {

namespace {

constexpr Key DEBUG_VIEW_KEY = Key::F3;
// What a frame may spend making shader variants ready after it is drawn: about one variant.
constexpr double SHADER_SECONDS_PER_FRAME = 0.002;
#ifdef __EMSCRIPTEN__
// A page shows every frame it is given: there the first one is drawn as it is.
constexpr bool WARM_FIRST = false;
// A page has no worker for the navigation mesh: the scene's first one is made in the second
// frame, so the first picture comes that much sooner.
constexpr bool FIRST_MESH_LATER = true;
#else
constexpr bool WARM_FIRST = true;
constexpr bool FIRST_MESH_LATER = false;
#endif
using Clock = std::chrono::steady_clock;

// The loop's state, kept on the heap: in a browser the frames are called from the page long
// after RunWindowed's own stack frame has gone.
class FrameLoop {
public:
    enum class Pass { Frame, Paused, Over };

    FrameLoop(World& world, const WindowedRun& run, std::unique_ptr<Window> window)
        : m_world(world),
          m_run(run),
          m_window(std::move(window)),
          m_renderer(world.GetService<RenderSystem>()),
          m_input(world.GetService<Input>()),
          m_nav(world.FindService<NavigationWorld>()),
          // Fine captures play in real time; sparse ones as a time-lapse of 5 frames a second.
          m_recording(std::min(run.recordEvery, 0.2)) {
        if (m_nav) m_nav->SetFirstMeshInSecondFrame(FIRST_MESH_LATER);
        m_window->Show();
        m_window->FitToPage(m_run.maxPixelRatio);
        Sync();
        m_input.SetFeeder([this](Input& in) { FeedInput(in); });
    }

    Window& GetWindow() { return *m_window; }
    const RenderSystem& GetRenderer() const { return m_renderer; }
    Input& GetInput() { return m_input; }
    World& GetWorld() { return m_world; }
    int64_t Frames() const { return m_frames; }

    // One pass: a frame, or a pause while the window is hidden, or the end of the run.
    Pass Step() {
        if (m_window->QuitRequested() || m_world.QuitRequested()) return Pass::Over;
        if (m_world.TakeBackgroundRequest()) m_window->SendToBackground();
        if (m_window->Hidden()) {
            // Paused: the state stays as it is until the window is back.
            SetPaused(true);
            if (m_run.whileHidden) m_run.whileHidden();
            m_window->WaitForEvents(m_run.hiddenWaitMs);
            m_window->PumpEvents(m_input, m_world);
            m_first = true;  // the time away is not game time
            return Pass::Paused;
        }
        SetPaused(false);
        m_frameStart = Clock::now();
        float dt =
            m_first ? 1.0f / 60.0f : std::chrono::duration<float>(m_frameStart - m_last).count();
        dt = std::clamp(dt, 0.0f, MAX_FRAME_DELTA);
        m_first = false;
        m_last = m_frameStart;
        const bool lastFrame = (m_run.frames && m_frames + 1 >= *m_run.frames) ||
                               (m_run.seconds && m_gameTime + dt >= *m_run.seconds - 1e-9);
        if (m_nav) m_nav->SetBetweenFrames(false);
        // The first frame of a run that has more is not shown: the renderer draws it as a
        // warm-up (RenderSystem::WarmUp), so the first frame shown, the next, draws like any
        // later one instead of making the rasteriser's code and the uploads of everything.
        // A recording keeps every frame it takes, so it warms nothing.
        const bool unseen = m_frames == 0 && !lastFrame && m_run.record.empty() && WARM_FIRST;
        if (unseen) m_renderer.warmUpNextFrame = true;
        m_world.Step(dt);
        ++m_frames;
        m_gameTime += dt;
        if (m_world.SceneLoadFailed()) return Fail();
        if (m_run.afterFrame && !m_run.afterFrame()) return Fail();
        if (lastFrame && !m_run.screenshot.empty()) TakeShot();
        if (!m_run.record.empty() && m_gameTime >= m_nextFrameAt - 1e-9) {
            RecordFrame();
            m_nextFrameAt += m_run.recordEvery;
            if (m_code != 0) return Pass::Over;
        }
        if (unseen) {
            if (m_nav) m_nav->SetBetweenFrames(true);  // it is done with
            return Pass::Frame;
        }
        m_window->SwapBuffers();
        // Shown: work put off till between frames may go on until the next one begins.
        if (m_nav) m_nav->SetBetweenFrames(true);
        if (!m_shown && m_run.firstFrameShown) m_run.firstFrameShown();
        m_shown = true;
        return lastFrame ? Pass::Over : Pass::Frame;
    }

    // When the next frame may start, at the target frame rate (none: at once).
    std::optional<Clock::time_point> NextFrameAt() const {
        const int target = m_world.GetTime().targetFrameRate;
        if (target <= 0) return std::nullopt;
        return m_frameStart + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(1.0 / target));
    }

    // After the last pass: the final picture and the recording; returns the exit code.
    int End() {
        if (m_code == 0 && !m_run.screenshot.empty() && !m_shotTaken && !m_window->Lost()) {
            m_renderer.RenderFrame();  // the window was closed: draw the final state once more
            TakeShot();
        }
        if (m_code == 0 && !m_run.record.empty() && !m_recording.Write(m_run.record, m_error)) {
            Log::Error("printshop: " + m_error);
            m_code = 2;
        }
        SetPaused(false);
        m_input.SetFeeder(nullptr);
        m_renderer.ReleaseGpu();
        return m_code;
    }

    // Reads the window's events now, between frames: a page that hides gets no more frames, so
    // its focus loss (the game saves) and its pause are taken here.
    void PumpBetweenFrames() {
        m_window->PumpEvents(m_input, m_world);
        if (m_window->Hidden()) SetPaused(true);
    }

    // The run's exit code, through the caller's `finished`.
    int Finish(int code) const { return m_run.finished ? m_run.finished(code) : code; }

private:
    // Tells the world once each way that the game stops and goes on (the sound device pauses).
    void SetPaused(bool paused) {
        if (paused == m_paused) return;
        m_paused = paused;
        m_world.BroadcastPause(paused);
    }

    Pass Fail() {
        m_code = 2;
        return Pass::Over;
    }

    void Sync() {
        const glm::ivec2 ds = m_window->DrawableSize();
        m_renderer.SetFramebufferSize(ds);
        m_input.SetScreenSize(ds);
    }

    void FeedInput(Input& in) {
        m_window->PumpEvents(in, m_world);
        // A resize read just now is followed in this frame's picture.
        m_window->FitToPage(m_run.maxPixelRatio);
        m_window->FeedPointer(in);
        Sync();
        if (m_run.feeder) m_run.feeder(in);
        // The debug view (F3): collider outlines, triggers and the navigation mesh.
        if (in.KeyDown(DEBUG_VIEW_KEY)) m_debugView = !m_debugView;
        m_renderer.debugSegments.clear();
        if (m_debugView) {
            m_debugLines.clear();
            CollectPhysicsDebugLines(m_world, m_debugLines);
            CollectNavDebugLines(m_world, m_debugLines);
            for (const DebugLine& l : m_debugLines)
                m_renderer.debugSegments.push_back({l.a, l.b, l.c});
        }
    }

    void TakeShot() {
        std::vector<uint8_t> px;
        glm::ivec2 size;
        if (!m_renderer.ReadPixels(px, size) || !WritePng(m_run.screenshot, px, size, m_error)) {
            Log::Error("printshop: " + m_error);
            m_code = 2;
        }
        m_shotTaken = true;
    }

    void RecordFrame() {
        std::vector<uint8_t> px;
        glm::ivec2 size;
        if (!m_renderer.ReadPixels(px, size) || !m_recording.AddFrame(px, size, m_error)) {
            Log::Error("printshop: recording " + m_run.record + ": " + m_error);
            m_code = 2;
        }
    }

    World& m_world;
    WindowedRun m_run;
    std::unique_ptr<Window> m_window;
    RenderSystem& m_renderer;
    Input& m_input;
    NavigationWorld* m_nav;  // told when frames begin and are shown
    bool m_debugView = false;
    std::vector<DebugLine> m_debugLines;
    std::string m_error;
    int m_code = 0;
    int64_t m_frames = 0;
    double m_gameTime = 0.0;
    Clock::time_point m_last = Clock::now();
    Clock::time_point m_frameStart = Clock::now();
    bool m_first = true;
    bool m_paused = false;
    bool m_shotTaken = false;
    bool m_shown = false;  // a frame has been handed to the screen
    AnimatedPng m_recording;
    double m_nextFrameAt = 0.0;
};

#ifdef __EMSCRIPTEN__
// --- The page's side of the loop ----------------------------------------------------------------

// The page's animation frames at the target frame rate: every frame of a 60 Hz display, or every
// second one for 30.
void PaceToTarget(int target) {
    static int s_applied = -1;
    if (target == s_applied) return;
    s_applied = target;
    const int interval = target > 0 ? std::max(1, static_cast<int>(std::lround(60.0 / target))) : 1;
    emscripten_set_main_loop_timing(EM_TIMING_RAF, interval);
}

void PageFrame(void* arg) {
    auto* loop = static_cast<FrameLoop*>(arg);
    PaceToTarget(loop->GetWorld().GetTime().targetFrameRate);
    const double start = emscripten_get_now();
    const FrameLoop::Pass pass = loop->Step();
    if (pass == FrameLoop::Pass::Frame) {
        // What the program's own frame cost (the game and its drawing commands), for the page's
        // measurements (bench_web).
        const RenderStats& stats = loop->GetRenderer().Stats();
        EM_ASM(
            {
                var f = Module['frameStats'] ||
                        (Module['frameStats'] = {frames : 0, ms : 0, maxMs : 0});
                f.frames++;
                f.ms += $0;
                f.maxMs = Math.max(f.maxMs, $0);
                f.drawCalls = $1;
                f.triangles = $2;
            },
            emscripten_get_now() - start, stats.drawCalls, stats.triangles);
        if (loop->Frames() == 1)
            EM_ASM({
                if (Module['onFirstFrame']) Module['onFirstFrame']();
            });
    }
    if (pass != FrameLoop::Pass::Over) return;
    emscripten_cancel_main_loop();
    const int code = loop->Finish(loop->End());
    // The program ends here, as a desktop one returns from main (the page's onExit hears it).
    // The loop object stays: the page's handlers still point at it until then.
    emscripten_force_exit(code);
}

// A hidden page gets no frames, so what a hidden window does in its next frame (the focus loss
// that saves the game) is done here, as the page hides.
EM_BOOL PageVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* arg) {
    if (e->hidden) static_cast<FrameLoop*>(arg)->PumpBetweenFrames();
    return EM_FALSE;
}

// Closing the page: the same, before it goes.
const char* PageUnload(int, const void*, void* arg) {
    auto* loop = static_cast<FrameLoop*>(arg);
    loop->GetWindow().LoseFocus(loop->GetInput(), loop->GetWorld());
    return nullptr;  // no question to the player
}
#endif

}  // namespace

std::unique_ptr<Window> OpenWindow(RenderSystem& renderer, const WindowedRun& run) {
    WindowOptions wo;
    wo.title = run.title;
    wo.size = run.size;
    wo.hidden = true;  // shown with the first frame, so a run that fails before shows nothing
    std::string error;
    Window::Failure failure = Window::Failure::None;
    auto window = Window::Create(wo, error, &failure);
    if (!window) {
        Log::Error("printshop: " + error);
        return nullptr;
    }
    if (window->IsOffscreen() && !run.frames && !run.seconds) {
        Log::Error("printshop: drawing offscreen needs an end: give --frames N or --seconds S");
        return nullptr;
    }
    if (!renderer.InitializeGpu(error)) {
        Log::Error("printshop: " + error);
        return nullptr;
    }
    // The shader variants not made ready while the scenes were built are made ready in the
    // opening frames, a little after each is drawn, so that no later frame waits for one.
    renderer.prepareShadersPerFrame = SHADER_SECONDS_PER_FRAME;
    return window;
}

std::unique_ptr<Window> OpenWindowBeside(RenderSystem& renderer, const WindowedRun& run,
                                         const std::function<bool()>& work) {
#ifdef __EMSCRIPTEN__
    // A page's program has one thread, but the browser compiles shaders in its GPU process: the
    // window and the renderer's programs come first, and are checked once the work is done.
    renderer.checkShadersLater = true;
    auto window = OpenWindow(renderer, run);
    renderer.checkShadersLater = false;
    const bool worked = work();
    if (!window || !worked) return window;  // the caller tells what failed
    std::string error;
    if (!renderer.FinishGpuChecks(error)) {
        Log::Error("printshop: " + error);
        return nullptr;
    }
    return window;
#else
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    auto window = OpenWindow(renderer, run);
    // While the scenes are still being built, the shader variants are made ready: time the
    // first frame would wait anyway.
    if (window)
        while (!done && !renderer.PrepareShaders(0.0)) {
        }
    worker.join();
    return window;
#endif
}

int RunWindowed(World& world, const WindowedRun& run, std::unique_ptr<Window> opened) {
    std::unique_ptr<Window> window =
        opened ? std::move(opened) : OpenWindow(world.GetService<RenderSystem>(), run);
    if (!window) return run.finished ? run.finished(2) : 2;
#ifdef __EMSCRIPTEN__
    // Owned by the page's loop from here on; `finished` runs when the run ends.
    auto* loop = new FrameLoop(world, run, std::move(window));
    // Vibration through the browser, where it has it.
    world.GetService<AudioSystem>().AddVibrationListener([](float, float seconds) {
        EM_ASM(
            {
                if (navigator.vibrate) navigator.vibrate($0);
            },
            static_cast<int>(seconds * 1000.0f));
    });
    emscripten_set_visibilitychange_callback(loop, EM_FALSE, PageVisibility);
    emscripten_set_beforeunload_callback(loop, PageUnload);
    // Not "simulate an infinite loop": that unwinds this stack by a JavaScript throw, which
    // WebAssembly's own exceptions catch to run the destructors on the way, so the callers'
    // locals would be gone while their frames still run. The loop keeps what it needs instead
    // (run.keepAlive), and this returns as the page takes over.
    emscripten_set_main_loop_arg(PageFrame, loop, 0, EM_FALSE);
    return 0;
#else
    FrameLoop loop(world, run, std::move(window));
    for (;;) {
        const FrameLoop::Pass pass = loop.Step();
        if (pass == FrameLoop::Pass::Over) break;
        if (pass == FrameLoop::Pass::Frame)
            if (auto next = loop.NextFrameAt()) std::this_thread::sleep_until(*next);
    }
    return loop.Finish(loop.End());
#endif
}

}  // namespace Engine
