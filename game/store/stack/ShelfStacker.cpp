/*
 * Each frame, offers the carried stack to the shelves in the sphere in query order, one shirt per
 * shelf hit that has room.
 */
#include "game/store/stack/ShelfStacker.h"

#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"
#include "game/store/stack/ShelfController.h"

namespace Orvane::StoreSystem::StackSystem {

ENGINE_REGISTER(ShelfStacker) {
    t.Base<CarrierSphere>();
    t.Field("fillLayers", &ShelfStacker::fillLayers).Range(0, 1000);
}

// With a 3 by 2 grid and fillLayers 2, the shelf takes shirts up to a count of 12.
bool ShelfStacker::HasRoom(const ShelfController& shelf) const {
    return fillLayers <= 0 || shelf.Count() < shelf.dimensions.x * shelf.dimensions.y * fillLayers;
}

void ShelfStacker::Update() {
    Carrier* carrier = m_carrier.Get();
    if (!carrier || carrier->IsEmpty()) return;
    for (Engine::Collider* c : Query()) {
        ShelfController* shelf = c->GetGameObject().GetComponent<ShelfController>();
        if (!shelf || !HasRoom(*shelf)) continue;
        carrier->AddShirtToShelf(*shelf);
        // AddShirtToShelf logs an error on an empty stack, so the loop ends here.
        if (carrier->IsEmpty()) break;
    }
}

}  // namespace Orvane::StoreSystem::StackSystem
