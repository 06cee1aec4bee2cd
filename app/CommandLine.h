#pragma once
// The printshop command line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace App {

struct Options {
    bool headless = false;
    std::optional<int64_t> frames;
    std::optional<double> seconds;
    double dt = 1.0 / 60.0;
    std::optional<uint64_t> seed;
    std::string scene;
    std::string inputScript;
    std::string dump;
    std::string watch;
    std::string trace;
    std::string screenshot;
    std::string record;        // animated PNG of a windowed run
    double recordEvery = 0.5;  // seconds of game time between recorded frames
    bool recordEveryGiven = false;
    std::string recordAudio;  // WAV of the run's sound mix
    int width = 540;
    int height = 960;
    bool sizeGiven = false;
    bool autoplay = false;
    bool monkey =
        false;  // random play with invariant checks (with --input-script: a checked replay)
    std::string monkeyOut;   // where a breach's script goes (default monkey-breach-<seed>.json)
    int shrinkTrials = 200;  // most replays the shrinking of a breach may run; 0: no shrinking
    bool shrinkTrialsGiven = false;
    std::vector<std::string> monkeyIgnore;  // invariants followed but not reported
    std::string saveFile;                   // --save: the progress file of this run
    bool fresh = false;  // --fresh: a new game (the file is written over at the first save)
    bool help = false;
};

// Parses argv; on a wrong option returns nothing and sets `error`. `invariants` are the names the
// monkey checks, which --monkey-ignore may name.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error,
                                        const std::vector<std::string_view>& invariants);
const char* UsageText();
// What --help prints after the usage: the options that need more than the usage says.
const char* HelpText();

}  // namespace App
