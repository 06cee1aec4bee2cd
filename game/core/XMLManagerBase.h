#pragma once
// Base of components that keep a data object in an XML file. A subclass names the file and the
// data type and writes and reads its data through the serializer.
//
// The data passes through fileStream, in memory: a save puts it into words there and then writes
// the bytes as a whole (Engine::WriteFileAtomically: a fresh temporary file beside the old one,
// flushed to disk and renamed over it; a failed save leaves the old file as it was and says so);
// a load reads the whole file first, refusing one that is not a regular file or is larger than
// MaxFileBytes, and then reads the data from it.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "engine/core/Component.h"

namespace Orvane {

// Writes and reads one XML document whose root element is named after the data type.
class XmlSerializer {
public:
    explicit XmlSerializer(std::string dataType) : m_dataType(std::move(dataType)) {}
    const std::string& DataType() const { return m_dataType; }
    // Writes the document; false when the stream failed.
    bool Serialize(std::ostream& out, const pugi::xml_document& document) const;
    // Reads a document whose root is the data type; false (with `error`) otherwise.
    bool Deserialize(std::istream& in, pugi::xml_document& document, std::string& error) const;

private:
    std::string m_dataType;
};

class XMLManagerBase : public Engine::Component {
public:
    bool saveOnExit = true;
    std::stringstream fileStream;                  // the bytes of the latest save or load
    std::unique_ptr<XmlSerializer> xmlSerializer;  // made for dataType at each save or load

    // Supplied by the subclass.
    virtual std::filesystem::path filePath() const = 0;
    virtual std::string dataType() const = 0;
    // Write the data to fileStream with xmlSerializer; false when that failed.
    virtual bool SerializeData() = 0;
    // Read the data from fileStream with xmlSerializer; false when the file is not usable.
    virtual bool DeserializeData() = 0;
    virtual void GenerateNewData() = 0;
    // Larger files are refused unread.
    virtual size_t MaxFileBytes() const { return size_t{16} << 20; }

    bool fileExists() const;
    // Puts the data into fileStream (emptied first) with a new serializer; false when that failed.
    bool SerializeToStream();
    // True when the file now holds the data; on false the previous file is untouched.
    bool SaveToFile();
    // Reads the file, or makes fresh data when there is none. False when the file is unusable.
    bool LoadFromFile();

    void OnApplicationFocus(bool focused) override;
};

}  // namespace Orvane
