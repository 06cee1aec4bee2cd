#include "app/Run.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>

#include "app/InputScript.h"
#include "app/autoplay/AutoplayBot.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Dump.h"
#include "engine/input/Input.h"
#include "engine/platform/WindowedLoop.h"

namespace App {

namespace fs = std::filesystem;

namespace {

fs::path AssetsFolder() {
    if (const char* env = std::getenv("PRINTSHOP_ASSETS"); env && *env) return env;
    return PRINTSHOP_ASSETS_DIR;
}

int Fail(const std::string& message) {
    Engine::Log::Error(message);
    return 2;
}

// --- Windowed runs ------------------------------------------------------------------------------
// The window, the GLES context and the frame loop live in engine/platform; this hands them the
// run's limits, its input script and its trace.
int RunWindowedFrames(Engine::World& world, const Options& o,
                      const std::function<void(Engine::Input&)>& feed, Engine::Watcher& watcher,
                      std::ofstream& trace) {
    const auto& window = world.GetService<Engine::AssetDatabase>().Project().window;
    Engine::WindowedRun run;
    run.title = window.title;
    run.size = o.sizeGiven ? glm::ivec2(o.width, o.height) : glm::ivec2(window.width, window.height);
    run.frames = o.frames;
    run.seconds = o.seconds;
    run.screenshot = o.screenshot;
    run.record = o.record;
    run.recordEvery = o.recordEvery;
    run.feeder = feed;
    run.afterFrame = [&] {
        if (trace.is_open()) trace << watcher.Sample(world).dump() << '\n';
        return true;
    };
    return Engine::RunWindowed(world, run);
}

}  // namespace

int Run(const Options& o) {
    if (o.headless && !o.screenshot.empty())
        return Fail("--screenshot needs a picture: run without --headless (SDL_VIDEODRIVER=offscreen draws without a screen)");
    if (o.headless && !o.record.empty())
        return Fail("--record needs pictures: run without --headless (SDL_VIDEODRIVER=offscreen draws without a screen)");

    uint64_t seed = o.seed ? *o.seed
                           : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    Engine::World world(seed);
    auto& assets = world.GetService<Engine::AssetDatabase>();
    assets.AddRoot(AssetsFolder());
    if (!o.scene.empty()) {
        // Templates and assets next to a scene given on the command line are found too.
        fs::path dir = fs::path(o.scene).parent_path();
        if (!dir.empty()) assets.AddRoot(dir);
    }

    std::vector<Engine::LoadError> errors;
    if (!assets.LoadProject("project.json", errors)) {
        Engine::ReportErrors(errors);
        return 2;
    }

    InputScript script;
    if (!o.inputScript.empty() && !script.Load(o.inputScript, errors)) {
        for (auto& e : errors) Engine::Log::Error(e.ToString());
        return 2;
    }

    Engine::Watcher watcher;
    std::ofstream trace;
    if (!o.watch.empty()) {
        std::string why;
        if (!watcher.Parse(o.watch, why)) return Fail(why);
        trace.open(o.trace);
        if (!trace) return Fail("cannot write the trace file " + o.trace);
    }

    // Every scene the run can reach is built before anything starts: a broken file stops the run
    // with all its errors and nothing runs. The built scenes are kept for their first load.
    std::unordered_map<int, std::string> overrides;
    if (!o.scene.empty()) overrides[1] = o.scene;
    assets.SetSceneOverrides(overrides);
    bool scenesOk = true;
    for (int index = 0; index < assets.SceneCount(); ++index) scenesOk &= assets.PrepareScene(index, errors);
    if (!scenesOk) {
        Engine::ReportErrors(errors);
        return 2;
    }
    auto loader = Engine::MakeSceneLoader();

    world.SetSceneLoader(loader);
    auto& input = world.GetService<Engine::Input>();
    input.SetScreenSize({o.width, o.height});
    // The bot plays after the script's events of the frame, through the same input.
    std::unique_ptr<Autoplay::AutoplayBot> bot;
    if (o.autoplay) bot = std::make_unique<Autoplay::AutoplayBot>(world);
    const std::function<void(Engine::Input&)> feed = [&](Engine::Input& in) {
        script.Feed(in, world.GetTime().elapsed);
        if (bot) bot->Feed(in);
    };
    input.SetFeeder(feed);

    if (!world.LoadSceneNow(0)) return 2;

    if (!o.headless) {
        if (int code = RunWindowedFrames(world, o, feed, watcher, trace); code != 0) return code;
    } else {
        const float dt = static_cast<float>(o.dt);
        int64_t frames = o.frames ? *o.frames : static_cast<int64_t>(std::llround(*o.seconds / o.dt));
        for (int64_t f = 0; f < frames; ++f) {
            world.Step(dt);
            if (world.SceneLoadFailed()) return 2;
            if (trace.is_open()) trace << watcher.Sample(world).dump() << '\n';
        }
    }

    if (bot) std::cout << bot->Summary() << std::endl;

    if (!o.dump.empty()) {
        std::ofstream out(o.dump);
        if (!out) return Fail("cannot write the dump file " + o.dump);
        out << Engine::DumpWorld(world).dump(1) << '\n';
        if (!out) return Fail("writing the dump file " + o.dump + " failed");
    }
    return 0;
}

}  // namespace App
