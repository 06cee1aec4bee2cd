// Kept apart from the shelf so the shelf builds without the customer's header.
#include "game/customers/CustomerController.h"
#include "game/store/stack/ShelfController.h"

namespace Orvane::StoreSystem::StackSystem {

void ShelfController::GiveToCustomer(CustomerSystem::CustomerController& customer) {
    if (const StackableShirt* shirt = TakeNewestShirt(customer.printerShirtBoughtFrom)) {
        customer.shirtSaleValue = shirt->saleValue;
        customer.shirtDesign = shirt->design;
    }
}

}  // namespace Orvane::StoreSystem::StackSystem
