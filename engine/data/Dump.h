#pragma once
// The dump of every live object (--dump) and per-frame traces of chosen fields (--watch).

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace Engine {

nlohmann::json DumpWorld(World& world);
// The JSON of one object as it appears in the dump.
nlohmann::json DumpObject(World& world, const GameObject& object);

// Watches "Path:Type.field" values. Transform fields: position, euler, localPosition,
// localEuler, localScale; "Path:GameObject.activeSelf" and ".activeInHierarchy" too.
class Watcher {
public:
    // False (with a message) when an entry is malformed; unknown paths read null until they exist.
    bool Parse(const std::string& commaList, std::string& error);
    nlohmann::json Sample(World& world);  // {"frame", "time", entries...}

private:
    struct Entry {
        std::string key, path, type, field;
        Ref<GameObject> object;
    };
    std::vector<Entry> m_entries;
};

}  // namespace Engine
