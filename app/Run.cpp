#include "app/Run.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>

#include <unistd.h>

#include "app/InputScript.h"
#include "app/Session.h"
#include "app/autoplay/AutoplayBot.h"
#include "app/monkey/Invariants.h"
#include "app/monkey/MonkeyPlayer.h"
#include "app/monkey/MonkeyRun.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Dump.h"
#include "engine/input/Input.h"
#include "engine/nav/Nav.h"
#include "engine/platform/UserData.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowedLoop.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameManager.h"
#include "game/save/ProgressManager.h"
#include "game/save/ProgressSession.h"

namespace App {

namespace {

constexpr int RECORD_AUDIO_RATE = 22050;  // mono 16-bit: small files that still sound right

// A run drawn off screen has nobody to hear or feel it.
bool OffscreenVideo() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver &&
           (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy");
}

int Fail(const std::string& message) {
    Engine::Log::Error(message);
    return 2;
}

// --- Windowed runs ------------------------------------------------------------------------------
// The window, the GLES context and the frame loop live in engine/platform; this hands them the
// run's limits, its input and what runs after each frame (the trace, the monkey's checks).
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

int RunWindowedFrames(Engine::World& world, const Options& o,
                      std::unique_ptr<Engine::Window> opened,
                      const std::function<void(Engine::Input&)>& feed,
                      const std::function<bool()>& afterFrame,
                      const std::function<int(int)>& finished, std::shared_ptr<void> keepAlive) {
    Engine::WindowedRun run = WindowedRunOf(world, o);
    run.keepAlive = std::move(keepAlive);
    run.feeder = feed;
    run.afterFrame = afterFrame;
    run.finished = finished;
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
    return Engine::RunWindowed(world, run, std::move(opened));
}

// Builds the scenes and, for a windowed run, opens the window at the same time: loading the GL
// driver and starting the rasteriser take about as long as building the scenes, and a start
// that waits for only the longer of the two is the sooner on any machine with a second core.
// The window stays hidden, and closes again, when a scene is broken.
bool BuildScenesAndWindow(Engine::World& world, const Options& o,
                          std::unique_ptr<Engine::Window>& window) {
    if (!LoadProject(world, o)) return false;
    if (o.headless) return BuildScenes(world, o);
    const Engine::WindowedRun run = WindowedRunOf(world, o);
    // Looked up before the builder starts: the opening touches the world only through it.
    auto& renderer = world.GetService<Engine::RenderSystem>();
    bool built = false;
    window = Engine::OpenWindowBeside(renderer, run, [&] {
        built = BuildScenes(world, o);
        // The font files too: opened here, beside the window, and not in the first frame.
        if (built) world.GetService<Engine::UiSystem>().GetFont();
        return built;
    });
    if (!built) {
        // The renderer's GPU side goes while the window's context still holds it.
        renderer.ReleaseGpu();
        window.reset();
        return false;
    }
    return window != nullptr;
}

// --- The progress file -------------------------------------------------------------------------

// --save names it; otherwise only a player's own windowed game keeps one, in the user's data
// folder. Headless, measured, scripted, bot, monkey and other-scene runs start fresh and save
// nothing, so what they do never depends on an earlier run.
std::filesystem::path ProgressFileOf(const Options& o) {
    if (!o.saveFile.empty()) return o.saveFile;
    const bool playersGame = !o.headless && !o.autoplay && !o.monkey && o.inputScript.empty() &&
                             !o.frames && !o.seconds && o.scene.empty();
    if (!playersGame) return {};
    const std::filesystem::path folder = Engine::UserDataFolder("PrintShop", "printshop");
    return folder.empty() ? std::filesystem::path() : folder / "progress.xml";
}

// Where the driver's shader binaries are kept between runs: beside a player's own game's
// progress file (other runs compile from source, and leave nothing behind), or the file
// PRINTSHOP_PROGRAM_CACHE names (to measure a start with a warm cache).
std::filesystem::path ProgramCacheOf(const Options& o) {
    if (const char* file = std::getenv("PRINTSHOP_PROGRAM_CACHE"); file && *file) return file;
    if (!o.saveFile.empty()) return {};
    const std::filesystem::path progress = ProgressFileOf(o);
    return progress.empty() ? std::filesystem::path() : progress.parent_path() / "shaders.bin";
}

// --- The monkey's end of a run ------------------------------------------------------------------

// Reports a breach; for a random run also shrinks its recording (headless) and writes the script
// that replays it. The run's exit code is 1.
// `recorded` is null for a checked replay of a script. The run's world is gone by now: the
// replays make worlds of their own, and the game's managers are one per process at a time.
void ReportBreach(const Options& o, uint64_t seed, const Monkey::Breach& breach,
                  const Monkey::Events* recorded) {
    std::cout << "monkey: " << Monkey::Describe(breach, seed) << std::endl;
    if (!recorded) return;  // a checked replay of a script: the script is the reproduction
    const std::string file =
        o.monkeyOut.empty() ? "monkey-breach-" + std::to_string(seed) + ".json" : o.monkeyOut;
    Monkey::Events events = *recorded;
    double seconds = breach.time;
    std::string note;
    if (!o.headless) {
        // Frame times of a window vary, so the recording replays headless only approximately.
        note =
            "recorded in a window (varying frame times): not shrunk; a headless replay may differ";
    } else if (o.shrinkTrials > 0) {
        std::cout << "monkey: shrinking " << events.size() << " events (at most " << o.shrinkTrials
                  << " replays)..." << std::endl;
        Monkey::Shrunk shrunk = Monkey::ShrinkBreach(o, seed, events, breach, o.shrinkTrials);
        if (!shrunk.reproduced) {
            note = "the recording did not breach again on replay; written whole";
        } else {
            note = "shrunk from " + std::to_string(events.size()) + " to " +
                   std::to_string(shrunk.events.size()) + " events in " +
                   std::to_string(shrunk.trials) + " replays" +
                   (shrunk.exhausted ? " (budget spent; shorter may exist)" : "");
            events = std::move(shrunk.events);
            seconds = shrunk.breach.time;
            if (shrunk.breach.frame != breach.frame)
                note +=
                    "; the shrunk script breaches at frame " + std::to_string(shrunk.breach.frame);
        }
    }
    std::string error;
    if (!Monkey::WriteScript(file, events, error)) {
        Engine::Log::Error(error);
        return;
    }
    std::cout << "monkey: wrote " << file << " (" << events.size() << " events"
              << (note.empty() ? "" : "; ") << note
              << ")\nmonkey: replay with: " << Monkey::ReplayCommand(o, seed, file, seconds)
              << std::endl;
}

std::string MonkeySummary(const Engine::World& world, const Monkey::InvariantChecker& checker,
                          const Monkey::MonkeyPlayer* monkey, uint64_t seed, size_t scriptEvents) {
    char head[96];
    std::snprintf(head, sizeof head, "monkey: seed=%llu time=%.2f frames=%lld",
                  static_cast<unsigned long long>(seed), world.GetTime().elapsed,
                  static_cast<long long>(world.GetTime().frameCount));
    std::string line = head;
    if (monkey) {
        const auto& s = monkey->GetStats();
        char stats[256];
        std::snprintf(
            stats, sizeof stats,
            " events=%zu drags=%d taps=%d multitaps=%d buttons=%d keys=%d transition-taps=%d "
            "bot=%.0fs random=%.0fs",
            monkey->Recorded().size(), s.drags, s.taps, s.multiTaps, s.buttonPresses, s.keys,
            s.transitionTaps, s.botSeconds, s.randomSeconds);
        line += stats;
        // The bot's summary names the upgrade levels reached.
        const std::string bot = monkey->Bot().Summary();
        if (const size_t at = bot.find("levels="); at != std::string::npos)
            line += " " + bot.substr(at);
    } else {
        line += " events=" + std::to_string(scriptEvents);
    }
    line += " sales=" + std::to_string(checker.Sales()) +
            " purchases=" + std::to_string(checker.Purchases()) +
            " visits=" + std::to_string(checker.PrintingVisits()) + " breaches=0";
    return line;
}

// Everything a run keeps from its start to its end. On the heap: where the platform drives the
// frames itself (a page), they run after Run has returned to its caller's frame.
struct RunState {
    explicit RunState(const Options& options) : o(options) {}

    Options o;
    uint64_t seed = 0;
    std::unique_ptr<Engine::World> worldOwner;
    InputScript script;
    Engine::Watcher watcher;
    std::ofstream trace;
    // The bot plays after the script's events of the frame, through the same input.
    std::unique_ptr<Autoplay::AutoplayBot> bot;
    // The monkey checks every frame; without a script it also plays.
    std::unique_ptr<Monkey::InvariantChecker> checker;
    std::unique_ptr<Monkey::MonkeyPlayer> monkey;
    std::optional<Monkey::Breach> breach;
    int progressStarts = 0;
    Engine::Ref<Orvane::GameManager> gameSeen;  // reads empty once its scene is gone
    bool gameKnown = false;

    Engine::World& World() { return *worldOwner; }

    void Feed(Engine::Input& in) {
        script.Feed(in, World().GetTime().elapsed);
        if (bot) bot->Feed(in);
        if (monkey) monkey->Feed(in);
    }

    // After each frame: the trace line, then the checks; false stops the run at a breach.
    bool AfterFrame() {
        if (trace.is_open()) trace << watcher.Sample(World()).dump() << '\n';
        if (checker && World().GetService<Orvane::Save::ProgressSession>().Keeps()) {
            // With a progress file, a resume or a reset (a new game scene) changes money, levels
            // and shirts at a stroke: the checks start again from the store as it is now (the
            // summary counts from there).
            const bool newScene = gameKnown && !gameSeen.Get();
            if (!gameSeen.Get()) {
                gameSeen = Orvane::GameManager::Instance;
                gameKnown = gameSeen.Get() != nullptr;
            }
            const int starts = World().GetService<Orvane::Save::ProgressSession>().Starts();
            if (newScene || starts != progressStarts) {
                progressStarts = starts;
                checker = std::make_unique<Monkey::InvariantChecker>(World());
                checker->Ignore(o.monkeyIgnore);
            }
        }
        if (checker)
            if (auto b = checker->Check()) {
                breach = std::move(b);
                return false;
            }
        return true;
    }

    // What follows the frames: the quit's save, the summaries, the dump, a breach's report.
    // `code` is the frames' own exit code.
    int Finish(int code) {
        if (code != 0 && !breach) return code;
        // Quitting saves, as leaving the application does.
        Orvane::Save::ProgressManager::SaveOnQuit(World());
        auto& audio = World().GetService<Engine::AudioSystem>();
        if (!o.recordAudio.empty() && !audio.StopRecording())
            return Fail("writing the sound file " + o.recordAudio + " failed");

        if (bot) std::cout << bot->Summary() << '\n' << bot->Hires() << std::endl;

        if (!o.dump.empty()) {
            std::ofstream out(o.dump);
            if (!out) return Fail("cannot write the dump file " + o.dump);
            out << Engine::DumpWorld(World()).dump(1) << '\n';
            if (!out) return Fail("writing the dump file " + o.dump + " failed");
        }
        if (breach) {
            std::optional<Monkey::Events> recorded;
            if (monkey) recorded = monkey->Recorded();
            monkey.reset();
            checker.reset();
            // The replays make worlds of their own; this one's GPU objects go first, while the
            // render system that owns them still exists.
            World().GetService<Engine::RenderSystem>().ReleaseGpu();
            worldOwner.reset();
            ReportBreach(o, seed, *breach, recorded ? &*recorded : nullptr);
            return 1;
        }
        if (checker)
            std::cout << MonkeySummary(World(), *checker, monkey.get(), seed,
                                       script.Events().size())
                      << std::endl;
        return 0;
    }
};

}  // namespace

int Run(const Options& o) {
    if (o.headless && !o.screenshot.empty())
        return Fail(
            "--screenshot needs a picture: run without --headless (SDL_VIDEODRIVER=offscreen draws "
            "without a screen)");
    if (o.headless && !o.record.empty())
        return Fail(
            "--record needs pictures: run without --headless (SDL_VIDEODRIVER=offscreen draws "
            "without a screen)");

    // Shared with a windowed run's loop, which outlives this call in a browser.
    auto state = std::make_shared<RunState>(o);
    RunState* s = state.get();
    s->seed = SeedOf(o);
    s->worldOwner = std::make_unique<Engine::World>(s->seed);
    Engine::World& world = s->World();
    std::vector<Engine::LoadError> errors;
    if (!o.inputScript.empty() && !s->script.Load(o.inputScript, errors)) {
        for (auto& e : errors) Engine::Log::Error(e.ToString());
        return 2;
    }
    std::unique_ptr<Engine::Window> window;
    world.GetService<Engine::RenderSystem>().programCacheFile = ProgramCacheOf(o);
    if (!BuildScenesAndWindow(world, o, window)) return 2;
    // A window's frames follow the clock, so a mesh may as well arrive a frame or two later: a
    // navigation mesh rebuilt in play (a bigger store) is made on a worker and swapped in when
    // done instead of in one long frame. Headless runs keep building it in the frame that asks.
    if (!o.headless) world.GetService<Engine::NavigationWorld>().SetBuildOnWorker(true);
    // A run that ends before its frames lets go of the GPU while the window's context lives.
    // The world may be gone by then (a monkey's breach hands the process to its replays).
    struct ReleaseGpuFirst {
        RunState& state;
        bool armed = true;
        ~ReleaseGpuFirst() {
            if (armed && state.worldOwner)
                state.World().GetService<Engine::RenderSystem>().ReleaseGpu();
        }
    } releaseGpuFirst{*s};

    if (!o.watch.empty()) {
        std::string why;
        if (!s->watcher.Parse(o.watch, why)) return Fail(why);
        s->trace.open(o.trace);
        if (!s->trace) return Fail("cannot write the trace file " + o.trace);
    }

    auto& input = world.GetService<Engine::Input>();
    if (o.autoplay) s->bot = std::make_unique<Autoplay::AutoplayBot>(world);
    if (o.monkey) {
        s->checker = std::make_unique<Monkey::InvariantChecker>(world);
        s->checker->Ignore(o.monkeyIgnore);
        if (o.inputScript.empty()) {
            s->monkey = std::make_unique<Monkey::MonkeyPlayer>(world, s->seed);
            // Presses on covered or greyed buttons are the monkey's own doing; the game's other
            // lines go through.
            world.GetService<Engine::UiSystem>().SetRefusedClickHandler(
                [](const Engine::UiSystem::RefusedClick&) {});
        }
    }
    const std::function<void(Engine::Input&)> feed = [s](Engine::Input& in) { s->Feed(in); };
    input.SetFeeder(feed);
    auto& progress = world.GetService<Orvane::Save::ProgressSession>();
    s->progressStarts = progress.Starts();
    const std::function<bool()> afterFrame = [s] { return s->AfterFrame(); };

    progress.Configure(ProgressFileOf(o), o.fresh);
    // Sound: recorded from game time, played on the device of a window someone can hear, or
    // rendered and dropped. Vibration where a controller or phone has a motor.
    auto& audio = world.GetService<Engine::AudioSystem>();
    if (!o.recordAudio.empty()) {
        std::string why;
        if (!audio.StartRecording(o.recordAudio, RECORD_AUDIO_RATE, why)) return Fail(why);
    } else if (!o.headless && !OffscreenVideo()) {
        audio.OpenDevice();
    }
    if (!o.headless && !OffscreenVideo()) audio.OpenVibrationDevices();

    if (!world.LoadSceneNow(0)) return 2;

    if (!o.headless) {
        // From here the loop lets go of the GPU when its frames end.
        releaseGpuFirst.armed = false;
        return RunWindowedFrames(
            world, o, std::move(window), feed, afterFrame,
            [s](int code) { return s->Finish(code); }, state);
    }
    const float dt = static_cast<float>(o.dt);
    const int64_t frames =
        o.frames ? *o.frames : static_cast<int64_t>(std::llround(*o.seconds / o.dt));
    for (int64_t f = 0; f < frames && !world.QuitRequested(); ++f) {
        world.Step(dt);
        if (world.SceneLoadFailed()) return 2;
        if (!s->AfterFrame()) break;
    }
    return s->Finish(0);
}

}  // namespace App
