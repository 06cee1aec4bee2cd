// A save-file fuzzer: it takes real progress files, changes them the ways a damaged disk, a
// careless editor or a hostile one would (bytes, numbers at and past their limits, elements and
// attributes doubled or dropped, the file cut short, lists made huge), and starts the game on
// each in a child process under a time and memory limit. The game must either resume from the
// file or refuse it, and a refused file must be moved aside byte for byte with one line saying
// why. Anything else (a crash, a hang, running out of memory, an exit code other than 0, a file
// refused but lost or changed, a set-aside without a reason) is a finding: the file is saved,
// reduced to the fewest lines and words that still fail the same way.
//
//   save_fuzz --binary build/default/app/printshop --out DIR [--seconds S] [--runs N] [--seed K]
//             [--frames F] [--run-seconds T] [--memory-mb M] SAVE...

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/CappedChild.h"

namespace fs = std::filesystem;
using TestSupport::CappedRun;
using TestSupport::RunCapped;

namespace {

struct Options {
    std::string binary;
    fs::path out = "save-fuzz-findings";
    double seconds = 60;
    long runs = -1;
    uint64_t seed = 1;
    int frames = 4;
    double runSeconds = 20;
    long memoryMb = 1024;
    int reduceTrials = 120;
    std::vector<fs::path> saves;
};

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

enum class Verdict { Resumed, SetAside, Failed };

struct Outcome {
    Verdict verdict = Verdict::Failed;
    std::string what;  // for a failure: its kind first (the part before ':' groups findings)
    std::string Kind() const { return what.substr(0, what.find(':')); }
};

// Starts the game on `save` in a fresh folder and judges what it did with the file.
Outcome Play(const Options& o, const std::string& save, const fs::path& work) {
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work);
    const fs::path file = work / "progress.xml", err = work / "stderr.txt";
    WriteText(file, save);
    const CappedRun run = RunCapped(o.binary,
                                    {"--headless", "--frames", std::to_string(o.frames), "--seed",
                                     "1", "--save", file.string()},
                                    err, {o.memoryMb, o.runSeconds});
    std::string errors = ReadText(err);
    if (errors.size() > 600) errors = errors.substr(0, 600) + "...";
    if (!run.started) return {Verdict::Failed, "fork: no child could be made"};
    if (run.timedOut)
        return {Verdict::Failed, "hang: no end within " + std::to_string(o.runSeconds) + " s"};
    if (run.signal)
        return {Verdict::Failed, std::string("signal: ") + strsignal(run.signal) + "; " + errors};
    if (run.exitCode != 0)
        return {Verdict::Failed, "exit: code " + std::to_string(run.exitCode) + "; " + errors};
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(work))
        if (e.path().filename().string().rfind("progress.xml.bad-", 0) == 0)
            aside.push_back(e.path());
    const size_t notUsed = errors.find("was not used (");
    if (notUsed == std::string::npos) {
        if (!aside.empty()) return {Verdict::Failed, "silent: set aside without a line saying why"};
        return {Verdict::Resumed, "resumed"};
    }
    if (aside.size() != 1)
        return {Verdict::Failed, "lost: refused, but " + std::to_string(aside.size()) +
                                     " files set aside; " + errors};
    if (ReadText(aside[0]) != save)
        return {Verdict::Failed, "changed: the set-aside file differs from the file refused"};
    if (errors.compare(notUsed + 14, 1, ")") == 0)
        return {Verdict::Failed, "silent: refused with an empty reason"};
    return {Verdict::SetAside, errors.substr(0, errors.find('\n'))};
}

// --- Mutations ----------------------------------------------------------------------------------

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// Positions of every number in the text (digits with an optional sign and fraction).
std::vector<std::pair<size_t, size_t>> Numbers(const std::string& t) {
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = 0; i < t.size();) {
        if (std::isdigit(static_cast<unsigned char>(t[i])) &&
            (i == 0 || !std::isalnum(static_cast<unsigned char>(t[i - 1])))) {
            size_t j = i;
            while (j < t.size() && (std::isdigit(static_cast<unsigned char>(t[j])) || t[j] == '.'))
                ++j;
            const size_t from = i > 0 && t[i - 1] == '-' ? i - 1 : i;
            out.emplace_back(from, j - from);
            i = j;
        } else {
            ++i;
        }
        if (out.size() > 200000) break;
    }
    return out;
}

// Attribute spans name="value".
std::vector<std::pair<size_t, size_t>> Attributes(const std::string& t) {
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t at = t.find("=\""); at != std::string::npos && out.size() < 5000;
         at = t.find("=\"", at + 2)) {
        size_t from = at;
        while (from > 0 && std::isalpha(static_cast<unsigned char>(t[from - 1]))) --from;
        const size_t end = t.find('"', at + 2);
        if (end == std::string::npos) break;
        out.emplace_back(from, end + 1 - from);
    }
    return out;
}

const char* EXTREMES[] = {"0",
                          "-1",
                          "1",
                          "2147483647",
                          "2147483648",
                          "-2147483648",
                          "4294967296",
                          "9223372036854775807",
                          "18446744073709551616",
                          "4611686018427387905",
                          "1e308",
                          "-1e308",
                          "1e-300",
                          "nan",
                          "inf",
                          "-0",
                          "99999",
                          "4096",
                          "4097",
                          "65536",
                          "0x10",
                          "1.5",
                          "",
                          " 7",
                          "7 ",
                          "+7",
                          "1e19",
                          "3.4028236e38"};

std::string Mutate(const std::string& original, std::mt19937_64& rng, std::string& how) {
    std::string t = original;
    auto pick = [&rng](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
    const int count = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < count; ++k) {
        switch (rng() % 11) {
            case 0: {  // a number at or past a limit
                auto nums = Numbers(t);
                if (nums.empty()) break;
                const auto [at, len] = nums[pick(nums.size())];
                const std::string to = EXTREMES[pick(std::size(EXTREMES))];
                t.replace(at, len, to);
                how += "number->" + to + "; ";
                break;
            }
            case 1: {  // bytes
                for (int b = 0; b < 1 + static_cast<int>(rng() % 4) && !t.empty(); ++b)
                    t[pick(t.size())] = static_cast<char>(rng() % 256);
                how += "bytes; ";
                break;
            }
            case 2: {  // cut short
                t.resize(pick(t.size()));
                how += "cut; ";
                break;
            }
            case 3: {  // a line doubled
                auto lines = Lines(t);
                if (lines.empty()) break;
                const size_t i = pick(lines.size());
                lines.insert(lines.begin() + static_cast<long>(i), lines[i]);
                t = Join(lines);
                how += "line doubled; ";
                break;
            }
            case 4: {  // a line dropped
                auto lines = Lines(t);
                if (lines.empty()) break;
                lines.erase(lines.begin() + static_cast<long>(pick(lines.size())));
                t = Join(lines);
                how += "line dropped; ";
                break;
            }
            case 5: {  // an attribute doubled with another value
                auto attrs = Attributes(t);
                if (attrs.empty()) break;
                const auto [at, len] = attrs[pick(attrs.size())];
                t.insert(at + len, " " + t.substr(at, len));
                how += "attribute doubled; ";
                break;
            }
            case 6: {  // an attribute dropped
                auto attrs = Attributes(t);
                if (attrs.empty()) break;
                const auto [at, len] = attrs[pick(attrs.size())];
                t.erase(at, len);
                how += "attribute dropped; ";
                break;
            }
            case 7: {  // a list or a run made huge
                auto attrs = Attributes(t);
                if (attrs.empty()) break;
                const auto [at, len] = attrs[pick(attrs.size())];
                const std::string value = t.substr(at, len);
                const size_t quote = value.find('"');
                std::string many;
                const int n = 1000 << static_cast<int>(rng() % 8);
                for (int i = 0; i < n; ++i) many += (i ? " " : "") + std::to_string(rng() % 3);
                t.replace(at + quote + 1, len - quote - 2, many);
                how += "list of " + std::to_string(n) + "; ";
                break;
            }
            case 8: {  // a pixel run count overflowing
                const size_t star = t.find('*', pick(t.size()));
                if (star == std::string::npos) break;
                size_t from = star;
                while (from > 0 && std::isdigit(static_cast<unsigned char>(t[from - 1]))) --from;
                const std::string to = EXTREMES[pick(std::size(EXTREMES))];
                t.replace(from, star - from, to);
                how += "run count->" + to + "; ";
                break;
            }
            case 9: {  // two lines swapped
                auto lines = Lines(t);
                if (lines.size() < 2) break;
                std::swap(lines[pick(lines.size())], lines[pick(lines.size())]);
                t = Join(lines);
                how += "lines swapped; ";
                break;
            }
            default: {  // a path changed
                const size_t at = t.find('/', pick(t.size()));
                if (at == std::string::npos) break;
                const char* to[] = {"/Printer9", "/", "/../Store", "/Shelf99", "//", "/Capacity"};
                t.insert(at, to[pick(std::size(to))]);
                how += "path; ";
                break;
            }
        }
    }
    return t;
}

// --- Reduction ----------------------------------------------------------------------------------

// Fewer lines, then fewer words on each line, while the run fails the same way.
std::string Reduce(const Options& o, std::string text, const std::string& kind,
                   const fs::path& work, int& trials) {
    auto stillFails = [&](const std::string& candidate) {
        if (trials >= o.reduceTrials) return false;
        ++trials;
        const Outcome r = Play(o, candidate, work);
        return r.verdict == Verdict::Failed && r.Kind() == kind;
    };
    auto lines = Lines(text);
    for (size_t chunk = std::max<size_t>(1, lines.size() / 2); chunk >= 1; chunk /= 2) {
        for (size_t at = 0; at < lines.size();) {
            auto fewer = lines;
            fewer.erase(fewer.begin() + static_cast<long>(at),
                        fewer.begin() + static_cast<long>(std::min(lines.size(), at + chunk)));
            if (!fewer.empty() && stillFails(Join(fewer)))
                lines = std::move(fewer);
            else
                at += chunk;
        }
        if (chunk == 1) break;
    }
    for (auto& line : lines) {
        std::vector<std::string> words;
        std::istringstream in(line);
        for (std::string w; in >> w;) words.push_back(w);
        if (words.size() < 8) continue;
        for (size_t chunk = words.size() / 2; chunk >= 4; chunk /= 2)
            for (size_t at = 1; at + chunk < words.size();) {
                auto fewer = words;
                fewer.erase(fewer.begin() + static_cast<long>(at),
                            fewer.begin() + static_cast<long>(at + chunk));
                std::string joined;
                for (const auto& w : fewer) joined += (joined.empty() ? "" : " ") + w;
                const std::string saved = line;
                line = joined;
                if (stillFails(Join(lines)))
                    words = std::move(fewer);
                else {
                    line = saved;
                    at += chunk;
                }
            }
    }
    return Join(lines);
}

bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--binary")
            o.binary = next();
        else if (a == "--out")
            o.out = next();
        else if (a == "--seconds")
            o.seconds = std::atof(next().c_str());
        else if (a == "--runs")
            o.runs = std::atol(next().c_str());
        else if (a == "--seed")
            o.seed = std::strtoull(next().c_str(), nullptr, 10);
        else if (a == "--frames")
            o.frames = std::atoi(next().c_str());
        else if (a == "--run-seconds")
            o.runSeconds = std::atof(next().c_str());
        else if (a == "--memory-mb")
            o.memoryMb = std::atol(next().c_str());
        else if (a == "--reduce-trials")
            o.reduceTrials = std::atoi(next().c_str());
        else if (!a.empty() && a[0] == '-')
            return false;
        else
            o.saves.push_back(a);
    }
    return !o.binary.empty() && !o.saves.empty() && o.seconds > 0 && o.frames > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, o)) {
        std::cerr << "usage: save_fuzz --binary PRINTSHOP --out DIR [--seconds S] [--runs N] "
                     "[--seed K] [--frames F] "
                     "[--run-seconds T] [--memory-mb M] [--reduce-trials N] SAVE...\n";
        return 2;
    }
    std::vector<std::string> originals;
    for (const auto& p : o.saves) originals.push_back(ReadText(p));
    const fs::path work = fs::temp_directory_path() / ("save-fuzz-" + std::to_string(getpid()));
    fs::create_directories(o.out);
    // The originals themselves must resume: otherwise every mutant is refused for nothing.
    for (size_t i = 0; i < originals.size(); ++i) {
        const Outcome r = Play(o, originals[i], work);
        if (r.verdict != Verdict::Resumed) {
            std::cerr << "save_fuzz: " << o.saves[i].string()
                      << " does not resume as it is: " << r.what << "\n";
            return 1;
        }
    }
    std::mt19937_64 rng(o.seed);
    const auto start = std::chrono::steady_clock::now();
    long runs = 0, resumed = 0, refused = 0, findings = 0;
    std::set<std::string> kinds;
    while ((o.runs < 0 || runs < o.runs) &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
               o.seconds) {
        const size_t which = static_cast<size_t>(rng() % originals.size());
        std::string how;
        const std::string mutant = Mutate(originals[which], rng, how);
        const Outcome r = Play(o, mutant, work);
        ++runs;
        if (r.verdict == Verdict::Resumed) ++resumed;
        if (r.verdict == Verdict::SetAside) ++refused;
        if (r.verdict != Verdict::Failed) continue;
        ++findings;
        const std::string kind = r.Kind();
        std::cout << "save_fuzz: finding (" << how << "): " << r.what.substr(0, 300) << std::endl;
        if (!kinds.insert(kind + "|" + how).second) continue;  // kept once per kind and mutation
        int trials = 0;
        const std::string reduced = Reduce(o, mutant, kind, work, trials);
        const std::string name = "finding-" + std::to_string(o.seed) + "-" + std::to_string(runs);
        WriteText(o.out / (name + ".xml"), mutant);
        WriteText(o.out / (name + ".reduced.xml"), reduced);
        WriteText(o.out / (name + ".txt"),
                  "mutations: " + how + "\noutcome: " + r.what + "\nreduced in " +
                      std::to_string(trials) + " runs (" + std::to_string(reduced.size()) +
                      " bytes)\nreplay: " + o.binary + " --headless --frames " +
                      std::to_string(o.frames) + " --save COPY_OF_THE_FILE\n");
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    std::cout
        << "save_fuzz: " << runs << " runs in "
        << static_cast<long>(
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count())
        << " s (seed " << o.seed << "): " << resumed << " resumed, " << refused << " set aside, "
        << findings << " findings" << (findings ? " (saved in " + o.out.string() + ")" : "")
        << std::endl;
    return findings ? 1 : 0;
}
