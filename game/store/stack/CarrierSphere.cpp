/*
 * Gives derived components the carrier beside them and the colliders around them. Start looks the
 * carrier up once, and Query works out the sphere afresh on each call, so it follows the object as
 * it moves or scales.
 */
#include "game/store/stack/CarrierSphere.h"

#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"
#include "engine/physics/Physics.h"

namespace Orvane::StoreSystem::StackSystem {

namespace {
// Both components act on the carrier beside them; without one they could never do anything.
void CheckCarrier(const CarrierSphere& s, Engine::ValidationReport& r) {
    if (!s.GetGameObject().GetComponent<Carrier>())
        r.Error("", "needs a Carrier on the same object \"" + s.GetGameObject().Name() +
                        "\"; add one or move this component to the carrying object");
}
}  // namespace

ENGINE_REGISTER(CarrierSphere) {
    t.Field("center", &CarrierSphere::center).Range(-1000, 1000);
    t.Field("radius", &CarrierSphere::radius).Range(0, 1000);
    t.Field("scaleWithTransform", &CarrierSphere::scaleWithTransform);
    t.Field("layerMask", &CarrierSphere::layerMask);
    t.DumpOnly("m_carrier", &CarrierSphere::m_carrier);
    t.Validate(&CheckCarrier);
    t.Abstract();
}

void CarrierSphere::Start() {
    m_carrier = GetComponent<Carrier>();
}

void CarrierSphere::Sphere(glm::vec3& worldCenter, float& worldRadius) const {
    glm::vec3 c = center;
    float r = radius;
    if (scaleWithTransform) {
        // With scale x = 2, a radius of 1.5 becomes 3 and a center of (0, 1, 0) becomes (0, 2, 0).
        const float s = GetTransform().LocalScale().x;
        c *= s;
        r *= s;
    }
    worldCenter = GetTransform().Position() + c;
    worldRadius = r;
}

const std::vector<Engine::Collider*>& CarrierSphere::Query() {
    glm::vec3 c;
    float r;
    Sphere(c, r);
    Engine::Physics::OverlapSphere(c, r, m_hits, layerMask);
    // This is a reference to the member list, so a caller must not call Query again while looping
    // over it.
    return m_hits;
}

}  // namespace Orvane::StoreSystem::StackSystem
