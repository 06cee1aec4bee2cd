#pragma once
// Marks the player character's object; it has no behaviour of its own.

#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"

namespace Orvane::PlayerSystem {

class PlayerController : public Engine::Component {
    ENGINE_TYPE(PlayerController)
};

}  // namespace Orvane::PlayerSystem
