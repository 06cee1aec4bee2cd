#pragma once
// A run in a window (or drawn offscreen): frames by the clock, the window's own input beside the
// run's, sound and vibration where someone hears and feels them, the screenshot and the recording
// of the frames. The window, the GLES context and the frame loop live in engine/platform; this
// opens the window while the scenes are built and hands the loop the run's limits and hooks.

#include <memory>

#include "app/RunWorld.h"

namespace Engine {
class Window;
}

namespace App {

class WindowedMode : public FrameMode {
public:
    explicit WindowedMode(RunWorld& run);
    // A run that ends before its frames lets go of the GPU while the window's context lives.
    ~WindowedMode() override;
    WindowedMode(const WindowedMode&) = delete;
    WindowedMode& operator=(const WindowedMode&) = delete;

    // The scenes built while the window opens; the window stays hidden, and closes again, when a
    // scene is broken.
    bool BuildScenes() override;
    void OpenDevices() override;
    // In a browser the page drives the frames: this hands them over with `keepAlive` and
    // returns, and the run's end comes with the last of them.
    int Play(std::shared_ptr<void> keepAlive) override;

private:
    RunWorld& m_run;
    std::unique_ptr<Engine::Window> m_window;  // until the frames take it
    // The window and the renderer's GPU side are up, and no frame loop has taken them over yet.
    bool m_releaseGpu = false;
};

}  // namespace App
