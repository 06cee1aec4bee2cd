#include "app/WindowedMode.h"

#include <cstdlib>
#include <string_view>
#include <utility>

#include <unistd.h>

#include "app/Session.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/data/AssetDatabase.h"
#include "engine/nav/Nav.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowedLoop.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"

namespace App {

namespace {

// A run drawn off screen has nobody to hear or feel it.
bool OffscreenVideo() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver &&
           (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy");
}

// The window's title and size (project.json unless --size), the run's limits and outputs.
Engine::WindowedRun WindowedRunOf(Engine::World& world, const Options& o) {
    const auto& window = world.GetService<Engine::AssetDatabase>().Project().window;
    Engine::WindowedRun run;
    run.title = window.title;
    run.size =
        o.sizeGiven ? glm::ivec2(o.width, o.height) : glm::ivec2(window.width, window.height);
    run.frames = o.frames;
    run.seconds = o.seconds;
    run.screenshot = o.screenshot;
    run.record = o.record;
    run.recordEvery = o.recordEvery;
    return run;
}

}  // namespace

WindowedMode::WindowedMode(RunWorld& run) : m_run(run) {}

WindowedMode::~WindowedMode() {
    // The world may be gone by now (a monkey's breach hands the process to its replays).
    if (m_releaseGpu && m_run.HasWorld())
        m_run.World().GetService<Engine::RenderSystem>().ReleaseGpu();
}

// Loading the GL driver and starting the rasteriser take about as long as building the scenes,
// and a start that waits for only the longer of the two is the sooner on any machine with a
// second core.
bool WindowedMode::BuildScenes() {
    Engine::World& world = m_run.World();
    const Options& o = m_run.GetOptions();
    if (!LoadProject(world, o)) return false;
    const Engine::WindowedRun run = WindowedRunOf(world, o);
    // Looked up before the builder starts: the opening touches the world only through it.
    auto& renderer = world.GetService<Engine::RenderSystem>();
    bool built = false;
    m_window = Engine::OpenWindowBeside(renderer, run, [&] {
        built = App::BuildScenes(world, o);
        // The font files too: opened here, beside the window, and not in the first frame.
        if (built) world.GetService<Engine::UiSystem>().GetFont();
        return built;
    });
    if (!built) {
        // The renderer's GPU side goes while the window's context still holds it.
        renderer.ReleaseGpu();
        m_window.reset();
        return false;
    }
    if (!m_window) return false;
    m_releaseGpu = true;
    // A window's frames follow the clock, so a mesh may as well arrive a frame or two later: a
    // navigation mesh rebuilt in play (a bigger store) is made on a worker and swapped in when
    // done instead of in one long frame. Headless runs keep building it in the frame that asks.
    world.GetService<Engine::NavigationWorld>().SetBuildOnWorker(true);
    return true;
}

void WindowedMode::OpenDevices() {
    if (OffscreenVideo()) return;
    // Sound on the device, unless it is being recorded; vibration where a controller or phone
    // has a motor.
    auto& audio = m_run.World().GetService<Engine::AudioSystem>();
    if (m_run.GetOptions().recordAudio.empty()) audio.OpenDevice();
    audio.OpenVibrationDevices();
}

int WindowedMode::Play(std::shared_ptr<void> keepAlive) {
    Engine::World& world = m_run.World();
    Engine::WindowedRun run = WindowedRunOf(world, m_run.GetOptions());
    run.keepAlive = std::move(keepAlive);
    RunWorld* shared = &m_run;  // kept alive by the loop, with this mode
    run.feeder = [shared](Engine::Input& in) { shared->Feed(in); };
    run.afterFrame = [shared] { return shared->AfterFrame(); };
    run.finished = [shared](int code) { return shared->Finish(code); };
    // PRINTSHOP_SHOWN_FD names a descriptor that hears one line when the first frame is shown:
    // how start-up is measured from outside (bench_process).
    if (const char* fd = std::getenv("PRINTSHOP_SHOWN_FD"); fd && *fd) {
        const int shownFd = std::atoi(fd);
        run.firstFrameShown = [shownFd] {
            const char line[] = "shown\n";
            if (::write(shownFd, line, sizeof line - 1) < 0) {
                // Nobody listens: the measurement is lost, the run goes on.
            }
            ::close(shownFd);
        };
    }
    // From here the loop lets go of the GPU when its frames end.
    m_releaseGpu = false;
    return Engine::RunWindowed(world, run, std::move(m_window));
}

}  // namespace App
