// Kept apart from the shelf so the shelf builds without the customer's header.
#include "game/customers/CustomerController.h"
#include "game/store/stack/ShelfController.h"

namespace Orvane::StoreSystem::StackSystem {

void ShelfController::GiveToCustomer(CustomerSystem::CustomerController& customer) {
    TakeNewestShirt(customer.printerShirtBoughtFrom);
}

}  // namespace Orvane::StoreSystem::StackSystem
