/*
 * Saves and loads one XML data file, leaving the conversion of the data to SerializeData() and
 * DeserializeData(). Saving builds the whole document in fileStream before touching the disk;
 * loading reads the whole file into that same stream before parsing. Both make a fresh
 * xmlSerializer for the current data type first, so it exists when the conversion runs.
 */
#include "game/core/XMLManagerBase.h"

#include <sstream>

#include "engine/core/Log.h"
#include "engine/data/Files.h"
#include "engine/platform/UserData.h"

namespace Orvane {

namespace fs = std::filesystem;

bool XmlSerializer::Serialize(std::ostream& out, const pugi::xml_document& document) const {
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    // Flushing first lets the returned state include write errors that buffering would hold back.
    out.flush();
    return static_cast<bool>(out);
}

bool XmlSerializer::Deserialize(std::istream& in, pugi::xml_document& document,
                                std::string& error) const {
    pugi::xml_parse_result result = document.load(in);
    if (!result) {
        error = std::string("invalid XML: ") + result.description() + " at byte " +
                std::to_string(result.offset);
        return false;
    }
    // Well-formed XML with another root name is refused too, but by then the document is already
    // filled, so callers must go by the result.
    if (m_dataType != document.document_element().name()) {
        error = "expected a <" + m_dataType + "> document, found <" +
                document.document_element().name() + ">";
        return false;
    }
    return true;
}

bool XMLManagerBase::fileExists() const {
    std::error_code ec;
    // With an error code, a failed lookup gives false instead of throwing.
    return fs::is_regular_file(filePath(), ec);
}

bool XMLManagerBase::SerializeToStream() {
    xmlSerializer = std::make_unique<XmlSerializer>(dataType());
    fileStream = std::stringstream();
    return SerializeData() && static_cast<bool>(fileStream);
}

bool XMLManagerBase::SaveToFile() {
    const fs::path target = filePath();
    if (!SerializeToStream()) {
        Engine::Log::Error(
            "saving " + target.string() +
            " failed: the data could not be written; the previous file is unchanged");
        return false;
    }
    std::string error;
    if (!Engine::WriteFileAtomically(target, fileStream.str(), error)) {
        Engine::Log::Error("saving failed: " + error);
        return false;
    }
    Engine::UserDataWritten();
    return true;
}

bool XMLManagerBase::LoadFromFile() {
    if (!fileExists()) {
        // A missing file counts as success with new data, while an unreadable one returns false
        // and generates nothing.
        GenerateNewData();
        return true;
    }
    xmlSerializer = std::make_unique<XmlSerializer>(dataType());
    std::string bytes, error;
    if (!Engine::ReadWholeFile(filePath(), MaxFileBytes(), bytes, error, Engine::Links::Refuse)) {
        Engine::Log::Error(filePath().string() + ": " + error);
        return false;
    }
    fileStream = std::stringstream(std::move(bytes));
    bool ok = DeserializeData();
    if (!ok) Engine::Log::Error("the file " + filePath().string() + " could not be read");
    return ok;
}

void XMLManagerBase::OnApplicationFocus(bool focused) {
    // The result can be dropped because SaveToFile logs its own failures.
    if (!focused && saveOnExit) SaveToFile();
}

}  // namespace Orvane
