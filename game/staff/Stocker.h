#pragma once
// A stocker: carries shirts from the printers' shirts zones to the shelves on its own. Its stack
// is a Carrier on its object, filled and emptied by a Grabber and a ShelfStacker there, the same
// parts and rules as the player's. It picks up where the most shirts wait, fills the emptiest
// shelf first (never past the fill its ShelfStacker allows), leaves to the player a shirts zone the
// player stands at, and stops to let the player pass when the player is right in its way. Capacity
// and walking speed follow their upgrades.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeDecl.h"
#include "game/staff/StaffMember.h"

namespace Engine {
class ValidationReport;
}
namespace Orvane::StoreSystem::StackSystem {
class Carrier;
class ShelfController;
class ShelfStacker;
}  // namespace Orvane::StoreSystem::StackSystem
namespace Orvane::StoreSystem::Printers {
class PrinterController;
}

namespace Orvane::Staff {

class Stocker : public StaffMember {
    ENGINE_TYPE(Stocker)
public:
    enum class Task : int32_t { Rest = 0, Fetch = 1, Stock = 2 };

    Engine::Ref<Engine::Transform> player;       // whose way it keeps out of
    Engine::Ref<Engine::Transform> restPoint;    // where it waits with nothing to do (optional)
    Engine::Ref<HelperUpgrade> capacityUpgrade;  // optional
    Engine::Ref<HelperUpgrade> speedUpgrade;     // optional
    std::vector<int32_t> capacityByLevel{4};
    std::vector<float> speedByLevel{2.4f};
    float playerRoom = 2.5f;       // metres: a shirts zone the player is this near is left to it
    float yieldDistance = 1.1f;    // metres: it stops while the player is this near ahead of it
    float maxYieldSeconds = 1.5f;  // then it walks on anyway
    float replanSeconds = 0.5f;    // how often it looks again for work

    Task CurrentTask() const { return m_task; }
    int32_t Capacity() const;
    float Speed() const;
    StoreSystem::Printers::PrinterController* FetchingFrom() const { return m_printer.Get(); }
    StoreSystem::StackSystem::ShelfController* StockingShelf() const { return m_shelf.Get(); }

    void Start() override;
    void OnEnable() override;
    void Update() override;

    static void Check(const Stocker& s, Engine::ValidationReport& r);

private:
    void Plan();
    bool PickPrinter();
    bool PickShelf();
    void KeepOutOfTheWay(float dt);
    bool PlayerNear(const glm::vec3& point, float metres) const;
    bool HasRoom(const StoreSystem::StackSystem::ShelfController& shelf) const;

    Engine::Ref<StoreSystem::StackSystem::Carrier> m_carrier;
    Engine::Ref<StoreSystem::StackSystem::ShelfStacker> m_stacker;
    Engine::Ref<StoreSystem::Printers::PrinterController> m_printer;
    Engine::Ref<StoreSystem::StackSystem::ShelfController> m_shelf;
    glm::vec3 m_target{0.0f};
    Task m_task = Task::Rest;
    float m_replan = 0.0f;
    float m_yielded = 0.0f;
    float m_sinceProgress = 0.0f;
};

}  // namespace Orvane::Staff
