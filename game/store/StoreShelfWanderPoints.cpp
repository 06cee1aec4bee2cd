/*
 * Decides where a customer browses: the manager draws a spot whose shelf holds shirts, and the
 * spot then draws a point within its floor rectangle.
 */
#include "game/store/StoreShelfWanderPoints.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/data/Codecs.h"
#include "game/store/StoreCounter.h"

namespace Orvane::StoreSystem {

ENGINE_REGISTER(StoreShelfWanderPoint) {
    t.Field("shelfController", &StoreShelfWanderPoint::shelfController);
    t.Field("size", &StoreShelfWanderPoint::size).Range(0, 1000);
    t.Field("offset", &StoreShelfWanderPoint::offset);
    t.Field("counter", &StoreShelfWanderPoint::counter);
    t.Validate(&StoreShelfWanderPoint::Check);
}

ENGINE_REGISTER(StoreShelfWanderPointsManager) {
    t.Field("storeShelfWanderPoints", &StoreShelfWanderPointsManager::storeShelfWanderPoints);
}

void StoreShelfWanderPoint::Check(const StoreShelfWanderPoint& p, Engine::ValidationReport& r) {
    if (!p.shelfController) r.Error("shelfController", "is not set; the spot belongs to no shelf");
}

glm::vec3 StoreShelfWanderPoint::GetRandomPointInArea() const {
    // Drawn over twice the half extent and halved below: a size.x of 2 gives -2 to 2, then -1 to 1
    // around the centre. The object's rotation and scale play no part.
    float rx = Engine::Random::Range(-size.x, size.x);
    float rz = Engine::Random::Range(-size.z, size.z);
    glm::vec3 p = GetTransform().Position();
    return {p.x + offset.x + 0.5f * rx, p.y + offset.y, p.z + offset.z + 0.5f * rz};
}

StoreShelfWanderPoint* StoreShelfWanderPointsManager::GetRandomShelfWanderPoint() {
    // The member vector is reused between calls, but its raw pointers are meant for this call
    // only.
    m_candidates.clear();
    for (const auto& ref : storeShelfWanderPoints) {
        StoreShelfWanderPoint* point = ref.Get();
        if (!point) continue;
        const StackSystem::ShelfController* shelf = point->shelfController.Get();
        // The shelf's stock is tested first, then the spot's own active flag (not its parents').
        if (!shelf || !shelf->HasShirts()) continue;
        if (!point->GetGameObject().ActiveSelf()) continue;
        m_candidates.push_back(point);
    }
    if (m_candidates.empty()) return nullptr;
    // Relies on the integer Range leaving out its upper bound: three candidates give 0 to 2. A
    // spot listed twice is twice as likely.
    return m_candidates[Engine::Random::Range(0, static_cast<int>(m_candidates.size()))];
}

}  // namespace Orvane::StoreSystem
