#pragma once
// The monkey's runs: checked replays of an event list (in-process, headless, from a seed), the
// shrinking of a breaching recording to few events, and the messages and files of a breach.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/InputScript.h"
#include "app/monkey/Invariants.h"
#include "app/monkey/MonkeyPlayer.h"

namespace Engine {
class World;
}

namespace App::Monkey {

using Events = std::vector<InputScript::Event>;

// A fingerprint of a world's state: the frame, the money, the player's position to the bit and
// the counts of objects, tweens and timers. Two runs that play alike give the same text.
std::string WorldDigest(const Engine::World& world);

struct CheckedRun {
    std::optional<Breach> breach;  // the first one; none when the run held to the end
    int64_t frames = 0;            // frames played
    bool loaded = true;            // false: the scene did not load (the errors were reported)
    std::string digest;            // of the world as the run left it
};

// Plays `events` as an input script, headless from `seed` with the options' scene, size and time
// step, checking the invariants after every frame; stops at the first breach or after maxFrames.
// With `quiet` the game's log lines are dropped; without `checks` it only plays (to show that
// checking changes nothing).
CheckedRun ReplayChecked(const Options& o, uint64_t seed, const Events& events, int64_t maxFrames,
                         bool quiet = true, bool checks = true);

struct MonkeyOutcome {
    std::optional<Breach> breach;
    Events recorded;  // everything the monkey and the bot fed
    MonkeyPlayer::Stats stats;
    int64_t frames = 0;
    std::string digest;  // of the world as the run left it
};

// A headless monkey run in-process, as --monkey --headless plays it (without the shrinking):
// at most `frames` frames, stopping at the first breach.
MonkeyOutcome PlayMonkey(const Options& o, uint64_t seed, int64_t frames);

struct Shrunk {
    Events events;            // the shortest list found that breaches the same invariant
    Breach breach;            // the breach that list gives
    bool reproduced = false;  // the whole recording breached again on replay
    int trials = 0;
    bool exhausted = false;  // the trial budget ran out before the list was minimal
};

// Shrinks a recording that breached `breach` by delta debugging: each trial is a checked replay
// from the same seed, and a list counts as failing when the same invariant breaches within
// `slackSeconds` of game time after the original breach. Deterministic for its inputs.
Shrunk ShrinkBreach(const Options& o, uint64_t seed, const Events& recorded, const Breach& breach,
                    int maxTrials, double slackSeconds = 20.0);

// "invariant \"...\" breached at frame F (t=... s, seed N): ..."
std::string Describe(const Breach& b, uint64_t seed);
// The command that replays a script with the checks, as this run was set up.
std::string ReplayCommand(const Options& o, uint64_t seed, const std::string& script,
                          double seconds);
// Writes a script file; false with `error` set when it cannot be written.
bool WriteScript(const std::string& path, const Events& events, std::string& error);

}  // namespace App::Monkey
