#pragma once
// What the progress of a world keeps across its scene loads, set by the program that runs it:
// the file, how the next game scene starts, how many games were started, the clock, the lock
// that keeps the file to one game at a time and the writer that puts saves on disk off the frame.
//
// A world without a configured file keeps nothing: its games start fresh and nothing is written.
// A second game on a file that another game holds reads it but never writes it (ReadOnly).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/data/Files.h"
#include "game/save/ProgressData.h"

namespace Orvane::Save {

// How a game scene began.
enum class StartKind {
    NotYet,    // its first frame has not run
    Fresh,     // a new game
    Resumed,   // from the file
    SetAside,  // the file was unusable, moved aside, and a new game began
};
// "", "fresh", "resumed", "set aside": for the dump and for messages.
const char* StartKindName(StartKind kind);

class ProgressSession : public Engine::Service {
public:
    explicit ProgressSession(Engine::World&) {}

    // The progress file (empty: nothing kept) and whether the first game ignores it (a new game;
    // the old file stays until the first save). Takes the file's lock.
    void Configure(std::filesystem::path file, bool fresh);
    const std::filesystem::path& File() const { return m_file; }
    bool Keeps() const { return !m_file.empty(); }
    // Another game holds the file: this one reads it and writes nothing.
    bool ReadOnly() const { return m_readOnly; }
    const std::string& LockProblem() const { return m_lockProblem; }
    // The file could not be moved out of the way: nothing is read or written from now on.
    void StopKeeping();

    // --- The next game scene's start ---
    // True when it begins a new game without reading the file.
    bool NextStartsFresh() const { return m_fresh; }
    // A reset: the next game is new, keeps `settings` and replaces the file at once.
    void RequestNewGame(const SettingsData& settings);
    // The settings a reset kept; null when none.
    const SettingsData* KeptSettings() const { return m_keepSettings ? &m_keptSettings : nullptr; }
    // Called by a game when it starts; true when it should save at once (after a reset).
    bool Started();
    // Starts of a kept game (a resume, a fresh start, a start after a reset): each one changes the
    // store at a stroke. Stays 0 while no file is kept.
    int Starts() const { return m_starts; }

    // Wall clock, seconds since 1970; replaceable for tests (null: the system clock).
    void SetClock(int64_t (*clock)()) { m_clock = clock; }
    int64_t Now() const;

    Engine::FileWriter& Writer() { return *m_writer; }

private:
    std::filesystem::path m_file;
    Engine::FileLock m_lock;
    bool m_readOnly = false;
    std::string m_lockProblem;
    bool m_fresh = false;
    bool m_saveAtStart = false;
    bool m_keepSettings = false;
    SettingsData m_keptSettings;
    int m_starts = 0;
    int64_t (*m_clock)() = nullptr;
    std::unique_ptr<Engine::FileWriter> m_writer = std::make_unique<Engine::FileWriter>();
};

}  // namespace Orvane::Save
