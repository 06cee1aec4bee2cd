/*
 * Plays the game headless under machine-made input and turns a breach into something a person can
 * repeat. PlayMonkey lets a MonkeyPlayer feed a fresh world and keeps the events it recorded;
 * ShrinkBreach hands them to Shrink, with a ReplayChecked run as the test of each candidate list.
 * Both kinds of run build their world from the seed in the same order (prepare, install the
 * feeder, load the scene, create the checker), so a recording only means something with the seed
 * and options it was made with. The remaining functions give the message, command line and script
 * file for the result.
 */
#include "app/monkey/MonkeyRun.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>

#include "app/Session.h"
#include "app/monkey/Shrinker.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"
#include "game/core/GameManager.h"
#include "game/player/PlayerMovement.h"

namespace App::Monkey {

namespace {

// Drops the game's log lines while it lives (shrinking replays the same run many times).
class QuietLog {
public:
    // SetSink hands back the sink it replaces, and the destructor reinstates it, so instances must
    // end in the reverse order of their creation.
    explicit QuietLog(bool on) : m_on(on) {
        if (m_on) m_previous = Engine::Log::SetSink([](Engine::LogLevel, std::string_view) {});
    }
    ~QuietLog() {
        if (m_on) Engine::Log::SetSink(m_previous);
    }

private:
    bool m_on;
    Engine::Log::Sink m_previous;
};

// Frames a replay may run past the original breach, and the most frames all trials of one
// shrink may play together (a deterministic budget, unlike a clock).
constexpr int64_t SHRINK_FRAME_BUDGET = 3'000'000;

}  // namespace

// A missing game manager shows as money=-1, a missing player as position 0,0,0 and a missing
// service as a count of 0, so the digest also works on a world that is only partly set up. The %a
// format writes floats in hexadecimal without rounding, so even a last-bit difference in position
// changes the text.
std::string WorldDigest(const Engine::World& world) {
    char text[256];
    const auto* gm = Orvane::GameManager::Instance.Get();
    glm::vec3 player(0.0f);
    if (const auto* p = world.FindObjectOfType<Orvane::PlayerSystem::PlayerMovement>())
        player = p->GetTransform().Position();
    const auto* tweens = world.FindService<Engine::TweenManager>();
    const auto* timers = world.FindService<Engine::TimerService>();
    std::snprintf(text, sizeof text,
                  "frame=%lld money=%d player=%a,%a,%a objects=%zu tweens=%zu timers=%zu",
                  static_cast<long long>(world.GetTime().frameCount), gm ? gm->money : -1, player.x,
                  player.y, player.z, world.ObjectCount(), tweens ? tweens->ActiveCount() : 0,
                  timers ? timers->PendingCount() : 0);
    return text;
}

MonkeyOutcome PlayMonkey(const Options& o, uint64_t seed, int64_t frames) {
    // Declared before the world and so destroyed after it: log lines from the world's teardown are
    // dropped too.
    QuietLog silence(true);
    MonkeyOutcome out;
    Engine::World world(seed);
    if (!PrepareWorld(world, o)) return out;
    MonkeyPlayer monkey(world, seed);
    world.GetService<Engine::Input>().SetFeeder([&](Engine::Input& in) { monkey.Feed(in); });
    if (!world.LoadSceneNow(0)) return out;
    InvariantChecker checker(world);
    checker.Ignore(o.monkeyIgnore);
    const float dt = static_cast<float>(o.dt);
    while (out.frames < frames) {
        world.Step(dt);
        ++out.frames;
        if (world.SceneLoadFailed()) break;
        // The frame was counted before the check, so the breaching frame is part of out.frames.
        if ((out.breach = checker.Check())) break;
    }
    out.recorded = monkey.Recorded();
    out.stats = monkey.GetStats();
    out.digest = WorldDigest(world);
    return out;
}

CheckedRun ReplayChecked(const Options& o, uint64_t seed, const Events& events, int64_t maxFrames,
                         bool quiet, bool checks) {
    QuietLog silence(quiet);
    CheckedRun run;
    Engine::World world(seed);
    if (!PrepareWorld(world, o)) {
        run.loaded = false;
        return run;
    }
    InputScript script;
    script.SetEvents(events);
    // Events are fed by elapsed game time, not by frame number, so the time step has to match that
    // of the recording.
    world.GetService<Engine::Input>().SetFeeder(
        [&](Engine::Input& in) { script.Feed(in, world.GetTime().elapsed); });
    if (!world.LoadSceneNow(0)) {
        run.loaded = false;
        return run;
    }
    InvariantChecker checker(world);
    checker.Ignore(o.monkeyIgnore);
    const float dt = static_cast<float>(o.dt);
    for (; run.frames < maxFrames; ++run.frames) {
        world.Step(dt);
        if (world.SceneLoadFailed()) {
            run.loaded = false;
            break;
        }
        if (!checks) continue;
        if (auto b = checker.Check()) {
            run.breach = std::move(b);
            // The break skips the loop's own increment. A breach on the very first step thus gives
            // frames = 1, as PlayMonkey counts it.
            ++run.frames;
            break;
        }
    }
    run.digest = WorldDigest(world);
    return run;
}

Shrunk ShrinkBreach(const Options& o, uint64_t seed, const Events& recorded, const Breach& breach,
                    int maxTrials, double slackSeconds) {
    Shrunk out;
    out.events = recorded;
    out.breach = breach;
    // With 20 s of slack and a step of 1/60 s, a breach at frame 5000 gives a limit of 6200
    // frames. Rounding keeps a quotient just below 1200 from losing a frame.
    const int64_t limit = breach.frame + static_cast<int64_t>(std::llround(slackSeconds / o.dt));
    int64_t budget = SHRINK_FRAME_BUDGET;
    auto fails = [&](const Events& candidate) {
        // Once the frames are spent, every candidate counts as not failing and no world is built,
        // so Shrink soon ends with the list it has. The check comes before a replay, so the last
        // one may overrun the budget by up to `limit` frames.
        if (budget <= 0) return false;
        CheckedRun run = ReplayChecked(o, seed, candidate, limit);
        budget -= run.frames;
        if (!run.breach || run.breach->invariant != breach.invariant) return false;
        // Remember the breach of the smallest failing list seen (ddmin only ever shrinks).
        if (candidate.size() <= out.events.size()) {
            // Equal length is accepted as well, because the moved lists tried further down have as
            // many events as the list they replace.
            out.events = candidate;
            out.breach = *run.breach;
        }
        return true;
    };
    // The whole recording first: a breach that does not come back is not shrunk.
    out.reproduced = fails(recorded);
    out.trials = 1;
    if (!out.reproduced) return out;
    ShrinkStats stats;
    // The returned list is not needed, since `fails` has already stored the best one in `out`. One
    // trial is taken off for the replay of the whole recording.
    Shrink<InputScript::Event>(recorded, fails, std::max(0, maxTrials - 1), &stats);
    out.trials += stats.trials;
    out.exhausted = stats.exhausted || budget <= 0;
    // What is left often waits for nothing: the whole script is tried earlier, so that a replay
    // reaches the breach sooner (a few trials, halving the move each time).
    if (!out.events.empty()) {
        // The first try puts the first event at 0.5 s. With that event at 40.5 s the moves tried
        // are 40, 20, 10 and 5 s, up to the first that still breaches; at 1.5 s or earlier nothing
        // is tried.
        double shift = out.events.front().t - 0.5;
        for (int attempt = 0; attempt < 4 && shift > 1.0 && out.trials < maxTrials;
             ++attempt, shift /= 2) {
            Events moved = out.events;
            for (InputScript::Event& e : moved)
                e.t = std::max(0.0, std::round((e.t - shift) * 1e4) / 1e4);
            ++out.trials;
            if (fails(moved)) break;
        }
    }
    return out;
}

std::string Describe(const Breach& b, uint64_t seed) {
    char head[160];
    std::snprintf(
        head, sizeof head,
        "invariant \"%s\" breached at frame %lld (t=%.2f s, seed %llu): ", b.invariant.c_str(),
        static_cast<long long>(b.frame), b.time, static_cast<unsigned long long>(seed));
    // Only the head is bounded by the buffer; the detail is appended whole, whatever its length.
    return head + b.detail;
}

std::string ReplayCommand(const Options& o, uint64_t seed, const std::string& script,
                          double seconds) {
    char time[32];
    // Adds one second and rounds up, so the replay runs past the breach: 83.33 s becomes 85.
    std::snprintf(time, sizeof time, "%g", std::ceil(seconds + 1.0));
    std::string cmd = "printshop --headless --seed " + std::to_string(seed) + " --seconds " + time;
    if (o.dt != 1.0 / 60.0) {
        char dt[32];
        // Seventeen significant digits bring back exactly the same double when read, which a
        // replay needs to step alike.
        std::snprintf(dt, sizeof dt, "%.17g", o.dt);
        cmd += std::string(" --dt ") + dt;
    }
    if (o.sizeGiven) cmd += " --size " + std::to_string(o.width) + "x" + std::to_string(o.height);
    if (!o.scene.empty()) cmd += " --scene " + o.scene;
    if (!o.monkeyIgnore.empty()) {
        cmd += " --monkey-ignore ";
        for (size_t i = 0; i < o.monkeyIgnore.size(); ++i)
            cmd += (i ? "," : "") + o.monkeyIgnore[i];
    }
    return cmd + " --monkey --input-script " + script;
}

bool WriteScript(const std::string& path, const Events& events, std::string& error) {
    std::ofstream out(path);
    if (!out) {
        error = "cannot write the script file " + path;
        return false;
    }
    // One event a line: short enough to read, and a diff shows which events went.
    out << "[\n";
    // The last event gets no comma, and an empty list still gives a well-formed pair of brackets.
    for (size_t i = 0; i < events.size(); ++i)
        out << "  " << InputScript::ToText(events[i]) << (i + 1 < events.size() ? ",\n" : "\n");
    out << "]\n";
    if (!out) {
        error = "writing the script file " + path + " failed";
        return false;
    }
    return true;
}

}  // namespace App::Monkey
