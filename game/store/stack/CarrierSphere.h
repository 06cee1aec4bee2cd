#pragma once
// Shared part of the player's pick-up and put-down components: a sphere around the object,
// queried every frame, and the carrier on the same object.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/physics/Collider.h"
#include "game/store/stack/Carrier.h"

namespace Orvane::StoreSystem::StackSystem {

class CarrierSphere : public Engine::Component {
    ENGINE_TYPE(CarrierSphere)
public:
    // Offset of the sphere's centre from the object, along the world axes (not turned with it).
    glm::vec3 center{0.0f};
    // Metres.
    float radius = 0.0f;
    // Multiplies radius and center by the object's local scale x.
    bool scaleWithTransform = false;
    // Physics layers the sphere sees; -1 is every layer.
    int32_t layerMask = -1;

    void Start() override;

    // The sphere of this frame: world centre and radius.
    void Sphere(glm::vec3& worldCenter, float& worldRadius) const;

protected:
    // Colliders in the sphere this frame, in the order the physics scene returns them. The list
    // is kept between frames so the query does not allocate.
    const std::vector<Engine::Collider*>& Query();

    Engine::Ref<Carrier> m_carrier;

private:
    std::vector<Engine::Collider*> m_hits;
};

}  // namespace Orvane::StoreSystem::StackSystem
