#pragma once
// Marks the camera of the idle mode; it has no behaviour of its own.

#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"

namespace Orvane::CameraSystem {

class IdleCameraController : public Engine::Component {
    ENGINE_TYPE(IdleCameraController)
};

}  // namespace Orvane::CameraSystem
