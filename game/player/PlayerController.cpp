/*
 * Registers the marker component, which has no fields to describe.
 */
#include "game/player/PlayerController.h"

#include "engine/data/Codecs.h"

namespace Orvane::PlayerSystem {

ENGINE_REGISTER(PlayerController) {}

}  // namespace Orvane::PlayerSystem
