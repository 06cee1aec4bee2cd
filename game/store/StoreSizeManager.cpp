#include "game/store/StoreSizeManager.h"

#include <string>
#include <vector>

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
    // Keys from 0 to 100 allow 101 different entries, which is where the length limit comes from.
    t.Field("repositionersPerStoreSizeLevel", &StoreSizeManager::repositionersPerStoreSizeLevel)
        .KeyRange(0, 100)
        .MaxLength(101);
    t.Field("objectsAddedPerStoreSizeLevel", &StoreSizeManager::objectsAddedPerStoreSizeLevel)
        .KeyRange(0, 100)
        .MaxLength(101);
    t.Method("UpgradeStoreSize", &StoreSizeManager::UpgradeStoreSize);
    t.Validate(&StoreSizeManager::Check);
}

namespace {

// "level 3 has", "levels 3 to 9, 12 have": ascending levels as runs, for one message per cause.
std::string DescribeLevels(const std::vector<int32_t>& levels) {
    // Expects a list that is ascending and not empty, as Check passes it. For 3, 4, 5, 12 the
    // first run stretches j from 3 to 5 and gives "3 to 5"; the next has one level and gives "12",
    // so the result is "levels 3 to 5, 12 have".
    std::string runs;
    for (size_t i = 0; i < levels.size();) {
        size_t j = i;
        while (j + 1 < levels.size() && levels[j + 1] == levels[j] + 1) ++j;
        runs += (runs.empty() ? "" : ", ") + std::to_string(levels[i]);
        if (j > i) runs += " to " + std::to_string(levels[j]);
        i = j + 1;
    }
    return (levels.size() == 1 ? "level " : "levels ") + runs +
           (levels.size() == 1 ? " has" : " have");
}

}  // namespace

// Every level above 0 that the scene names (by a stand-in object or a dictionary key) must have
// its stand-ins at L - 1 and L and a key in both dictionaries (an empty list is fine), so a
// store-size purchase never meets half a level.
void StoreSizeManager::Check(const StoreSizeManager& m, Engine::ValidationReport& r) {
    const auto& objects = m.fullyReplaceableObjectsPerStoreSizeLevel;
    for (size_t i = 0; i < objects.size(); ++i)
        if (!objects[i])
            r.Error("fullyReplaceableObjectsPerStoreSizeLevel",
                    "entry " + std::to_string(i) + " is empty");
    // Cast to signed before subtracting, so an empty list gives -1 rather than a huge number. The
    // dictionaries can then raise the top further.
    int32_t top = static_cast<int32_t>(objects.size()) - 1;
    for (auto& [level, list] : m.repositionersPerStoreSizeLevel.entries) top = std::max(top, level);
    for (auto& [level, list] : m.objectsAddedPerStoreSizeLevel.entries) top = std::max(top, level);
    // One error per cause, naming the levels it concerns as runs ("levels 3 to 9, 12").
    std::vector<int32_t> noStandIn, noRepositioners, noObjectsAdded;
    for (int32_t level = 1; level <= top; ++level) {
        if (static_cast<size_t>(level) >= objects.size()) noStandIn.push_back(level);
        if (!m.repositionersPerStoreSizeLevel.Contains(level)) noRepositioners.push_back(level);
        if (!m.objectsAddedPerStoreSizeLevel.Contains(level)) noObjectsAdded.push_back(level);
    }
    if (!noStandIn.empty())
        r.Error("fullyReplaceableObjectsPerStoreSizeLevel",
                DescribeLevels(noStandIn) + " no stand-in object");
    if (!noRepositioners.empty())
        r.Error("repositionersPerStoreSizeLevel",
                DescribeLevels(noRepositioners) + " no entry (an empty list is allowed)");
    if (!noObjectsAdded.empty())
        r.Error("objectsAddedPerStoreSizeLevel",
                DescribeLevels(noObjectsAdded) + " no entry (an empty list is allowed)");
    for (auto& [level, list] : m.repositionersPerStoreSizeLevel.entries) {
        // UpgradeStoreSize returns at level 0 before it looks anything up, so a list stored under
        // key 0 would have no effect.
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
    // Level 0 has no level before it to replace; without this return the swap below would read
    // index -1.
    if (level == 0) return;
    const auto& objects = fullyReplaceableObjectsPerStoreSizeLevel;
    if (level < 0 || static_cast<size_t>(level) >= objects.size()) {
        Engine::Log::Error("StoreSizeManager: store-size level " + std::to_string(level) +
                           " has no stand-in objects; layout left as it is");
    } else {
        // The range test above guarantees that both indices exist. An empty entry is skipped, and
        // the other half of the swap still happens.
        if (auto* previous = objects[level - 1].Get()) previous->SetActive(false);
        if (auto* current = objects[level].Get()) current->SetActive(true);
    }
    // A level without a key in either dictionary simply moves or adds nothing.
    if (const auto* moves = repositionersPerStoreSizeLevel.Find(level))
        for (const Repositioner& rep : *moves)
            if (auto* t = rep.t.Get()) t->SetPosition(rep.position);
    if (const auto* added = objectsAddedPerStoreSizeLevel.Find(level))
        for (const auto& ref : *added)
            if (auto* obj = ref.Get()) obj->SetActive(true);
    // Must stay behind the moves and activations above; run earlier, the refreshes would miss the
    // new level's layout.
    Engine::Physics::SyncTransforms();
    Engine::Navigation::Rescan();
}

}  // namespace Orvane::StoreSystem
