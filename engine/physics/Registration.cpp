// Scene data names of the physics components.

#include "engine/data/Codecs.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/Collider.h"

namespace Engine {

// The quoted strings, not the C++ member names, are what scene data uses, so a member can be
// renamed as long as its string stays.
ENGINE_REGISTER(Collider) {
    t.Abstract();
    t.Field("center", &Collider::center).Range(-1000, 1000);
    t.Field("isTrigger", &Collider::isTrigger);
}

ENGINE_REGISTER(BoxCollider) {
    t.Base<Collider>();
    // The lower bound sits just above zero, so a box with a zero or negative side is outside the
    // range.
    t.Field("size", &BoxCollider::size).Range(0.001, 1000);
}

ENGINE_REGISTER(SphereCollider) {
    t.Base<Collider>();
    t.Field("radius", &SphereCollider::radius).Range(0.001, 1000);
}

ENGINE_REGISTER(CapsuleCollider) {
    t.Base<Collider>();
    t.Field("radius", &CapsuleCollider::radius).Range(0.001, 1000);
    // Unlike the radius, the height may be exactly zero.
    t.Field("height", &CapsuleCollider::height).Range(0, 1000);
}

ENGINE_REGISTER(CharacterBody) {
    t.Base<Collider>();
    t.Field("radius", &CharacterBody::radius).Range(0.01, 100);
    t.Field("height", &CharacterBody::height).Range(0.01, 100);
    t.Field("stepOffset", &CharacterBody::stepOffset).Range(0, 100);
    t.Field("skinWidth", &CharacterBody::skinWidth).Range(0, 10);
    t.Field("slopeLimit", &CharacterBody::slopeLimit).Range(0, 90);
    // Both members are registered for dumps and, unlike the settings above, carry no range.
    t.DumpOnly("m_isGrounded", &CharacterBody::m_isGrounded);
    t.DumpOnly("m_velocity", &CharacterBody::m_velocity);
}

}  // namespace Engine
