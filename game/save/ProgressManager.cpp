#include "game/save/ProgressManager.h"

#include <chrono>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "game/core/GameManager.h"
#include "game/save/ProgressState.h"
#include "game/save/SettingsManager.h"
#include "game/save/WelcomeBackPanel.h"
#include "game/ui/MoneyUI.h"
#include "game/upgrades/UpgradesManager.h"

namespace Orvane::Save {

namespace fs = std::filesystem;

ENGINE_REGISTER(ProgressManager) {
    t.Field("saveOnExit", &ProgressManager::saveOnExit);
    t.Field("autosaveInterval", &ProgressManager::autosaveInterval).Range(1, 3600);
    t.Field("welcomeBackPanel", &ProgressManager::welcomeBackPanel);
    t.Property("StartState", &ProgressManager::StartState);
    t.Property("Saves", &ProgressManager::Saves);
    t.Method("CollectOfflineEarnings", &ProgressManager::CollectOfflineEarnings);
    t.Method("ResetProgress", &ProgressManager::ResetProgress);
}

void ProgressManager::Configure(fs::path file, bool fresh) {
    s_file = std::move(file);
    s_fresh = fresh;
    s_saveAtStart = false;
    s_keepSettings = false;
}

void ProgressManager::SetClock(int64_t (*clock)()) {
    s_clock = clock;
}

int64_t ProgressManager::Now() {
    if (s_clock) return s_clock();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool ProgressManager::SaveOnQuit() {
    ProgressManager* m = Instance.Get();
    return m && m->Save();
}

void ProgressManager::Awake() {
    Instance = this;
}

void ProgressManager::OnDestroy() {
    if (Instance.Get() == this) Instance.Reset();
}

void ProgressManager::OnApplicationFocus(bool focused) {
    // Only a game that is running (resumed or begun fresh) is written.
    if (!focused && saveOnExit) Save();
}

bool ProgressManager::Save() {
    if (s_file.empty() || !m_resumed) return false;
    m_sinceSave = 0.0f;
    if (!SaveToFile()) return false;
    ++m_saves;
    return true;
}

bool ProgressManager::SerializeData() {
    ProgressData data = CaptureProgress(GetWorld(), &m_recorder);
    if (const SettingsManager* settings = SettingsManager::Instance.Get())
        data.settings = settings->Data();
    const double now = GetWorld().GetTime().elapsed;
    data.sales.savedAt = Now();
    data.sales.salesPerMinute = m_sales.SalesPerMinute(now);
    data.sales.averageSale = m_sales.AverageSale(now);
    if (data.sales.salesPerMinute == 0.0f && now < SalesMeter::WINDOW_SECONDS) {
        // Too soon after a resume to know better: the rate of the session before holds.
        data.sales.salesPerMinute = m_read.sales.salesPerMinute;
        data.sales.averageSale = m_read.sales.averageSale;
    }
    pugi::xml_document document;
    WriteProgress(data, document);
    return xmlSerializer->Serialize(fileStream, document);
}

bool ProgressManager::DeserializeData() {
    pugi::xml_document document;
    if (!xmlSerializer->Deserialize(fileStream, document, m_readError)) return false;
    return ReadProgress(document, m_read, m_readError);
}

void ProgressManager::GenerateNewData() {
    m_read = ProgressData{};
}

bool ProgressManager::ReadFile(ProgressData& data, std::string& error) {
    xmlSerializer = std::make_unique<XmlSerializer>(dataType());
    fileStream = std::fstream(s_file, std::ios::in | std::ios::binary);
    if (!fileStream.is_open()) {
        error = "cannot be opened";
        return false;
    }
    m_readError.clear();
    const bool ok = DeserializeData();
    fileStream.close();
    if (!ok) {
        error = m_readError;
        return false;
    }
    data = m_read;
    return true;
}

void ProgressManager::SetAside(const std::string& reason) {
    const std::time_t now = static_cast<std::time_t>(Now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    fs::path aside = s_file.string() + ".bad-" + stamp;
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec); ++n)
        aside = s_file.string() + ".bad-" + stamp + "-" + std::to_string(n);
    fs::rename(s_file, aside, ec);
    if (ec) {
        // Not moved: this game must not write over it either.
        Engine::Log::Error("progress: " + s_file.string() + " was not used (" + reason +
                           ") and could not be moved (" + ec.message() +
                           "); starting a new game that is not saved");
        s_file.clear();
        return;
    }
    Engine::Log::Error("progress: " + s_file.string() + " was not used (" + reason + "); kept as " +
                       aside.string() + "; starting a new game");
}

int32_t ProgressManager::LevelsSum() const {
    int32_t sum = 0;
    if (const auto* m = UpgradeSystem::UpgradesManager::Instance.Get())
        for (const auto& u : m->upgrades)
            if (u) sum += u->level;
    return sum;
}

void ProgressManager::Resume() {
    m_startState = "fresh";
    SettingsManager* settings = SettingsManager::Instance.Get();
    if (s_fresh) {
        if (s_keepSettings && settings) settings->Apply(s_keptSettings);
    } else if (fileExists()) {
        ProgressData data;
        std::string error;
        if (!ReadFile(data, error) || !CheckProgress(GetWorld(), data, error)) {
            m_read = ProgressData{};
            SetAside(error);
            m_startState = "set aside";
        } else {
            ApplyProgress(GetWorld(), data, &m_recorder);
            if (settings) settings->Apply(data.settings);
            m_startState = "resumed";
            m_pending = EstimateOfflineEarnings(data.sales, Now(), ShelvedShirts(GetWorld()),
                                                data.staffRates);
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
    m_resumed = true;
    ++s_starts;
    m_recorder.Observe(GetWorld());
    m_lastHanded = m_recorder.DesignsHanded();
    m_lastLevels = LevelsSum();
    if (const GameManager* game = GameManager::Instance.Get()) m_lastMoney = game->money;
    if (s_saveAtStart) {
        s_saveAtStart = false;
        Save();
    }
}

void ProgressManager::Update() {
    if (s_file.empty()) return;  // nothing kept: the game runs as if this were not here
    if (!m_started) {
        m_started = true;
        Resume();
        return;
    }
    m_recorder.Observe(GetWorld());
    if (const GameManager* game = GameManager::Instance.Get()) {
        if (game->money > m_lastMoney)
            m_sales.Record(GetWorld().GetTime().elapsed, game->money - m_lastMoney);
        m_lastMoney = game->money;
    }
    bool save = false;
    if (const int32_t levels = LevelsSum(); levels != m_lastLevels) {
        m_lastLevels = levels;
        save = true;  // a purchase
    }
    if (m_recorder.DesignsHanded() != m_lastHanded) {
        m_lastHanded = m_recorder.DesignsHanded();
        save = true;  // a printing visit ended
    }
    m_sinceSave += GetWorld().GetTime().deltaTime;
    if (m_sinceSave >= autosaveInterval) save = true;
    if (save) Save();
}

void ProgressManager::CollectOfflineEarnings() {
    if (m_pending.money <= 0) return;
    GameManager* game = GameManager::Instance.Get();
    if (!game) return;
    game->AddMoney(m_pending.money);
    m_lastMoney = game->money;  // not a sale of this session
    m_pending = OfflineEarnings{};
    if (UI::MoneyUI* label = UI::MoneyUI::Instance.Get()) {
        label->UpdateValue();
        label->DoScale();
    }
    if (auto* upgrades = UpgradeSystem::UpgradesManager::Instance.Get())
        upgrades->UpdateButtonsInteractibility();
    if (WelcomeBackPanel* panel = welcomeBackPanel.Get()) panel->Hide();
    Save();
}

void ProgressManager::ResetProgress() {
    s_fresh = true;
    s_saveAtStart = !s_file.empty();
    if (const SettingsManager* settings = SettingsManager::Instance.Get()) {
        s_keepSettings = true;
        s_keptSettings = settings->Data();
    }
    m_resumed = false;  // nothing of this game is written any more
    GetWorld().LoadScene(1);
}

}  // namespace Orvane::Save
