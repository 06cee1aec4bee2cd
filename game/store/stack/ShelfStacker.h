#pragma once
// On the player: every frame, hands one carried shirt to each shelf inside its sphere until the
// stack is empty.

#include "engine/data/TypeDecl.h"
#include "game/store/stack/CarrierSphere.h"

namespace Orvane::StoreSystem::StackSystem {

class ShelfStacker : public CarrierSphere {
    ENGINE_TYPE(ShelfStacker)
public:
    void Update() override;
};

}  // namespace Orvane::StoreSystem::StackSystem
