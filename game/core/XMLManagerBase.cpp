#include "game/core/XMLManagerBase.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/UserData.h"

namespace Orvane {

namespace fs = std::filesystem;

bool XmlSerializer::Serialize(std::ostream& out, const pugi::xml_document& document) const {
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    out.flush();
    return static_cast<bool>(out);
}

bool XmlSerializer::Deserialize(std::istream& in, pugi::xml_document& document, std::string& error) const {
    pugi::xml_parse_result result = document.load(in);
    if (!result) {
        error = std::string("invalid XML: ") + result.description() + " at byte " + std::to_string(result.offset);
        return false;
    }
    if (m_dataType != document.document_element().name()) {
        error = "expected a <" + m_dataType + "> document, found <" + document.document_element().name() + ">";
        return false;
    }
    return true;
}

bool XMLManagerBase::fileExists() const {
    std::error_code ec;
    return fs::is_regular_file(filePath(), ec);
}

namespace {

bool SyncPath(const fs::path& path, int flags) {
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool XMLManagerBase::SaveToFile() {
    const fs::path target = filePath();
    const fs::path temp = target.string() + ".saving";
    xmlSerializer = std::make_unique<XmlSerializer>(dataType());
    fileStream = std::fstream(temp, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!fileStream.is_open()) {
        Engine::Log::Error("cannot save " + target.string() + ": cannot create " + temp.string());
        return false;
    }
    bool ok = SerializeData();
    fileStream.flush();
    ok = ok && static_cast<bool>(fileStream);
    fileStream.close();
    // The bytes reach the disk before the rename makes them the file.
    ok = ok && SyncPath(temp, O_RDONLY);
    std::error_code ec;
    if (ok) fs::rename(temp, target, ec);
    if (!ok || ec) {
        fs::remove(temp, ec);
        Engine::Log::Error("saving " + target.string() + " failed; the previous file is unchanged");
        return false;
    }
    SyncPath(target.parent_path().empty() ? fs::path(".") : target.parent_path(), O_RDONLY | O_DIRECTORY);
    Engine::UserDataWritten();
    return true;
}

bool XMLManagerBase::LoadFromFile() {
    if (!fileExists()) {
        GenerateNewData();
        return true;
    }
    xmlSerializer = std::make_unique<XmlSerializer>(dataType());
    fileStream = std::fstream(filePath(), std::ios::in | std::ios::binary);
    if (!fileStream.is_open()) {
        Engine::Log::Error("cannot open " + filePath().string());
        return false;
    }
    bool ok = DeserializeData();
    fileStream.close();
    if (!ok) Engine::Log::Error("the file " + filePath().string() + " could not be read");
    return ok;
}

void XMLManagerBase::OnApplicationFocus(bool focused) {
    if (!focused && saveOnExit) SaveToFile();
}

}  // namespace Orvane
