#pragma once
// The directional key light: shines along its object's +Z. The first enabled light is used.

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"

namespace Engine {

class Light : public Component {
    ENGINE_TYPE(Light)
public:
    Color color{1.0f, 0.97f, 0.92f, 1.0f};
    float intensity = 1.0f;
    Color ambient{0.55f, 0.55f, 0.62f, 1.0f};  // light from every direction, added to the key
    bool shadows = true;
    float shadowStrength = 0.55f;  // 0: no darkening, 1: full shadow
    // Metres from the camera that receive shadows; casters at rest farther than twice this are
    // left out of the cached map of still casters.
    float shadowDistance = 30.0f;

    glm::vec3 Direction() const;  // world, unit

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Engine
