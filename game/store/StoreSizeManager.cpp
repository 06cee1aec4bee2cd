#include "game/store/StoreSizeManager.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/nav/Nav.h"
#include "engine/physics/Physics.h"

namespace Orvane::StoreSystem {

ENGINE_REGISTER(Repositioner) {
    t.Field("t", &Repositioner::t);
    t.Field("position", &Repositioner::position);
}

ENGINE_REGISTER(StoreSizeManager) {
    t.Field("fullyReplaceableObjectsPerStoreSizeLevel",
            &StoreSizeManager::fullyReplaceableObjectsPerStoreSizeLevel);
    t.Field("repositionersPerStoreSizeLevel", &StoreSizeManager::repositionersPerStoreSizeLevel);
    t.Field("objectsAddedPerStoreSizeLevel", &StoreSizeManager::objectsAddedPerStoreSizeLevel);
    t.Method("UpgradeStoreSize", &StoreSizeManager::UpgradeStoreSize);
    t.Validate(&StoreSizeManager::Check);
}

// Every level above 0 that the scene names (by a stand-in object or a dictionary key) must have
// its stand-ins at L - 1 and L and a key in both dictionaries (an empty list is fine), so a
// store-size purchase never meets half a level.
void StoreSizeManager::Check(const StoreSizeManager& m, Engine::ValidationReport& r) {
    const auto& objects = m.fullyReplaceableObjectsPerStoreSizeLevel;
    for (size_t i = 0; i < objects.size(); ++i)
        if (!objects[i])
            r.Error("fullyReplaceableObjectsPerStoreSizeLevel",
                    "entry " + std::to_string(i) + " is empty");
    int32_t top = static_cast<int32_t>(objects.size()) - 1;
    for (auto& [level, list] : m.repositionersPerStoreSizeLevel.entries) top = std::max(top, level);
    for (auto& [level, list] : m.objectsAddedPerStoreSizeLevel.entries) top = std::max(top, level);
    for (int32_t level = 1; level <= top; ++level) {
        std::string name = "level " + std::to_string(level);
        if (static_cast<size_t>(level) >= objects.size())
            r.Error("fullyReplaceableObjectsPerStoreSizeLevel", name + " has no stand-in object");
        if (!m.repositionersPerStoreSizeLevel.Contains(level))
            r.Error("repositionersPerStoreSizeLevel",
                    name + " has no entry (an empty list is allowed)");
        if (!m.objectsAddedPerStoreSizeLevel.Contains(level))
            r.Error("objectsAddedPerStoreSizeLevel",
                    name + " has no entry (an empty list is allowed)");
    }
    for (auto& [level, list] : m.repositionersPerStoreSizeLevel.entries) {
        if (level < 1)
            r.Error("repositionersPerStoreSizeLevel",
                    "level " + std::to_string(level) + " is never stepped into");
        for (auto& rep : list)
            if (!rep.t)
                r.Error("repositionersPerStoreSizeLevel",
                        "level " + std::to_string(level) + " moves an empty object");
    }
    for (auto& [level, list] : m.objectsAddedPerStoreSizeLevel.entries) {
        if (level < 1)
            r.Error("objectsAddedPerStoreSizeLevel",
                    "level " + std::to_string(level) + " is never stepped into");
        for (auto& obj : list)
            if (!obj)
                r.Error("objectsAddedPerStoreSizeLevel",
                        "level " + std::to_string(level) + " adds an empty object");
    }
}

void StoreSizeManager::UpgradeStoreSize(int32_t level) {
    if (level == 0) return;
    const auto& objects = fullyReplaceableObjectsPerStoreSizeLevel;
    if (level < 0 || static_cast<size_t>(level) >= objects.size()) {
        Engine::Log::Error("StoreSizeManager: store-size level " + std::to_string(level) +
                           " has no stand-in objects; layout left as it is");
    } else {
        if (auto* previous = objects[level - 1].Get()) previous->SetActive(false);
        if (auto* current = objects[level].Get()) current->SetActive(true);
    }
    if (const auto* moves = repositionersPerStoreSizeLevel.Find(level))
        for (const Repositioner& rep : *moves)
            if (auto* t = rep.t.Get()) t->SetPosition(rep.position);
    if (const auto* added = objectsAddedPerStoreSizeLevel.Find(level))
        for (const auto& ref : *added)
            if (auto* obj = ref.Get()) obj->SetActive(true);
    Engine::Physics::SyncTransforms();
    Engine::Navigation::Rescan();
}

}  // namespace Orvane::StoreSystem
