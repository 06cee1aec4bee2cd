/*
 * Decides which file the games of a world save to and how the next one starts. Configure takes the
 * file and its lock; RequestNewGame then marks the next game as new, and Started hands out the
 * save-at-once request a single time.
 */
#include "game/save/ProgressSession.h"

#include <chrono>

#include "engine/core/Log.h"

namespace Orvane::Save {

const char* StartKindName(StartKind kind) {
    switch (kind) {
        case StartKind::Fresh:
            return "fresh";
        case StartKind::Resumed:
            return "resumed";
        case StartKind::SetAside:
            return "set aside";
        case StartKind::NotYet:
            break;
    }
    return "";
}

void ProgressSession::Configure(std::filesystem::path file, bool fresh) {
    // A save still being written belongs to the old file, so it has to end before that file's lock
    // is given up.
    m_writer->Wait();
    m_lock.Release();
    m_file = std::move(file);
    m_fresh = fresh;
    m_saveAtStart = false;
    m_keepSettings = false;
    m_readOnly = false;
    m_lockProblem.clear();
    if (m_file.empty()) return;
    if (!m_lock.Acquire(m_file, m_lockProblem)) {
        m_readOnly = true;
        Engine::Log::Error("progress: " + m_lockProblem + "; this game is not saved");
        return;
    }
    // Temporary files of a game that was killed while saving: nobody else writes them now.
    const std::string prefix = m_file.filename().string() + ".saving-";
    std::error_code ec;
    // A bare file name has an empty parent path, which a directory iterator cannot open, so the
    // current folder is named explicitly.
    const auto folder =
        m_file.parent_path().empty() ? std::filesystem::path(".") : m_file.parent_path();
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->path().filename().string().rfind(prefix, 0) == 0 &&
            it->symlink_status(ec).type() == std::filesystem::file_type::regular)
            std::filesystem::remove(it->path(), ec);
}

void ProgressSession::StopKeeping() {
    m_file.clear();
    m_lock.Release();
}

void ProgressSession::RequestNewGame(const SettingsData& settings) {
    m_fresh = true;
    // A read-only game must not be told to save, since another game holds the file.
    m_saveAtStart = Keeps() && !m_readOnly;
    m_keepSettings = true;
    m_keptSettings = settings;
}

bool ProgressSession::Started() {
    ++m_starts;
    const bool save = m_saveAtStart;
    // Cleared here so that a later start does not save again.
    m_saveAtStart = false;
    return save;
}

int64_t ProgressSession::Now() const {
    if (m_clock) return m_clock();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace Orvane::Save
