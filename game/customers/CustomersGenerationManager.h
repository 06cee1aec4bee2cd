#pragma once
// Generates customers one by one at a fixed point while some shelf holds shirts, up to a limit,
// and deletes them when they have walked out.

#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeDecl.h"
#include "game/core/GloballyAccessibleBase.h"
#include "game/store/stack/ShelfController.h"

namespace Engine {
class ValidationReport;
}

namespace Orvane::CustomerSystem {

class CustomerController;

class CustomersGenerationManager : public GloballyAccessibleBase<CustomersGenerationManager> {
    ENGINE_TYPE(CustomersGenerationManager)
public:
    int32_t maxCustomers = 0;  // most customers alive at once, leaving ones included
    std::vector<Engine::Ref<CustomerController>> customerControllers;  // live, in creation order
    float generationCooldown = 1.0f;  // least seconds between two customers
    Engine::Ref<Engine::GameObject> maleCustomerTemplate;
    Engine::Ref<Engine::GameObject> femaleCustomerTemplate;
    Engine::Ref<Engine::Transform> generationPoint;
    std::vector<Engine::Ref<StoreSystem::StackSystem::ShelfController>> shelfControllers;

    // True while no listed shelf holds shirts; stops at the first one that does.
    bool IsStoreEmpty() const;
    int LiveCustomers() const { return static_cast<int>(customerControllers.size()); }

    void GenerateCustomer();
    // Removes the customer from the live list and destroys its whole object.
    void DeleteCustomer(CustomerController& cc);

    void Awake() override;
    void Update() override;

    static void Check(const CustomersGenerationManager& m, Engine::ValidationReport& r);

private:
    float m_timer = 0.0f;  // seconds since the last generated customer
};

}  // namespace Orvane::CustomerSystem
