#pragma once
// What the tests of a kept game share: a folder of their own for the progress file, the shipped
// game keeping its progress there, the log's lines while a case runs, and small file edits.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ShippedGame.h"
#include "engine/core/Log.h"
#include "game/save/ProgressManager.h"
#include "game/save/ProgressSession.h"
#include "game/save/SaveNotice.h"

namespace ContentTest {

// A folder of its own per case (the test worlds clear theirs when made), removed at the end.
struct SaveFolder {
    std::filesystem::path path;
    SaveFolder() {
        static int s_count = 0;
        path =
            std::filesystem::temp_directory_path() /
            ("printshop-progress-" + std::to_string(::getpid()) + "-" + std::to_string(++s_count));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~SaveFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;
    std::filesystem::path File() const { return path / "progress.xml"; }
    // The files a refused progress file was moved to.
    std::vector<std::filesystem::path> SetAside() const {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(path))
            if (e.path().filename().string().rfind("progress.xml.bad-", 0) == 0)
                out.push_back(e.path());
        return out;
    }
};

// Collects the log's lines while it lives.
struct LogLines {
    std::vector<std::string> lines;
    Engine::Log::Sink previous;
    LogLines() {
        previous = Engine::Log::SetSink(
            [this](Engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    ~LogLines() { Engine::Log::SetSink(previous); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    std::string Joined() const {
        std::string all;
        for (const auto& l : lines) all += l + "\n";
        return all;
    }
};

// The shipped game keeping its progress in `file`, as the program configures it; `clock` stands
// in for the wall clock of the saves when given.
class KeptGame : public ShippedGame {
public:
    explicit KeptGame(const std::filesystem::path& file, uint64_t seed = 1,
                      int64_t (*clock)() = nullptr)
        : ShippedGame(seed) {
        auto& session = world.GetService<Orvane::Save::ProgressSession>();
        session.SetClock(clock);
        session.Configure(file, false);
    }
    Orvane::Save::ProgressManager& Progress() { return *Orvane::Save::ProgressManager::Instance; }
    std::string Notice() {
        auto* n = Find("Canvas/SaveNotice")->GetComponent<Orvane::Save::SaveNotice>();
        return n ? n->Shown() : "(no notice)";
    }
};

// Saves the running game and waits until it is on disk.
inline bool SavedToDisk() {
    Orvane::Save::ProgressManager* progress = Orvane::Save::ProgressManager::Instance.Get();
    if (!progress || !progress->Save()) return false;
    progress->WaitForWrites();
    return !progress->SaveFailing();
}

// `text` with the first `from` made `to`; a note the case can detect when `from` is not there.
inline std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) return "(test set-up: \"" + from + "\" not in the file)";
    return text.replace(at, from.size(), to);
}

}  // namespace ContentTest
