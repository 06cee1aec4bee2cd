// The moments a player feels as one long frame, played in the real game drawn offscreen at
// 540 x 960: the first frame, each entry into the printing studio and each way back, every
// store-size purchase and the save every 30 s of play. The autoplay bot plays a fresh game through
// the same inputs a person has, with the fixed delta of a headless run so that every run plays
// the same frames, paced at the game's frame rate as its window paces them. It designs for its
// first printer in the smallest store; back from the studio its money is raised, so it buys every
// upgrade level, every store size among them, within seconds, and it enters the studio again in the
// largest store. Each frame is timed whole: the world's step, the rasteriser's drawing (glFinish)
// and the swap, not the wait for the next.
//
// As in the game's window, the first frame is not shown: the renderer draws it as a warm-up (every
// listed renderer into one pixel) and the second is the first on the screen, the "first" moment.
// The unseen one belongs to start-up and is reported on its own (unseen_ms).
//
// Reported per moment: the worst frame and the frames over 20 ms in the frames around it (a
// studio fade's start and end included), and the same over the whole run from the first frame
// shown.
// PRINTSHOP_HITCH_LOG=1 prints each moment with its frame number and worst frame on stderr;
// PRINTSHOP_HITCH_FRAMES=file writes every frame's start (CLOCK_MONOTONIC, seconds), length, CPU
// (all threads and the frame's own thread, ms), draw calls and whether the still shadow map was
// drawn again,
// to line up with a profiler's samples (perf record -k CLOCK_MONOTONIC);
// PRINTSHOP_HITCH_SHOT=file.png keeps a picture of the largest store a second after its purchase.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/CommandLine.h"
#include "app/Session.h"
#include "app/autoplay/AutoplayBot.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/nav/Nav.h"
#include "engine/platform/Png.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowedLoop.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameManager.h"
#include "game/save/ProgressManager.h"
#include "game/save/ProgressSession.h"
#include "game/ui/MoneyUI.h"
#include "game/upgrades/UpgradeStoreSize.h"
#include "game/upgrades/UpgradesManager.h"

using namespace Engine;

namespace {

constexpr float DT = 1.0f / 60.0f;
constexpr double LONG_FRAME_MS = 20.0;
constexpr int RICH = 60000;               // money enough for every level
constexpr int64_t MAX_FRAMES = 60 * 400;  // a run that has not seen every moment by then failed
// Frames counted as part of a moment, before and after the frame where it shows: a studio's fade
// takes 0.35 s each way, so its switch is 21 frames from either end.
constexpr int64_t STUDIO_BEFORE = 24, STUDIO_AFTER = 24;
// A purchase lasts until its new navigation mesh is in place, and a few frames more.
constexpr int64_t PURCHASE_BEFORE = 2, PURCHASE_AFTER = 20, MESH_AFTER = 3;
constexpr int64_t SAVE_BEFORE = 0, SAVE_AFTER = 3;
// Frame 1 is the renderer's warm-up, as the game's window steps it unseen.
constexpr int64_t FIRST_SHOWN = 2;

enum Kind { FIRST, STUDIO_IN, STUDIO_OUT, STORE_SIZE, SAVE, KINDS };
const char* const NAMES[KINDS] = {"first", "studio_in", "studio_out", "store_size", "save"};
const char* const TITLES[KINDS] = {"the first frame", "entering the studio", "leaving the studio",
                                   "a store-size purchase", "the periodic save"};

struct Moment {
    Kind kind;
    int64_t frame;      // the frame where it showed, 1-based
    int64_t until = 0;  // a later frame that still belongs to it (a purchase's new mesh in place)
};

double MonotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

double CpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

struct Played {
    std::vector<double> frameMs;    // wall clock; index 0 is frame 1
    std::vector<double> cpuMs;      // CPU of every thread of the process
    std::vector<double> mainCpuMs;  // CPU of the frame's own thread
    std::vector<int> drawCalls, stillRedraws;
    std::vector<double> frameStart;  // CLOCK_MONOTONIC seconds
    std::vector<Moment> moments;
};

// Plays the scripted run; false with `error` when the game did not get through it.
bool Play(Played& out, std::string& error) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    char folder[] = "/tmp/bench_hitches.XXXXXX";
    if (!mkdtemp(folder)) {
        error = "no temporary folder";
        return false;
    }
    struct Cleanup {
        std::filesystem::path dir;
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } cleanup{folder};
    App::Options o;
    o.width = 540;
    o.height = 960;
    o.seed = 1;
    World world(1);
    if (!App::LoadProject(world, o)) {
        error = "the game's project does not load";
        return false;
    }
    auto& renderer = world.GetService<RenderSystem>();
    WindowedRun run;
    run.size = {o.width, o.height};
    run.frames = MAX_FRAMES;
    // Started as the game starts: the scenes built and the font files opened beside the opening
    // window, which makes shader variants ready meanwhile; so the first frame is the game's.
    bool built = false;
    std::unique_ptr<Window> window = OpenWindowBeside(renderer, run, [&] {
        built = App::BuildScenes(world, o);
        if (built) world.GetService<UiSystem>().GetFont();
        return built;
    });
    if (!built) {
        if (window) renderer.ReleaseGpu();  // while its context lives
        error = "the game's scenes do not load";
        return false;
    }
    if (!window) {
        error = "no offscreen GLES 3.0 context";
        return false;
    }
    renderer.SetFramebufferSize(window->DrawableSize());
    world.GetService<Input>().SetScreenSize(window->DrawableSize());
    // As the game's windowed runs do; PRINTSHOP_HITCH_NAV_IN_FRAME=1 builds a bigger store's
    // mesh in the purchase's frame instead, as headless runs do, to compare the two.
    const char* inFrame = std::getenv("PRINTSHOP_HITCH_NAV_IN_FRAME");
    world.GetService<NavigationWorld>().SetBuildOnWorker(!(inFrame && *inFrame && *inFrame != '0'));
    // PRINTSHOP_HITCH_BANDS=N draws a new still shadow map over N frames in place of the
    // renderer's own choice (1: whole, in the frame that needs it), to compare the two.
    if (const char* bands = std::getenv("PRINTSHOP_HITCH_BANDS"); bands && std::atoi(bands) > 0)
        renderer.stillShadowBands = std::atoi(bands);

    // A kept game, so the game saves as a player's does: after purchases, visits and every 30 s.
    world.GetService<Orvane::Save::ProgressSession>().Configure(
        std::filesystem::path(folder) / "progress.xml", true);

    Log::SetSink([](LogLevel, std::string_view) {});  // the game's chatter out of the figures
    App::Autoplay::AutoplayBot bot(world);
    world.GetService<Input>().SetFeeder([&](Input& in) { bot.Feed(in); });
    // However the run ends: the bot unplugged, the GPU let go while the context lives, the log
    // back.
    struct Teardown {
        World& world;
        ~Teardown() {
            world.GetService<Input>().SetFeeder(nullptr);
            world.GetService<RenderSystem>().ReleaseGpu();
            Log::SetSink(nullptr);
        }
    } teardown{world};
    if (!world.LoadSceneNow(0)) {
        error = "the boot scene does not load";
        return false;
    }

    bool wasInStudio = false, raised = false;
    int storeLevel = 0, saves = 0, leaves = 0, entries = 0, periodicSaves = 0;
    int64_t lastEvent = -1000, lastSave = 0;
    Ref<Orvane::UpgradeSystem::UpgradeStoreSize> store;  // the game scene's, once loaded
    NavigationWorld& nav = world.GetService<NavigationWorld>();
    uint64_t purchaseMesh = 0;  // the mesh in place when the latest purchase was made
    out.moments.push_back({FIRST, FIRST_SHOWN});
    const char* shot = std::getenv("PRINTSHOP_HITCH_SHOT");
    bool shotTaken = false;
    for (int64_t frame = 1; frame <= MAX_FRAMES; ++frame) {
        const double start = MonotonicNow();
        const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double main0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const auto t0 = std::chrono::steady_clock::now();
        const bool unseen = frame < FIRST_SHOWN;
        if (unseen) renderer.warmUpNextFrame = true;
        nav.SetBetweenFrames(false);  // as the game's loop tells it
        world.Step(DT);
        glFinish();  // the rasteriser draws when flushed: its work belongs to this frame
        if (!unseen) window->SwapBuffers();
        nav.SetBetweenFrames(true);
        out.frameMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        out.cpuMs.push_back((CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) * 1000.0);
        out.mainCpuMs.push_back((CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main0) * 1000.0);
        out.frameStart.push_back(start);
        const RenderStats& stats = renderer.Stats();
        out.drawCalls.push_back(stats.drawCalls);
        out.stillRedraws.push_back(stats.stillShadowRedraws);
        // Paced as the game paces its frames (its target frame rate), so that work done beside
        // the frames, on a worker, has the time between them as it has in the game.
        if (const int target = world.GetTime().targetFrameRate; target > 0)
            std::this_thread::sleep_until(
                t0 + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(1.0 / target)));
        if (world.SceneLoadFailed()) {
            error = "the game's scene failed to load";
            return false;
        }

        GameObject* studio = world.FindByPath("PrintStudio");
        const bool inStudio = studio && studio->ActiveSelf();
        if (inStudio != wasInStudio) {
            out.moments.push_back({inStudio ? STUDIO_IN : STUDIO_OUT, frame});
            (inStudio ? entries : leaves) += 1;
            lastEvent = frame;
            wasInStudio = inStudio;
        }
        if (!store.Get())
            if (GameObject* o = world.FindByPath("Upgrades/StoreSize"))
                store = o->GetComponent<Orvane::UpgradeSystem::UpgradeStoreSize>();
        if (store.Get() && store->level != storeLevel) {
            storeLevel = store->level;
            out.moments.push_back({STORE_SIZE, frame, 0});
            purchaseMesh = nav.MeshVersion();
            lastEvent = frame;
        }
        // The purchase's mesh, built on the worker, is put in place some frames later: that
        // frame belongs to the purchase too.
        if (!out.moments.empty() && out.moments.back().kind == STORE_SIZE &&
            !out.moments.back().until && nav.MeshVersion() != purchaseMesh) {
            out.moments.back().until = frame;
            lastEvent = frame;
        }
        // Saves also follow every purchase and visit, and each restarts the interval: the
        // periodic save is the one a whole interval after the one before.
        auto* progressManager = Orvane::Save::ProgressManager::Instance.Get();
        if (progressManager && progressManager->Saves() != saves) {
            saves = progressManager->Saves();
            const double interval = progressManager->autosaveInterval;
            if ((frame - lastSave) * static_cast<double>(DT) >= interval - 2 * DT) {
                out.moments.push_back({SAVE, frame});
                ++periodicSaves;
            }
            lastSave = frame;
        }
        // Back from the first design: money enough for every level, handed over the way the
        // welcome-back panel hands the takings of an absence.
        if (leaves == 1 && !raised && frame - lastEvent > STUDIO_AFTER)
            if (auto* game = Orvane::GameManager::Instance.Get()) {
                game->AddMoney(RICH);
                if (auto* label = Orvane::UI::MoneyUI::Instance.Get()) label->UpdateValue();
                if (auto* upgrades = Orvane::UpgradeSystem::UpgradesManager::Instance.Get())
                    upgrades->UpdateButtonsInteractibility();
                raised = true;
            }
        // PRINTSHOP_HITCH_SHOT=file.png: the largest store a second after its purchase, its
        // still shadows drawn anew, to look at.
        if (shot && *shot && store.Get() && store->Maxed() && !shotTaken &&
            frame == out.moments.back().frame + 60 && out.moments.back().kind == STORE_SIZE) {
            std::vector<uint8_t> px;
            glm::ivec2 size;
            std::string why;
            if (renderer.ReadPixels(px, size) && !WritePng(shot, px, size, why))
                std::fprintf(stderr, "bench_hitches: %s\n", why.c_str());
            shotTaken = true;
        }
        if (store.Get() && store->Maxed() && entries >= 2 && periodicSaves >= 1 &&
            frame - lastEvent > STUDIO_AFTER)
            break;
    }
    if (!(store.Get() && store->Maxed() && entries >= 2 && periodicSaves >= 1)) {
        error = "the run ended before every moment was played (store size " +
                std::to_string(storeLevel) + ", " + std::to_string(entries) + " studio entries, " +
                std::to_string(leaves) + " leaves, " + std::to_string(periodicSaves) +
                " periodic saves)";
        return false;
    }
    return true;
}

struct Figures {
    double worstMs = 0.0;
    int64_t worstFrame = 0;
    int over = 0;
};

Figures Measure(const std::vector<double>& ms, int64_t from, int64_t to) {
    Figures f;
    from = std::max<int64_t>(from, 1);
    to = std::min<int64_t>(to, static_cast<int64_t>(ms.size()));
    for (int64_t i = from; i <= to; ++i) {
        const double v = ms[static_cast<size_t>(i - 1)];
        if (v > f.worstMs) f.worstMs = v, f.worstFrame = i;
        f.over += v > LONG_FRAME_MS;
    }
    return f;
}

void MomentFrames(const Moment& m, int64_t& from, int64_t& to) {
    const int64_t frame = m.frame;
    switch (m.kind) {
        case FIRST:
            from = to = FIRST_SHOWN;
            return;
        case STUDIO_IN:
        case STUDIO_OUT:
            from = frame - STUDIO_BEFORE, to = frame + STUDIO_AFTER;
            return;
        case STORE_SIZE:
            from = frame - PURCHASE_BEFORE;
            to = std::max(frame + PURCHASE_AFTER, m.until + MESH_AFTER);
            return;
        default:
            from = frame - SAVE_BEFORE, to = frame + SAVE_AFTER;
            return;
    }
}

void BM_HitchMoments(benchmark::State& state) {
    const char* logEnv = std::getenv("PRINTSHOP_HITCH_LOG");
    const bool log = logEnv && *logEnv && std::string(logEnv) != "0";
    Figures perKind[KINDS];
    Figures whole;
    double median = 0.0, unseen = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        Played played;
        std::string error;
        if (!Play(played, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        frames = static_cast<int64_t>(played.frameMs.size());
        for (const Moment& m : played.moments) {
            int64_t from = 0, to = 0;
            MomentFrames(m, from, to);
            const Figures f = Measure(played.frameMs, from, to);
            Figures& k = perKind[m.kind];
            if (f.worstMs > k.worstMs) k.worstMs = f.worstMs, k.worstFrame = f.worstFrame;
            k.over += f.over;
            if (log) {
                std::fprintf(stderr,
                             "%-22s at frame %6lld: worst %6.1f ms (frame %lld, %.1f ms of CPU, "
                             "%.1f of it on the frame's thread), %d over %.0f ms",
                             TITLES[m.kind], static_cast<long long>(m.frame), f.worstMs,
                             static_cast<long long>(f.worstFrame),
                             played.cpuMs[static_cast<size_t>(f.worstFrame - 1)],
                             played.mainCpuMs[static_cast<size_t>(f.worstFrame - 1)], f.over,
                             LONG_FRAME_MS);
                if (m.until)
                    std::fprintf(stderr, "; new mesh in place at frame %lld",
                                 static_cast<long long>(m.until));
                std::fputc('\n', stderr);
            }
        }
        const Figures w = Measure(played.frameMs, FIRST_SHOWN, frames);
        unseen = played.frameMs.front();
        whole.worstMs = std::max(whole.worstMs, w.worstMs);
        whole.over += w.over;
        std::vector<double> sorted(played.frameMs.begin() + (FIRST_SHOWN - 1),
                                   played.frameMs.end());
        std::sort(sorted.begin(), sorted.end());
        median = sorted[sorted.size() / 2];
        if (log)
            for (size_t i = 0; i < sorted.size() && i < 3; ++i) {
                const double v = sorted[sorted.size() - 1 - i];
                const auto at = std::find(played.frameMs.begin(), played.frameMs.end(), v);
                const size_t index = static_cast<size_t>(at - played.frameMs.begin());
                std::fprintf(stderr, "long frame %zu: %.1f ms (%.1f ms of CPU) at frame %zu\n",
                             i + 1, v, played.cpuMs[index], index + 1);
            }
        if (const char* file = std::getenv("PRINTSHOP_HITCH_FRAMES"); file && *file)
            if (FILE* f = std::fopen(file, "w")) {
                for (size_t i = 0; i < played.frameMs.size(); ++i)
                    std::fprintf(f, "%zu %.6f %.3f %.3f %.3f %d %d\n", i + 1, played.frameStart[i],
                                 played.frameMs[i], played.cpuMs[i], played.mainCpuMs[i],
                                 played.drawCalls[i], played.stillRedraws[i]);
                std::fclose(f);
            }
    }
    for (int k = 0; k < KINDS; ++k) {
        state.counters[std::string(NAMES[k]) + "_worst_ms"] = perKind[k].worstMs;
        state.counters[std::string(NAMES[k]) + "_over20"] = perKind[k].over;
    }
    state.counters["run_worst_ms"] = whole.worstMs;
    state.counters["run_over20"] = whole.over;
    state.counters["frame_ms_median"] = median;
    state.counters["unseen_ms"] = unseen;
    state.counters["frames"] = static_cast<double>(frames);
    // The cores the run may use (taskset narrows them), not the machine's.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    state.counters["cores"] =
        sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
}
BENCHMARK(BM_HitchMoments)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
