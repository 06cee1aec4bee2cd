#include "app/MonkeyMode.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <utility>

#include "app/autoplay/AutoplayBot.h"
#include "app/monkey/MonkeyPlayer.h"
#include "app/monkey/MonkeyRun.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameManager.h"
#include "game/save/ProgressSession.h"

namespace App {

namespace {

// Reports a breach; for a random run also shrinks its recording (headless) and writes the script
// that replays it. `recorded` is null for a checked replay of a script. The run's world is gone
// by now: the replays make worlds of their own, and the game's managers are one per process at a
// time.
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

// The line a run that held ends on: what was played and what the checks counted.
std::string Summary(const Engine::World& world, const Monkey::InvariantChecker& checker,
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

}  // namespace

MonkeyMode::MonkeyMode(RunWorld& run) : m_run(run) {
    Engine::World& world = run.World();
    const Options& o = run.GetOptions();
    m_checker = std::make_unique<Monkey::InvariantChecker>(world);
    m_checker->Ignore(o.monkeyIgnore);
    if (o.inputScript.empty()) {
        m_player = std::make_unique<Monkey::MonkeyPlayer>(world, run.Seed());
        // Presses on covered or greyed buttons are the monkey's own doing; the game's other
        // lines go through.
        world.GetService<Engine::UiSystem>().SetRefusedClickHandler(
            [](const Engine::UiSystem::RefusedClick&) {});
    }
    m_progressStarts = world.GetService<Orvane::Save::ProgressSession>().Starts();
}

MonkeyMode::~MonkeyMode() = default;

void MonkeyMode::Feed(Engine::Input& in) {
    if (m_player) m_player->Feed(in);
}

bool MonkeyMode::AfterFrame() {
    Engine::World& world = m_run.World();
    auto& progress = world.GetService<Orvane::Save::ProgressSession>();
    if (progress.Keeps()) {
        // With a progress file, a resume or a reset (a new game scene) changes money, levels
        // and shirts at a stroke: the checks start again from the store as it is now (the
        // summary counts from there).
        const bool newScene = m_gameKnown && !m_gameSeen.Get();
        if (!m_gameSeen.Get()) {
            m_gameSeen = Orvane::GameManager::Instance;
            m_gameKnown = m_gameSeen.Get() != nullptr;
        }
        const int starts = progress.Starts();
        if (newScene || starts != m_progressStarts) {
            m_progressStarts = starts;
            m_checker = std::make_unique<Monkey::InvariantChecker>(world);
            m_checker->Ignore(m_run.GetOptions().monkeyIgnore);
        }
    }
    if (auto b = m_checker->Check()) {
        m_breach = std::move(b);
        return false;
    }
    return true;
}

int MonkeyMode::Finish() {
    if (m_breach) {
        std::optional<Monkey::Events> recorded;
        if (m_player) recorded = m_player->Recorded();
        m_player.reset();
        m_checker.reset();
        m_run.ReleaseWorld();
        ReportBreach(m_run.GetOptions(), m_run.Seed(), *m_breach, recorded ? &*recorded : nullptr);
        return 1;
    }
    std::cout << Summary(m_run.World(), *m_checker, m_player.get(), m_run.Seed(),
                         m_run.Script().Events().size())
              << std::endl;
    return 0;
}

}  // namespace App
