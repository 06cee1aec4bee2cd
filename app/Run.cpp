#include "app/Run.h"

#include <memory>

#include "app/HeadlessMode.h"
#include "app/MonkeyMode.h"
#include "app/RunWorld.h"
#include "app/WindowedMode.h"

namespace App {

namespace {

// A run's parts in the order they are made; they go in the reverse order: the monkey, the frame
// mode (a window's GPU objects first), the world.
struct RunParts {
    std::unique_ptr<RunWorld> world;
    std::unique_ptr<FrameMode> frames;
    std::unique_ptr<MonkeyMode> monkey;
};

}  // namespace

int Run(const Options& o) {
    if (o.headless && !o.screenshot.empty())
        return FailRun(
            "--screenshot needs a picture: run without --headless (SDL_VIDEODRIVER=offscreen draws "
            "without a screen)");
    if (o.headless && !o.record.empty())
        return FailRun(
            "--record needs pictures: run without --headless (SDL_VIDEODRIVER=offscreen draws "
            "without a screen)");

    // Shared with a windowed run's loop, which in a browser plays the frames after this call has
    // returned.
    auto parts = std::make_shared<RunParts>();
    parts->world = std::make_unique<RunWorld>(o);
    RunWorld& run = *parts->world;
    if (!run.LoadScript()) return 2;
    if (o.headless)
        parts->frames = std::make_unique<HeadlessMode>(run);
    else
        parts->frames = std::make_unique<WindowedMode>(run);
    if (!parts->frames->BuildScenes()) return 2;
    if (!run.OpenTrace()) return 2;
    run.AddBot();
    if (o.monkey) parts->monkey = std::make_unique<MonkeyMode>(run);
    if (!run.Begin(parts->monkey.get())) return 2;
    parts->frames->OpenDevices();
    if (!run.LoadBootScene()) return 2;
    // Headless, or natively in a window, the frames have run when Play returns; this call's
    // share keeps the parts until then.
    return parts->frames->Play(parts);
}

}  // namespace App
