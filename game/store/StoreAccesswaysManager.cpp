/*
 * Supplies random entrance and exit positions for customers and reports missing points when the
 * set-up is validated. Both getters go through RandomPoint, which falls back to the world origin
 * when it has no usable point, so callers get a position in every case.
 */
#include "game/store/StoreAccesswaysManager.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/Codecs.h"

namespace Orvane::StoreSystem {

ENGINE_REGISTER(StoreAccesswaysManager) {
    t.Field("deletionPoint", &StoreAccesswaysManager::deletionPoint);
    t.Field("entrances", &StoreAccesswaysManager::entrances);
    t.Field("exits", &StoreAccesswaysManager::exits);
    t.Validate(&StoreAccesswaysManager::Check);
}

namespace {
// An empty list gives one error; otherwise each empty entry gives its own, counted from zero, so a
// gap in second place reads "entry 1 is empty".
void CheckPoints(const std::vector<Engine::Ref<Engine::Transform>>& points, const char* field,
                 Engine::ValidationReport& r) {
    if (points.empty()) {
        r.Error(field, "needs at least one point; customers would have nowhere to walk");
        return;
    }
    for (size_t i = 0; i < points.size(); ++i)
        if (!points[i]) r.Error(field, "entry " + std::to_string(i) + " is empty");
}
}  // namespace

void StoreAccesswaysManager::Check(const StoreAccesswaysManager& m, Engine::ValidationReport& r) {
    if (!m.deletionPoint)
        r.Error("deletionPoint", "is not set; leaving customers could never be deleted");
    CheckPoints(m.entrances, "entrances", r);
    CheckPoints(m.exits, "exits", r);
}

glm::vec3 StoreAccesswaysManager::RandomPoint(
    const std::vector<Engine::Ref<Engine::Transform>>& points) {
    if (points.empty()) {
        // Only reachable when the set-up check was bypassed (objects made in code).
        Engine::Log::Error("StoreAccesswaysManager: no entrance or exit points");
        return glm::vec3(0.0f);
    }
    // The upper bound must be exclusive: with three points the call is Range(0, 3), and index 3
    // would lie past the end.
    const Engine::Transform* t =
        points[Engine::Random::Range(0, static_cast<int>(points.size()))].Get();
    // An empty entry gives the origin without a log message, unlike an empty list.
    return t ? t->Position() : glm::vec3(0.0f);
}

}  // namespace Orvane::StoreSystem
