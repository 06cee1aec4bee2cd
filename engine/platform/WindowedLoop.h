#pragma once
// The windowed frame loop: variable delta time clamped to 1/3 s, capped by the target frame
// rate, input from the window, the renderer drawing each frame, a screenshot of the last one.
// A hidden window pauses the game: no frames, no drawing, the loop asleep on the event queue,
// and the time away never enters a frame's delta. The run ends when the window closes or is
// lost, or when the game asks to quit (World::RequestQuit).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <glm/glm.hpp>

namespace Engine {

class Input;
class RenderSystem;
class Window;
class World;

struct WindowedRun {
    std::string title = "Print Shop";
    glm::ivec2 size{540, 960};
    // Stop after this many frames. The first of a run of more is not shown: the renderer draws
    // it as a warm-up (RenderSystem::WarmUp) and the second is the first on the screen.
    std::optional<int64_t> frames;
    std::optional<double> seconds;  // stop after this much game time
    std::string screenshot;         // PNG of the last frame, when set
    std::string record;             // animated PNG of the run, when set
    double recordEvery = 0.5;       // seconds of game time between two recorded frames; each
                                    // is shown this long, at most 0.2 s (a time-lapse)
    // Called in the input phase after the window's events (input scripts).
    std::function<void(Input&)> feeder;
    // Called after each frame (traces); returning false stops the run with exit code 2.
    std::function<bool()> afterFrame;
    // Called once, when the first frame has been handed to the screen (start-up measurements).
    std::function<void()> firstFrameShown;
    // While the window is hidden (minimised, unmapped, in the background) the loop neither
    // steps the world nor draws: it blocks on the event queue, at most this long at a time.
    int hiddenWaitMs = 1000;
    // Called before each of those waits (tests).
    std::function<void()> whileHidden;
    // Called once the loop has ended, with its exit code; what it returns is the run's exit code.
    // In a browser the page drives the frames long after RunWindowed has returned: what the
    // program does after its frames belongs here.
    std::function<int(int code)> finished;
    // What the callbacks above work on, held by the loop until the run has ended. In a browser
    // the caller's stack is gone by the first frame, so nothing the frames use may live there.
    std::shared_ptr<void> keepAlive;
    // The most device pixels a page's canvas gives each of its points (a desktop window keeps
    // the pixels its window manager gives it).
    float maxPixelRatio = 1.5f;
};

constexpr float MAX_FRAME_DELTA = 1.0f / 3.0f;  // seconds

// Runs until the window closes or the frame/time limit; returns the exit code (2: no window,
// no GLES 3.0 context, a failed scene load or an unwritable screenshot or recording; a lost
// window or the game's own quit end it normally), passed through `run.finished` when set.
// `opened` is a window from OpenWindow for this run; without one the run opens its own.
// In a browser each frame is one call from the page's animation loop (paced to the target
// frame rate) and a hidden page gets no frames: this call schedules them and returns 0 at once,
// and the run's exit code reaches the page when the frames end (through `run.finished`).
int RunWindowed(World& world, const WindowedRun& run, std::unique_ptr<Window> opened = nullptr);

// The start of a windowed run on its own: the window (hidden until the run's first frame), its
// GLES 3.0 context and the renderer's GPU side. Loading the driver and starting a software
// rasteriser take a while, so a caller can build its scenes on another thread meanwhile: this
// touches nothing of the world but `renderer`. Null, with the reason logged, when there is no
// window or context.
std::unique_ptr<Window> OpenWindow(RenderSystem& renderer, const WindowedRun& run);

// OpenWindow while `work` runs (it must not touch `renderer`): on a second thread where the
// target has threads, one after the other where it has not (a page: the window first, with its
// shader programs handed to the browser's GPU process, checked after the work). Returns when
// both are done.
std::unique_ptr<Window> OpenWindowBeside(RenderSystem& renderer, const WindowedRun& run,
                                         const std::function<bool()>& work);

}  // namespace Engine
