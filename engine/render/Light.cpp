/*
 * Describes the key light's fields and their ranges to the data layer, takes its direction from
 * the forward axis of its object's transform, and enters or removes the light in the render system
 * as it is enabled or disabled.
 */
#include "engine/render/Light.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/render/RenderSystem.h"

namespace Engine {

ENGINE_REGISTER(Light) {
    t.Field("color", &Light::color);
    t.Field("intensity", &Light::intensity).Range(0, 100);
    t.Field("ambient", &Light::ambient);
    t.Field("shadows", &Light::shadows);
    t.Field("shadowStrength", &Light::shadowStrength).Range(0, 1);
    t.Field("shadowDistance", &Light::shadowDistance).Range(0, 10000);
}

glm::vec3 Light::Direction() const {
    return GetTransform().Forward();
}

void Light::OnEnable() {
    GetWorld().GetService<RenderSystem>().AddLight(*this);
}
void Light::OnDisable() {
    GetWorld().GetService<RenderSystem>().RemoveLight(*this);
}

}  // namespace Engine
