/*
 * Creates customers over time and removes them again. Each frame Update advances a timer and
 * passes three gates in turn: a shelf with shirts, room below the limit and an elapsed cooldown.
 * Only then does GenerateCustomer copy a template and enter the copy in the live list. The list is
 * also what the limit is counted from, so a customer holds its place until DeleteCustomer takes it
 * out or its object is gone.
 */
#include "game/customers/CustomersGenerationManager.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/data/Codecs.h"
#include "engine/data/Instantiate.h"
#include "game/customers/CustomerAppearance.h"
#include "game/customers/CustomerController.h"

namespace Orvane::CustomerSystem {

ENGINE_REGISTER(CustomersGenerationManager) {
    t.Field("maxCustomers", &CustomersGenerationManager::maxCustomers).Range(0, 200);
    t.Field("customerControllers", &CustomersGenerationManager::customerControllers);
    t.Field("generationCooldown", &CustomersGenerationManager::generationCooldown).Range(0, 3600);
    t.Field("maleCustomerTemplate", &CustomersGenerationManager::maleCustomerTemplate);
    t.Field("femaleCustomerTemplate", &CustomersGenerationManager::femaleCustomerTemplate);
    t.Field("generationPoint", &CustomersGenerationManager::generationPoint);
    t.Field("shelfControllers", &CustomersGenerationManager::shelfControllers);
    t.DumpOnly("m_timer", &CustomersGenerationManager::m_timer);
    t.Property("IsStoreEmpty", &CustomersGenerationManager::IsStoreEmpty);
    t.Validate(&CustomersGenerationManager::Check);
}

void CustomersGenerationManager::Check(const CustomersGenerationManager& m,
                                       Engine::ValidationReport& r) {
    auto customerTemplate = [&](const Engine::Ref<Engine::GameObject>& t, const char* field) {
        if (!t)
            r.Error(field, "is not set");
        else if (!t->GetComponent<CustomerController>())
            r.Error(field, "has no CustomerController on its root object");
    };
    customerTemplate(m.maleCustomerTemplate, "maleCustomerTemplate");
    customerTemplate(m.femaleCustomerTemplate, "femaleCustomerTemplate");
    if (!m.generationPoint) r.Error("generationPoint", "is not set");
    if (m.maxCustomers < 0) r.Error("maxCustomers", "cannot be negative");
    if (m.generationCooldown < 0.0f) r.Error("generationCooldown", "cannot be negative");
    for (size_t i = 0; i < m.shelfControllers.size(); ++i)
        if (!m.shelfControllers[i])
            r.Error("shelfControllers", "entry " + std::to_string(i) + " is empty");
}

void CustomersGenerationManager::Awake() {
    GloballyAccessibleBase<CustomersGenerationManager>::Awake();
    // So the first customer comes on the first frame on which a shelf holds shirts.
    m_timer = generationCooldown;
}

// Unset entries are skipped, and an empty list counts as an empty store, so no customers come
// without listed shelves.
bool CustomersGenerationManager::IsStoreEmpty() const {
    for (const auto& shelf : shelfControllers)
        if (shelf && shelf->HasShirts()) return false;
    return true;
}

void CustomersGenerationManager::Update() {
    // Time also adds up while the store is empty or full. With a cooldown of 5 seconds and a store
    // full for 12, the next customer comes on the first frame with room.
    m_timer += Engine::Time::DeltaTime();
    if (IsStoreEmpty()) return;
    // A customer destroyed behind the generator's back no longer counts.
    std::erase_if(customerControllers, [](const Engine::Ref<CustomerController>& c) { return !c; });
    // A limit of 0, the default, holds back every customer, since even an empty list reaches it.
    if (static_cast<int32_t>(customerControllers.size()) >= maxCustomers) return;
    if (m_timer < generationCooldown) return;
    // Set to zero instead of reduced by the cooldown, so a long wait yields one customer and not a
    // burst.
    m_timer = 0.0f;
    GenerateCustomer();
}

// Checks neither limit nor cooldown; those gates are in Update, so a direct call adds a customer
// regardless.
void CustomersGenerationManager::GenerateCustomer() {
    const CustomizationManager* looks = CustomizationManager::Instance.Get();
    float males = looks ? looks->malesPercentage : 0.5f;
    float r = Engine::Random::Value();
    // With a share of 0.5, a draw of 0.3 picks the male template and 0.8 the female one.
    Engine::GameObject* source = (r <= males ? maleCustomerTemplate : femaleCustomerTemplate).Get();
    if (!source || !generationPoint) {
        Engine::Log::Error(
            "CustomersGenerationManager: a customer template or the generation point is missing");
        return;
    }
    // The position comes from the generation point but the rotation from the template, so turning
    // the point has no effect.
    Engine::GameObject& customer = Engine::Instantiate(*source, generationPoint->Position(),
                                                       source->GetTransform().Rotation());
    if (auto* controller = customer.GetComponent<CustomerController>())
        customerControllers.emplace_back(controller);
    else
        Engine::Log::Error(
            "CustomersGenerationManager: the customer template has no CustomerController");
}

void CustomersGenerationManager::DeleteCustomer(CustomerController& cc) {
    // Taken off the list before the destruction, so the place is free at once, whenever the object
    // itself goes.
    std::erase_if(customerControllers,
                  [&](const Engine::Ref<CustomerController>& c) { return c.Get() == &cc; });
    GetWorld().Destroy(cc.GetGameObject());
}

}  // namespace Orvane::CustomerSystem
