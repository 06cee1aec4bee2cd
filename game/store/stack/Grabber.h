#pragma once
// On the player: every frame, takes every landed shirt inside its sphere into the carried stack,
// as far as the stack has room, and tells each touched shirt's printer to start its zone again.

#include "engine/data/TypeDecl.h"
#include "game/store/stack/CarrierSphere.h"

namespace Orvane::StoreSystem::StackSystem {

class Grabber : public CarrierSphere {
    ENGINE_TYPE(Grabber)
public:
    void Update() override;
};

}  // namespace Orvane::StoreSystem::StackSystem
