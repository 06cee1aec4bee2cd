#include "engine/platform/WindowedLoop.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Png.h"
#include "engine/platform/Window.h"
#include "engine/physics/DebugLines.h"
#include "engine/render/RenderSystem.h"

namespace Engine {

namespace {
constexpr Key DEBUG_VIEW_KEY = Key::F3;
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
    return window;
}

int RunWindowed(World& world, const WindowedRun& run, std::unique_ptr<Window> opened) {
    RenderSystem& renderer = world.GetService<RenderSystem>();
    std::unique_ptr<Window> window = opened ? std::move(opened) : OpenWindow(renderer, run);
    if (!window) return 2;
    window->Show();
    std::string error;
    Input& input = world.GetService<Input>();
    auto sync = [&] {
        glm::ivec2 ds = window->DrawableSize();
        renderer.SetFramebufferSize(ds);
        input.SetScreenSize(ds);
    };
    sync();
    // The debug view (F3): collider outlines, triggers and the navigation mesh over the scene.
    bool debugView = false;
    std::vector<DebugLine> debugLines;
    input.SetFeeder([&](Input& in) {
        window->PumpEvents(in, world);
        window->FeedPointer(in);
        sync();
        if (run.feeder) run.feeder(in);
        if (in.KeyDown(DEBUG_VIEW_KEY)) debugView = !debugView;
        renderer.debugSegments.clear();
        if (debugView) {
            debugLines.clear();
            CollectPhysicsDebugLines(world, debugLines);
            CollectNavDebugLines(world, debugLines);
            for (const DebugLine& l : debugLines) renderer.debugSegments.push_back({l.a, l.b, l.c});
        }
    });

    using Clock = std::chrono::steady_clock;
    int code = 0;
    int64_t frames = 0;
    double gameTime = 0.0;
    auto last = Clock::now();
    bool first = true;
    bool shotTaken = false;
    auto takeShot = [&] {
        std::vector<uint8_t> px;
        glm::ivec2 size;
        if (!renderer.ReadPixels(px, size) || !WritePng(run.screenshot, px, size, error)) {
            Log::Error("printshop: " + error);
            code = 2;
        }
        shotTaken = true;
    };
    // Fine captures play in real time; sparse ones as a time-lapse of 5 frames a second.
    AnimatedPng recording(std::min(run.recordEvery, 0.2));
    double nextFrameAt = 0.0;
    auto recordFrame = [&] {
        std::vector<uint8_t> px;
        glm::ivec2 size;
        if (!renderer.ReadPixels(px, size) || !recording.AddFrame(px, size, error)) {
            Log::Error("printshop: recording " + run.record + ": " + error);
            code = 2;
        }
    };
    bool paused = false;
    while (!window->QuitRequested() && !world.QuitRequested()) {
        if (world.TakeBackgroundRequest()) window->SendToBackground();
        if (window->Hidden()) {
            // Paused: the state stays as it is and the process sleeps until the window is back.
            if (!paused) world.BroadcastPause(true);
            paused = true;
            if (run.whileHidden) run.whileHidden();
            window->WaitForEvents(run.hiddenWaitMs);
            window->PumpEvents(input, world);
            first = true;  // the time away is not game time
            continue;
        }
        if (paused) world.BroadcastPause(false);
        paused = false;
        auto start = Clock::now();
        float dt = first ? 1.0f / 60.0f : std::chrono::duration<float>(start - last).count();
        dt = std::clamp(dt, 0.0f, MAX_FRAME_DELTA);
        first = false;
        last = start;
        bool lastFrame = (run.frames && frames + 1 >= *run.frames) ||
                         (run.seconds && gameTime + dt >= *run.seconds - 1e-9);
        world.Step(dt);
        ++frames;
        gameTime += dt;
        if (world.SceneLoadFailed()) {
            code = 2;
            break;
        }
        if (run.afterFrame && !run.afterFrame()) {
            code = 2;
            break;
        }
        if (lastFrame && !run.screenshot.empty()) takeShot();
        if (!run.record.empty() && gameTime >= nextFrameAt - 1e-9) {
            recordFrame();
            nextFrameAt += run.recordEvery;
            if (code != 0) break;
        }
        window->SwapBuffers();
        if (frames == 1 && run.firstFrameShown) run.firstFrameShown();
        if (lastFrame) break;
        int target = world.GetTime().targetFrameRate;
        if (target > 0) {
            auto next = start + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(1.0 / target));
            std::this_thread::sleep_until(next);
        }
    }
    if (code == 0 && !run.screenshot.empty() && !shotTaken && !window->Lost()) {
        renderer.RenderFrame();  // the window was closed: draw the final state once more
        takeShot();
    }
    if (code == 0 && !run.record.empty() && !recording.Write(run.record, error)) {
        Log::Error("printshop: " + error);
        code = 2;
    }
    if (paused) world.BroadcastPause(false);
    input.SetFeeder(nullptr);
    renderer.ReleaseGpu();
    return code;
}

}  // namespace Engine
