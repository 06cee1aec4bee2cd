#pragma once
// Keeps the player's progress in an XML file and resumes from it: the store's money, upgrades,
// designs, shirts, the player's place, the guide and the settings.
//
// The program chooses the file before the scene loads (ProgressSession, a service of the world);
// without one nothing is read or written. A save is made when the application loses focus, on
// quit (SaveOnQuit), after every purchase and every finished printing visit, and every
// `autosaveInterval` seconds of play: the store is put into words in the frame and written to
// disk by the session's writer, off the frame. The file is read once, in the first frame, after
// every component has started, so a resumed store is built on top of the scene's own start-up
// exactly as the player built it.
//
// A file that cannot be used (too large, damaged, cut short, of another kind or a newer version,
// or with values that do not fit this store) is moved aside as "<name>.bad-<time>", reported in
// one line, and the game starts fresh; the next save writes a new file. When saving fails the
// player is told on the screen (the notice), and told again once it works.

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "game/core/XMLManagerBase.h"
#include "game/save/DesignRecorder.h"
#include "game/save/OfflineEarnings.h"
#include "game/save/ProgressData.h"
#include "game/save/ProgressSession.h"

namespace Orvane::Save {

class WelcomeBackPanel;
class SaveNotice;

class ProgressManager : public XMLManagerBase {
    ENGINE_TYPE(ProgressManager)
public:
    static inline Engine::Ref<ProgressManager> Instance;

    // Seconds of play between two automatic saves.
    float autosaveInterval = 30.0f;
    // Shown after an absence that earned money; optional.
    Engine::Ref<WelcomeBackPanel> welcomeBackPanel;
    // Tells the player when progress cannot be saved, and when it can again; optional.
    Engine::Ref<SaveNotice> notice;

    // Saves the running game of `world`, if one is kept, and waits until it is on disk; for the
    // program's quit.
    static bool SaveOnQuit(Engine::World& world);

    // Puts the running game into words and hands it to the writer; false when nothing is kept
    // (no file, another game holds it, or the game has not started). Whether the write worked
    // is known a little later (SavesWritten, SaveFailing).
    bool Save();
    // Waits for the writes handed over so far and takes in their results.
    void WaitForWrites();
    // Hands the money earned while away to the player (the welcome-back panel's button).
    void CollectOfflineEarnings();
    // Starts a new game: the scene is loaded again without reading the file, and the new game's
    // first frame writes over it. The settings stay.
    void ResetProgress();

    bool Resumed() const { return m_resumed; }
    // How this game began: fresh, resumed or with the file set aside (NotYet before).
    StartKind HowStarted() const { return m_start; }
    // The start as a word for the dump: "fresh", "resumed", "set aside" or "" before.
    std::string StartState() const { return StartKindName(m_start); }
    const OfflineEarnings& PendingEarnings() const { return m_pending; }
    // All the takings of absences collected into the money in this game.
    int64_t CollectedEarnings() const { return m_collected; }
    // Saves handed to the writer, and of them those that reached the disk.
    int Saves() const { return m_saves; }
    int SavesWritten() const { return m_written; }
    // The latest write failed (the previous file is still there).
    bool SaveFailing() const { return m_failing; }

    std::filesystem::path filePath() const override;
    std::string dataType() const override { return PROGRESS_TYPE; }
    bool SerializeData() override;
    bool DeserializeData() override;
    void GenerateNewData() override;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focused) override;

private:
    ProgressSession& Session() const;
    void Resume();
    // Reads and checks the file; false with the reason.
    bool ReadFile(ProgressData& data, std::string& error);
    void SetAside(const std::string& reason);
    int32_t LevelsSum() const;
    void TakeWriteResults();
    void Tell(const std::string& line);

    ProgressData m_read;  // what DeserializeData read
    std::string m_readError;
    DesignRecorder m_recorder;
    SalesMeter m_sales;
    OfflineEarnings m_pending;
    StartKind m_start = StartKind::NotYet;
    bool m_resumed = false;
    bool m_started = false;
    bool m_failing = false;
    int m_saleListener = -1;
    int32_t m_lastLevels = 0;
    int m_lastHanded = 0;
    float m_sinceSave = 0.0f;
    int m_saves = 0;
    int m_written = 0;
    int64_t m_collected = 0;
};

}  // namespace Orvane::Save
