#pragma once
// Keeps the player's progress in an XML file and resumes from it: the store's money, upgrades,
// designs, shirts, the player's place, the guide and the settings.
//
// The program chooses the file before the scene loads (Configure); without one nothing is read
// or written. The file is written when the application loses focus, on quit (SaveOnQuit), after
// every purchase and every finished printing visit, and every `autosaveInterval` seconds of play.
// It is read once, in the first frame, after every component has started, so a resumed store is
// built on top of the scene's own start-up exactly as the player built it.
//
// A file that cannot be used (damaged, cut short, of another kind or a newer version, or with
// values that do not fit this store) is moved aside as "<name>.bad-<time>", reported in one line,
// and the game starts fresh; the next save writes a new file.

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "game/core/XMLManagerBase.h"
#include "game/save/DesignRecorder.h"
#include "game/save/OfflineEarnings.h"
#include "game/save/ProgressData.h"

namespace Orvane::Save {

class WelcomeBackPanel;

class ProgressManager : public XMLManagerBase {
    ENGINE_TYPE(ProgressManager)
public:
    static inline Engine::Ref<ProgressManager> Instance;

    // Seconds of play between two automatic saves.
    float autosaveInterval = 30.0f;
    // Shown after an absence that earned money; optional.
    Engine::Ref<WelcomeBackPanel> welcomeBackPanel;

    // The progress file of this process's runs; empty: no saving and a fresh start. With `fresh`
    // the file is not read (a new game; the old file stays until the first save).
    static void Configure(std::filesystem::path file, bool fresh);
    static const std::filesystem::path& ConfiguredFile() { return s_file; }
    // Wall clock, seconds since 1970; replaceable for tests (null: the system clock).
    static void SetClock(int64_t (*clock)());
    static int64_t Now();
    // Saves the running game, if one is kept; for the program's quit.
    static bool SaveOnQuit();
    // Counts the starts of a kept game (a resume, a fresh start, a start after a reset): each one
    // changes the store at a stroke. Stays 0 while no file is kept.
    static int Starts() { return s_starts; }

    // Saves now; false when no file is kept or writing failed.
    bool Save();
    // Hands the money earned while away to the player (the welcome-back panel's button).
    void CollectOfflineEarnings();
    // Starts a new game: the scene is loaded again without reading the file, and the new game's
    // first frame writes over it. The settings stay.
    void ResetProgress();

    bool Resumed() const { return m_resumed; }
    // How the game began: "fresh", "resumed", "set aside" (the file was unusable) or "" before.
    const std::string& StartState() const { return m_startState; }
    const OfflineEarnings& PendingEarnings() const { return m_pending; }
    int Saves() const { return m_saves; }

    std::filesystem::path filePath() const override { return s_file; }
    std::string dataType() const override { return PROGRESS_TYPE; }
    bool SerializeData() override;
    bool DeserializeData() override;
    void GenerateNewData() override;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focused) override;

private:
    void Resume();
    // Reads and checks the file; false with the reason.
    bool ReadFile(ProgressData& data, std::string& error);
    void SetAside(const std::string& reason);
    int32_t LevelsSum() const;

    static inline std::filesystem::path s_file;
    static inline bool s_fresh = false;
    static inline bool s_saveAtStart =
        false;  // after a reset: the new game replaces the file at once
    static inline bool s_keepSettings = false;
    static inline SettingsData s_keptSettings;
    static inline int64_t (*s_clock)() = nullptr;
    static inline int s_starts = 0;

    ProgressData m_read;  // what DeserializeData read
    std::string m_readError;
    DesignRecorder m_recorder;
    SalesMeter m_sales;
    OfflineEarnings m_pending;
    std::string m_startState;
    bool m_resumed = false;
    bool m_started = false;
    int32_t m_lastMoney = 0;
    int32_t m_lastLevels = 0;
    int m_lastHanded = 0;
    float m_sinceSave = 0.0f;
    int m_saves = 0;
};

}  // namespace Orvane::Save
