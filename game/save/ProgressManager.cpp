/*
 * Turns the running store into XML text and back, and decides when each happens. Update drives it:
 * its first pass with a kept session only calls Resume, and later passes collect write results,
 * watch for purchases and finished printing visits, and call Save. Save builds the text in the
 * shared fileStream and hands it to the session's writer, whose outcome comes back through
 * TakeWriteResults. Save refuses until Resume has set m_resumed, so a half-built store is never
 * written. What was read stays in m_read, because early saves fall back on its sales rates.
 */
#include "game/save/ProgressManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/data/Files.h"
#include "engine/platform/UserData.h"
#include "game/core/GameManager.h"
#include "game/customers/CustomersGenerationManager.h"
#include "game/save/ProgressState.h"
#include "game/save/SaveNotice.h"
#include "game/save/SettingsManager.h"
#include "game/save/WelcomeBackPanel.h"
#include "game/store/printers/PrintersManager.h"
#include "game/ui/MoneyUI.h"
#include "game/upgrades/UpgradesManager.h"

namespace Orvane::Save {

namespace fs = std::filesystem;

ENGINE_REGISTER(ProgressManager) {
    t.Field("saveOnExit", &ProgressManager::saveOnExit);
    t.Field("autosaveInterval", &ProgressManager::autosaveInterval).Range(1, 3600);
    t.Field("welcomeBackPanel", &ProgressManager::welcomeBackPanel);
    t.Field("notice", &ProgressManager::notice);
    t.Property("StartState", &ProgressManager::StartState);
    t.Property("Saves", &ProgressManager::Saves);
    t.Property("SavesWritten", &ProgressManager::SavesWritten);
    t.Property("SaveFailing", &ProgressManager::SaveFailing);
    t.Property("CollectedEarnings", &ProgressManager::CollectedEarnings);
    t.Method("CollectOfflineEarnings", &ProgressManager::CollectOfflineEarnings);
    t.Method("ResetProgress", &ProgressManager::ResetProgress);
}

// Instance is shared by the whole process, so the world is compared before anything is saved. The
// wait runs even when Save hands nothing over, so earlier writes still finish. The result is true
// only when this save was handed over and no failure stands after the wait.
bool ProgressManager::SaveOnQuit(Engine::World& world) {
    ProgressManager* m = Instance.Get();
    if (!m || &m->GetWorld() != &world) return false;
    const bool handed = m->Save();
    m->WaitForWrites();
    return handed && !m->m_failing;
}

ProgressSession& ProgressManager::Session() const {
    return const_cast<Engine::World&>(GetWorld()).GetService<ProgressSession>();
}

fs::path ProgressManager::filePath() const {
    return Session().File();
}

void ProgressManager::Awake() {
    Instance = this;
}

void ProgressManager::OnDestroy() {
    // What was handed over is written before the scene goes (a reset's new game comes after).
    WaitForWrites();
    // Another manager's Awake may have taken Instance by now, and its reference must survive this
    // one's end.
    if (Instance.Get() == this) Instance.Reset();
}

void ProgressManager::OnApplicationFocus(bool focused) {
    // Only a game that is running (resumed or begun fresh) is written.
    if (!focused && saveOnExit) Save();
}

// True means handed over, not written. The timer restarts before the store is serialized, so a
// failure there is tried again after a full interval or at the next purchase, not in every frame.
bool ProgressManager::Save() {
    ProgressSession& session = Session();
    if (!session.Keeps() || session.ReadOnly() || !m_resumed) return false;
    m_sinceSave = 0.0f;
    if (!SerializeToStream()) return false;
    session.Writer().Submit(session.File(), fileStream.str());
    ++m_saves;
    // A write already done (a target without threads writes inside Submit) is told at once: a
    // save made as the page hides must reach the browser's storage before frames stop.
    TakeWriteResults();
    return true;
}

void ProgressManager::WaitForWrites() {
    Session().Writer().Wait();
    TakeWriteResults();
}

// Acts on changes of m_failing, not on each result: the outcomes ok, failed, failed, ok give one
// "cannot be saved" notice and one "Progress saved". Successful writes are counted either way.
void ProgressManager::TakeWriteResults() {
    Session().Writer().Poll([this](const Engine::FileWriter::Result& r) {
        if (r.ok) {
            ++m_written;
            Engine::UserDataWritten();
            if (m_failing) {
                m_failing = false;
                Engine::Log::Info("progress: saved again");
                Tell("Progress saved");
            }
            return;
        }
        if (!m_failing) {
            m_failing = true;
            // One line for the first failure of a run of them: the reason rarely changes.
            Engine::Log::Error("progress: cannot save: " + r.error);
            Tell("Progress cannot be saved right now");
        }
    });
}

void ProgressManager::Tell(const std::string& line) {
    if (SaveNotice* n = notice.Get()) n->Show(line);
}

bool ProgressManager::SerializeData() {
    ProgressData data = CaptureProgress(GetWorld(), &m_recorder);
    if (const SettingsManager* settings = SettingsManager::Instance.Get())
        data.settings = settings->Data();
    // Two clocks are in use: the sales meter runs on the world's elapsed time, the same one its
    // sales are recorded with, while savedAt needs the wall clock because the next session
    // measures the absence from it.
    const double now = GetWorld().GetTime().elapsed;
    data.sales.savedAt = Session().Now();
    data.sales.salesPerMinute = m_sales.SalesPerMinute(now);
    data.sales.averageSale = m_sales.AverageSale(now);
    // If the session before sold 4 a minute and this one is left within the window without a sale,
    // 4 is written again instead of 0. Past the window a 0 is believed. In a fresh game m_read
    // holds defaults, so the fallback is 0 too.
    if (data.sales.salesPerMinute == 0.0f && now < SalesMeter::WINDOW_SECONDS) {
        // Too soon after a resume to know better: the rate of the session before holds.
        data.sales.salesPerMinute = m_read.sales.salesPerMinute;
        data.sales.averageSale = m_read.sales.averageSale;
    }
    pugi::xml_document document;
    WriteProgress(data, document);
    return xmlSerializer->Serialize(fileStream, document);
}

// Works in two steps, text to XML and XML to m_read; whichever fails leaves its reason in
// m_readError for ReadFile to pass on.
bool ProgressManager::DeserializeData() {
    pugi::xml_document document;
    if (!xmlSerializer->Deserialize(fileStream, document, m_readError)) return false;
    return ReadProgress(document, m_read, m_readError);
}

void ProgressManager::GenerateNewData() {
    m_read = ProgressData{};
}

// Feeds the file's bytes through fileStream to DeserializeData. `data` is assigned only on
// success; on failure the caller gets just the reason.
bool ProgressManager::ReadFile(ProgressData& data, std::string& error) {
    xmlSerializer = std::make_unique<XmlSerializer>(dataType());
    std::string bytes;
    if (!Engine::ReadWholeFile(filePath(), MaxFileBytes(), bytes, error, Engine::Links::Refuse))
        return false;
    fileStream = std::stringstream(std::move(bytes));
    m_readError.clear();
    bool ok = false;
    try {
        ok = DeserializeData();
    } catch (const std::exception& e) {
        // Whatever a file makes the reader run out of, the file is at fault, not the game.
        m_readError = std::string("the file could not be read (") + e.what() + ")";
    }
    // SerializeData writes to this same stream, so the text just read must not stay in it.
    fileStream = std::stringstream();
    if (!ok) {
        error = m_readError;
        return false;
    }
    data = m_read;
    return true;
}

// Renames the unusable file so that the next save can't write over it. Whether the game may still
// be saved afterwards depends on that rename working.
void ProgressManager::SetAside(const std::string& reason) {
    ProgressSession& session = Session();
    const fs::path file = session.File();
    if (session.ReadOnly()) {
        // The file belongs to the game that holds it.
        Engine::Log::Error("progress: " + file.string() + " was not used (" + reason +
                           "); another game holds it, so it stays where it is");
        return;
    }
    const std::time_t now = static_cast<std::time_t>(session.Now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    // The stamp is in UTC, down to the second: a session time of 0 gives ".bad-19700101-000000".
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    fs::path aside = file.string() + ".bad-" + stamp;
    std::error_code ec;
    // A rename would replace an existing file, so a free name is sought first: a second file in
    // the same second gets "-2", the next "-3". symlink_status doesn't follow links, so a dangling
    // link also counts as taken. The rename sets `ec` anew, so the test after it sees only the
    // move's outcome.
    for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n)
        aside = file.string() + ".bad-" + stamp + "-" + std::to_string(n);
    fs::rename(file, aside, ec);
    if (ec) {
        // Not moved: this game must not write over it either.
        Engine::Log::Error("progress: " + file.string() + " was not used (" + reason +
                           ") and could not be moved (" + ec.message() +
                           "); starting a new game that is not saved");
        session.StopKeeping();
        Tell("Progress cannot be saved: the old file is in the way");
        return;
    }
    Engine::Log::Error("progress: " + file.string() + " was not used (" + reason + "); kept as " +
                       aside.string() + "; starting a new game");
}

// Serves only to notice change: Update compares the sum with the last one to spot a purchase.
// Empty entries are skipped, and without an upgrades manager the sum stays 0.
int32_t ProgressManager::LevelsSum() const {
    int32_t sum = 0;
    if (const auto* m = UpgradeSystem::UpgradesManager::Instance.Get())
        for (const auto& u : m->upgrades)
            if (u) sum += u->level;
    return sum;
}

namespace {

// The most the shop can have sold while closed, whatever the file says: no faster than its
// customers come, at no more than one sale's best price.
StaffRatesData WithinTheShop(StaffRatesData r) {
    // With a cooldown of 5 seconds at most 60 / 5 = 12 buyers come per minute, so a file's 100
    // becomes 12 and its 8 stays. A cooldown of 0 can't be divided by and sets no limit.
    if (const auto* customers = CustomerSystem::CustomersGenerationManager::Instance.Get())
        if (customers->generationCooldown > 0.0f)
            r.buyersPerMinute = std::min(r.buyersPerMinute, 60.0f / customers->generationCooldown);
    return r;
}

SalesData WithinTheShop(SalesData s) {
    if (const auto* customers = CustomerSystem::CustomersGenerationManager::Instance.Get())
        if (customers->generationCooldown > 0.0f)
            s.salesPerMinute = std::min(s.salesPerMinute, 60.0f / customers->generationCooldown);
    if (const GameManager* game = GameManager::Instance.Get()) {
        // The best draw on the most valuable design the store prints.
        float value = 1.0f;
        if (const auto* printers = StoreSystem::Printers::PrintersManager::Instance.Get())
            for (const auto& p : printers->printerControllers)
                if (p) value = std::max(value, p->SaleValue());
        // The range's upper end is exclusive, hence the - 1: a range of 5 to 10 and a value of 2
        // give 9 * 2 = 18. The max covers an empty range: 5 to 5 still gives 5, not 4.
        const float best =
            static_cast<float>(std::max(game->moneyGainRange.x, game->moneyGainRange.y - 1)) *
            value;
        // std::clamp needs its upper bound no lower than its lower one, so a negative `best` is
        // raised to 0 first.
        s.averageSale = std::clamp(s.averageSale, 0.0f, std::max(0.0f, best));
    }
    return s;
}

}  // namespace

// Picks one of four starts: an unusable path, a requested new game, an existing file, or no file
// at all. The steps after the branches run for all of them.
void ProgressManager::Resume() {
    m_start = StartKind::Fresh;
    ProgressSession& session = Session();
    SettingsManager* settings = SettingsManager::Instance.Get();
    struct stat st {};
    // lstat looks at the link itself, where stat would report the file behind it. If the call
    // fails, the file counts as absent.
    const bool present = ::lstat(session.File().c_str(), &st) == 0;
    if (present && !S_ISREG(st.st_mode)) {
        // A link, a directory or a device where the file should be: neither read nor replaced.
        Engine::Log::Error("progress: " + session.File().string() + " is not a regular file (" +
                           (S_ISLNK(st.st_mode)   ? "a link"
                            : S_ISDIR(st.st_mode) ? "a directory"
                                                  : "a special file") +
                           "); starting a new game that is not saved");
        session.StopKeeping();
        Tell("Progress cannot be saved: the save path is not a file");
    } else if (session.NextStartsFresh()) {
        // A requested new game leaves the old file unread and takes over only the settings that
        // ResetProgress gave the session.
        if (const SettingsData* kept = session.KeptSettings(); kept && settings)
            settings->Apply(*kept);
    } else if (present) {
        ProgressData data;
        std::string error;
        // The scene is changed only after both checks pass, so a refused file leaves the start-up
        // store as it was.
        if (!ReadFile(data, error) || !CheckProgress(GetWorld(), data, error)) {
            // ReadFile may have succeeded and only CheckProgress refused; without this, the new
            // game's first saves would fall back on the refused file's sales rates.
            m_read = ProgressData{};
            SetAside(error);
            m_start = StartKind::SetAside;
        } else {
            ApplyProgress(GetWorld(), data, &m_recorder);
            if (settings) settings->Apply(data.settings);
            m_start = StartKind::Resumed;
            // The shirts are counted after ApplyProgress, so the estimate sees the resumed shelves
            // and not the scene's own. Both rates are limited first; `data` itself keeps the
            // file's values.
            m_pending =
                EstimateOfflineEarnings(WithinTheShop(data.sales), session.Now(),
                                        ShelvedShirts(GetWorld()), WithinTheShop(data.staffRates));
            // The shelves are settled at once, but the money waits in m_pending until
            // CollectOfflineEarnings.
            if (m_pending.money > 0) {
                // The shirts sold while away leave the shelves; what the stockers brought
                // meanwhile fills them up again.
                SettleShelves(GetWorld(), m_pending.sales, m_pending.shelvedByStockers,
                              data.staffRates.shelfRoom);
                if (WelcomeBackPanel* panel = welcomeBackPanel.Get()) panel->Show(m_pending);
            } else {
                m_pending = OfflineEarnings{};
            }
        }
    }
    if (session.ReadOnly()) Tell("Open in another game: progress here is not saved");
    m_resumed = true;
    // Asked only now, since the branches above may have called StopKeeping.
    const bool saveNow = session.Keeps() && session.Started();
    // Takes the baselines from the store as it now stands, so Update doesn't mistake restored
    // levels and designs for a purchase or a finished visit.
    m_recorder.Observe(GetWorld());
    m_lastHanded = m_recorder.DesignsHanded();
    m_lastLevels = LevelsSum();
    if (GameManager* game = GameManager::Instance.Get(); game && m_saleListener < 0) {
        // Each sale as it is made (rewards and the collected takings are money, not sales).
        Engine::Ref<ProgressManager> self(this);
        // The listener tests both references at each sale, as either object may be gone by then.
        Engine::Ref<GameManager> gm(game);
        m_saleListener = game->onItemSold.AddListener([self, gm] {
            if (self && gm)
                self->m_sales.Record(self->GetWorld().GetTime().elapsed, gm->LastSale());
        });
    }
    if (saveNow) Save();
}

void ProgressManager::Update() {
    ProgressSession* session = GetWorld().FindService<ProgressSession>();
    if (!session || !session->Keeps())
        return;  // nothing kept: the game runs as if this were not here
    // Set before Resume runs, so the file is read once per manager whatever the outcome.
    if (!m_started) {
        m_started = true;
        Resume();
        return;
    }
    TakeWriteResults();
    m_recorder.Observe(GetWorld());
    bool save = false;
    if (const int32_t levels = LevelsSum(); levels != m_lastLevels) {
        m_lastLevels = levels;
        save = true;  // a purchase
    }
    if (m_recorder.DesignsHanded() != m_lastHanded) {
        m_lastHanded = m_recorder.DesignsHanded();
        save = true;  // a printing visit ended
    }
    // Every save that gets past Save's first check restarts this count: with an interval of 30, a
    // purchase at 20 seconds moves the next automatic save to 50. Several causes in one frame
    // still make one save.
    m_sinceSave += GetWorld().GetTime().deltaTime;
    if (m_sinceSave >= autosaveInterval) save = true;
    if (save) Save();
}

// A second press finds m_pending empty and does nothing. Without a GameManager the earnings stay
// pending.
void ProgressManager::CollectOfflineEarnings() {
    if (m_pending.money <= 0) return;
    GameManager* game = GameManager::Instance.Get();
    if (!game) return;
    const int32_t before = game->money;
    game->AddMoney(m_pending.money);
    // Counts what the money really rose by: if 500 were pending and only 300 were added, 300 is
    // counted.
    m_collected += game->money - before;
    m_pending = OfflineEarnings{};
    if (UI::MoneyUI* label = UI::MoneyUI::Instance.Get()) {
        label->UpdateValue();
        label->DoScale();
    }
    // More money may bring upgrades within reach, so their buttons are refreshed.
    if (auto* upgrades = UpgradeSystem::UpgradesManager::Instance.Get())
        upgrades->UpdateButtonsInteractibility();
    if (WelcomeBackPanel* panel = welcomeBackPanel.Get()) panel->Hide();
    Save();
}

// The settings go to the session because this manager goes with its scene. m_resumed must be
// cleared before the load, or a loss of focus in between could save the old game again.
void ProgressManager::ResetProgress() {
    SettingsData settings;
    if (const SettingsManager* s = SettingsManager::Instance.Get()) settings = s->Data();
    Session().RequestNewGame(settings);
    m_resumed = false;  // nothing of this game is written any more
    GetWorld().LoadScene(1);
}

}  // namespace Orvane::Save
