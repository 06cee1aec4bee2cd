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

namespace Engine {
class ValidationReport;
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
    // Places one shirt on the next slot at once, without the jump (a resumed game's stock).
    void PlaceOnShelf(StackableShirt& shirt);
    // The shirts on the shelf, the oldest first.
    const std::vector<Engine::Ref<StackableShirt>>& PiledShirts() const { return m_piledShirts; }
    // The customer takes the most recently placed shirt, which is destroyed. Only called while
    // HasShirts() is true.
    void GiveToCustomer(ShirtReceiver& customer);
    // Takes the most recently placed shirt off the shelf and destroys it (its tweens stop at
    // once); `parentPrinter` receives the printer that printed it. Returns the shirt (gone at the
    // end of the frame), or null on an empty shelf.
    StackableShirt* TakeNewestShirt(Engine::Ref<ShirtSource>& parentPrinter);

    // Scene-set layout (private in spirit: only the shelf reads them).
    // World position of slot 0.
    Engine::Ref<Engine::Transform> firstSlot;
    // World Euler angles (degrees) of a shirt lying on the shelf.
    glm::vec3 shirtEuler{0.0f};
    // x: slots per row along world x; y: rows along world z; z unused. x and y at least 1.
    glm::ivec3 dimensions{1, 1, 1};
    // Seconds of the jump onto the shelf.
    float animationDuration = 0.3f;

    static void Check(const ShelfController& shelf, Engine::ValidationReport& report);

private:
    glm::vec3 GetPositionOnShelf(const StackableShirt& shirt) const;

    std::vector<Engine::Ref<StackableShirt>> m_piledShirts;
    int m_count = 0;
};

}  // namespace Orvane::StoreSystem::StackSystem
