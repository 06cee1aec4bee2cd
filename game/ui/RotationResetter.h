#pragma once
// Keeps its object at a fixed world orientation while its parent moves and turns (labels and
// effects that must not turn with what carries them).

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"

namespace Orvane {

class RotationResetter : public Engine::Component {
    ENGINE_TYPE(RotationResetter)
public:
    glm::vec3 euler{0.0f};  // world Euler angles, degrees

    void LateUpdate() override;
};

}  // namespace Orvane
