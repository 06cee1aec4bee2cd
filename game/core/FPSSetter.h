#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"

namespace Orvane {

// Sets the engine's target frame rate when its object wakes.
class FPSSetter : public Engine::Component {
    ENGINE_TYPE(FPSSetter)
public:
    int32_t targetFrameRate = 60;
    void Awake() override;
};

}  // namespace Orvane
