#pragma once
// Browsing spots beside the shelves, and the rule by which a customer picks one.

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "game/core/GloballyAccessibleBase.h"
#include "game/store/stack/ShelfController.h"

namespace Engine {
class ValidationReport;
}

namespace Orvane::StoreSystem {

class StoreCounter;

// One browsing spot: a rectangle on the floor next to a shelf.
class StoreShelfWanderPoint : public Engine::Component {
    ENGINE_TYPE(StoreShelfWanderPoint)
public:
    Engine::Ref<StackSystem::ShelfController> shelfController;
    glm::vec3 size{1.0f, 1.0f, 1.0f};  // full extents along world x and z, metres; y unused
    glm::vec3 offset{0.0f};            // rectangle centre from the object's world position, metres
    // Where a customer who chose a shirt here pays, while that counter is open (its object
    // active); empty: at the least busy counter, as everywhere else. A room of its own has its
    // own counter, so its customers do not walk back through the store to pay.
    Engine::Ref<StoreCounter> counter;

    // A uniform point of the rectangle, at the height of the object plus offset.y. Draws x, then z.
    glm::vec3 GetRandomPointInArea() const;

    static void Check(const StoreShelfWanderPoint& p, Engine::ValidationReport& r);
};

class StoreShelfWanderPointsManager : public GloballyAccessibleBase<StoreShelfWanderPointsManager> {
    ENGINE_TYPE(StoreShelfWanderPointsManager)
public:
    std::vector<Engine::Ref<StoreShelfWanderPoint>> storeShelfWanderPoints;

    // A spot drawn uniformly among those whose shelf holds shirts and whose own object is active;
    // null when there is none.
    StoreShelfWanderPoint* GetRandomShelfWanderPoint();

private:
    std::vector<StoreShelfWanderPoint*> m_candidates;  // refilled on every call
};

}  // namespace Orvane::StoreSystem
