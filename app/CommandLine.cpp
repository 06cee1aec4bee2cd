/*
 * Turns the argument list into an Options value, or into an error text and an empty result. One
 * pass over the arguments fills a local Options, each branch checking its own value; the checks
 * after the loop then compare options with each other, so the order in which they were typed does
 * not matter there. The first fault ends the parse. Those later checks read an empty string as
 * "option not given", which holds because the value reader refuses empty values. The usage and
 * help texts are written by hand beside the parser, so a changed option has to be changed in them
 * too.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/core/Chars.h"

namespace App {

const char* UsageText() {
    return "usage: printshop [--headless] [--frames N | --seconds S] [--dt S] [--seed N] [--scene "
           "FILE]\n"
           "                 [--input-script FILE] [--dump FILE] [--watch LIST --trace FILE]\n"
           "                 [--screenshot FILE] [--record FILE [--record-every S]] "
           "[--record-audio FILE]\n"
           "                 [--size WxH] [--autoplay] [--monkey [--monkey-out FILE] "
           "[--shrink-trials N]\n"
           "                 [--monkey-ignore LIST]] [--save FILE] [--fresh] [--help]\n";
}

// The invariant names listed in this text are typed in, while --monkey-ignore is checked against
// the list the caller passes in. A renamed or added invariant therefore needs an edit here as
// well.
const char* HelpText() {
    return "Progress:\n"
           "  --save FILE           keep this run's progress in FILE: resume from it and save into "
           "it (on\n"
           "                        focus loss, quit, purchases, printing visits and every 30 s of "
           "play)\n"
           "  --fresh               start a new game; the old file stays until the new game's "
           "first save\n"
           "                        The windowed game keeps its progress in the user's data folder "
           "by default;\n"
           "                        headless, measured (--frames, --seconds), scripted, bot, "
           "monkey and\n"
           "                        --scene runs start fresh and save nothing unless --save names "
           "a file.\n"
           "\n"
           "The monkey:\n"
           "  --monkey              seeded random play (drags, taps, buttons, keys, stretches of "
           "the bot) that\n"
           "                        checks the game's invariants after every frame; the first "
           "breach is\n"
           "                        reported, exits 1 and is written as a shrunk input script that "
           "replays it\n"
           "  --monkey --input-script FILE\n"
           "                        replays FILE with the same checks and no random input (a "
           "breach exits 1)\n"
           "  --monkey-out FILE     where the breach's script goes (default "
           "monkey-breach-<seed>.json)\n"
           "  --shrink-trials N     most replays the shrinking may run (default 200; 0 writes the "
           "whole recording)\n"
           "  --monkey-ignore LIST  comma-separated invariants still followed but not reported (a "
           "known fault\n"
           "                        that awaits its fix); the invariants are:\n"
           "                        money-non-negative, money-by-sale-or-purchase, "
           "finite-transforms,\n"
           "                        character-outside-solids, character-on-walkable-floor, "
           "customer-feet-on-floor,\n"
           "                        customer-progress, one-world-camera, one-mode-hud, "
           "customers-within-limit,\n"
           "                        shirts-within-limits, objects-bounded, tweens-bounded, "
           "timers-bounded,\n"
           "                        pattern-pieces-within-patterns, printing-visit-completes\n"
           "\n"
           "Sound: --record-audio FILE writes the run's mix as a WAV (mono, 22.05 kHz, 16-bit), "
           "rendered from\n"
           "game time instead of played (headless or windowed); M mutes and unmutes.\n"
           "\n"
           "Input scripts (--input-script) hold timed events, each with one of: {\"t\": s, "
           "\"stick\": [h, v]},\n"
           "{\"t\": s, \"tap\": [x, y]}, {\"t\": s, \"click\": \"Path/To/Button\"}, {\"t\": s, "
           "\"key\": \"F\"},\n"
           "{\"t\": s, \"down\": [x, y]}, {\"t\": s, \"move\": [x, y]}, {\"t\": s, \"up\": [x, y]} "
           "(pixels of the\n"
           "window or canvas; down, move and up drag the pointer, as a finger on the floating "
           "stick).\n";
}

namespace {

// The longest run and the shortest step a command line may ask for: about 116 days of game time,
// and a ten-thousandth of a second.
constexpr double MAX_SECONDS = 1e7;
// With both limits at their extremes a run has 1e7 / 1e-4 = 1e11 frames, which fits an int64_t but
// not a 32-bit int. The error texts for --dt and --seconds spell these limits out again, so change
// them together.
constexpr double MIN_DT = 1e-4;

// Succeeds only when the whole text is used up: for an int, "12" passes, while "12abc" stops at
// the "a" and fails because ptr is not the end. Range limits are left to the callers.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = Engine::FromChars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

}  // namespace

// The arguments must come without the program name, since the loop starts at index 0. An option
// given twice keeps its last value, except --monkey-ignore, whose names add up. A successful parse
// leaves the error string untouched.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error,
                                        const std::vector<std::string_view>& invariants) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it as an option. With "--frames 10" at i = 0, i becomes 1 here and 2 at the loop's
        // own step. The reference named a stays bound to the option, so messages still name it
        // after i has moved. The next argument is taken whatever it looks like: "--dump --fresh"
        // dumps to a file named "--fresh".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            // Every option's value names something: an empty one is a mistake, never "none".
            if (out.empty()) {
                error = a + " needs a value, got an empty one";
                return false;
            }
            return true;
        };
        // Holds the raw text of values that need parsing; file names and other plain strings go
        // straight into their Options field.
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--monkey") {
            o.monkey = true;
        } else if (a == "--monkey-out") {
            if (!value(o.monkeyOut)) return std::nullopt;
        } else if (a == "--monkey-ignore") {
            if (!value(v)) return std::nullopt;
            // Splits at commas and checks each piece exactly as typed, so a space after a comma
            // makes the name unknown. "a,,b" fails on the empty middle piece, while a trailing
            // comma adds no piece.
            std::stringstream list(v);
            std::string name;
            while (std::getline(list, name, ',')) {
                if (std::find(invariants.begin(), invariants.end(), name) == invariants.end()) {
                    error = "--monkey-ignore: no invariant is called \"" + name + "\" (see --help)";
                    return std::nullopt;
                }
                o.monkeyIgnore.push_back(name);
            }
        } else if (a == "--shrink-trials") {
            int n = 0;
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, n) || n < 0) {
                error = "--shrink-trials needs a whole number of replays (0 or more), got \"" + v +
                        "\"";
                return std::nullopt;
            }
            o.shrinkTrials = n;
            // Records that the option was typed, which the number cannot show: "--shrink-trials
            // 200" equals the default, yet must still be refused without --monkey.
            o.shrinkTrialsGiven = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--frames") {
            int64_t n = 0;
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, n) || n < 0) {
                error = "--frames needs a whole number of frames, got \"" + v + "\"";
                return std::nullopt;
            }
            // An optional keeps "--frames 0" apart from no --frames at all; the checks after the
            // loop test presence, not the number.
            o.frames = n;
        } else if (a == "--seconds" || a == "--dt") {
            // One branch serves both options, and only the range and the target field differ. Zero
            // is allowed for --seconds but not for --dt, which the frame count is divided by.
            double s = 0;
            if (!value(v)) return std::nullopt;
            // Bounded so that a run's frame count (seconds / dt) is a number the loop can count to.
            const bool ok = ParseNumber(v, s) && std::isfinite(s) &&
                            (a == "--dt" ? s >= MIN_DT && s <= 1 : s >= 0 && s <= MAX_SECONDS);
            if (!ok) {
                error = a +
                        (a == "--dt" ? " needs a number of seconds from 0.0001 to 1"
                                     : " needs a number of seconds from 0 to 10000000") +
                        ", got \"" + v + "\"";
                return std::nullopt;
            }
            if (a == "--dt")
                o.dt = s;
            else
                o.seconds = s;
        } else if (a == "--seed") {
            uint64_t n = 0;
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, n)) {
                error = "--seed needs a whole number, got \"" + v + "\"";
                return std::nullopt;
            }
            o.seed = n;
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            // Splits at the first "x": in "540x960" it is at index 3, giving "540" and "960". A
            // second "x" would be left in the height text and fail there, as ParseNumber wants all
            // of it.
            size_t x = v.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) ||
                !ParseNumber(v.substr(x + 1), h) || w < 64 || h < 64 || w > 8192 || h > 8192) {
                error = "--size needs WIDTHxHEIGHT in pixels (64 to 8192), got \"" + v + "\"";
                return std::nullopt;
            }
            o.width = w;
            o.height = h;
            o.sizeGiven = true;
        } else if (a == "--scene") {
            if (!value(o.scene)) return std::nullopt;
        } else if (a == "--input-script") {
            if (!value(o.inputScript)) return std::nullopt;
        } else if (a == "--dump") {
            if (!value(o.dump)) return std::nullopt;
        } else if (a == "--watch") {
            if (!value(o.watch)) return std::nullopt;
        } else if (a == "--trace") {
            if (!value(o.trace)) return std::nullopt;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
        } else if (a == "--save") {
            if (!value(o.saveFile)) return std::nullopt;
            if (o.saveFile.empty()) {
                error = "--save needs a file name";
                return std::nullopt;
            }
        } else if (a == "--fresh") {
            o.fresh = true;
        } else if (a == "--record") {
            if (!value(o.record)) return std::nullopt;
        } else if (a == "--record-audio") {
            if (!value(o.recordAudio)) return std::nullopt;
        } else if (a == "--record-every") {
            double s = 0;
            if (!value(v)) return std::nullopt;
            // The finite test is needed beside the limits: a NaN is neither below 0.01 nor above
            // 60, so the two comparisons alone would let it through.
            if (!ParseNumber(v, s) || !std::isfinite(s) || s < 0.01 || s > 60) {
                error =
                    "--record-every needs a number of seconds from 0.01 to 60, got \"" + v + "\"";
                return std::nullopt;
            }
            o.recordEvery = s;
            o.recordEveryGiven = true;
        } else {
            // There are no positional arguments, so a bare file name ends up here too.
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    // True when exactly one of the two is given; both or neither pass.
    if (o.watch.empty() != o.trace.empty()) {
        error = "--watch and --trace go together";
        return std::nullopt;
    }
    if (o.recordEveryGiven && o.record.empty()) {
        error = "--record-every goes with --record";
        return std::nullopt;
    }
    if (o.monkey && o.autoplay) {
        error = "--monkey plays stretches of the bot itself; give --monkey or --autoplay, not both";
        return std::nullopt;
    }
    if (!o.monkey && (!o.monkeyOut.empty() || o.shrinkTrialsGiven || !o.monkeyIgnore.empty())) {
        error = "--monkey-out, --shrink-trials and --monkey-ignore go with --monkey";
        return std::nullopt;
    }
    // --monkey-ignore stays allowed for a replay, because the invariants are still checked there.
    if (o.monkey && !o.inputScript.empty() && (!o.monkeyOut.empty() || o.shrinkTrialsGiven)) {
        error =
            "a checked replay (--monkey --input-script) writes no script; drop --monkey-out and "
            "--shrink-trials";
        return std::nullopt;
    }
    if (o.frames && o.seconds) {
        error = "give --frames or --seconds, not both";
        return std::nullopt;
    }
    // HeadlessMode::Play reads the seconds without a test when there is no frame count, and relies
    // on this check. Help is exempt, so "--headless --help" still prints the help.
    if (o.headless && !o.frames && !o.seconds && !o.help) {
        error = "a headless run needs --frames N or --seconds S";
        return std::nullopt;
    }
    return o;
}

}  // namespace App
