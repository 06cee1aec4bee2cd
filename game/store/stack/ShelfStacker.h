#pragma once
// On the player: every frame, hands one carried shirt to each shelf inside its sphere until the
// stack is empty.

#include <cstdint>

#include "engine/data/TypeDecl.h"
#include "game/store/stack/CarrierSphere.h"

namespace Orvane::StoreSystem::StackSystem {

class ShelfStacker : public CarrierSphere {
    ENGINE_TYPE(ShelfStacker)
public:
    // 0: every shelf in reach takes shirts. Else a shelf holding this many layers of its slot
    // grid takes no more from this stack.
    int32_t fillLayers = 0;

    // True when `shelf` takes shirts from this stack.
    bool HasRoom(const ShelfController& shelf) const;

    void Update() override;
};

}  // namespace Orvane::StoreSystem::StackSystem
