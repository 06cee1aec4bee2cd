#pragma once
// A shelf: holds the shirts the player puts down, lays them out on its slot grid and hands the
// newest one to a customer.

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeDecl.h"
#include "game/store/stack/StackableShirt.h"

namespace Orvane::CustomerSystem {
class CustomerController;
}

namespace Orvane::StoreSystem::StackSystem {

class ShelfController : public Engine::Component {
    ENGINE_TYPE(ShelfController)
public:
    // The point a browsing customer turns to face.
    Engine::Ref<Engine::Transform> observePoint;

    // True while at least one shirt lies on the shelf.
    bool HasShirts() const { return !m_piledShirts.empty(); }
    int Count() const { return m_count; }

    // Places one shirt on the next slot with a jump.
    void AddToShelf(StackableShirt& shirt);
    // The customer takes the most recently placed shirt, which is destroyed. Only called while
    // HasShirts() is true.
    void GiveToCustomer(CustomerSystem::CustomerController& customer);

    // Scene-set layout (private in spirit: only the shelf reads them).
    Engine::Ref<Engine::Transform> firstSlot;
    glm::vec3 shirtEuler{0.0f};
    glm::ivec3 dimensions{1, 1, 1};
    float animationDuration = 0.3f;

private:
    glm::vec3 GetPositionOnShelf(const StackableShirt& shirt) const;

    std::vector<Engine::Ref<StackableShirt>> m_piledShirts;
    int m_count = 0;
};

}  // namespace Orvane::StoreSystem::StackSystem
