/*
 * Registers the marker type without fields, so it carries no settings.
 */
#include "game/camera/IdleCameraController.h"

#include "engine/data/Codecs.h"

namespace Orvane::CameraSystem {

ENGINE_REGISTER(IdleCameraController) {}

}  // namespace Orvane::CameraSystem
