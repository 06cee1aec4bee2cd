// Scene data names of the physics components.

#include "engine/data/Codecs.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/Collider.h"

namespace Engine {

ENGINE_REGISTER(Collider) {
    t.Abstract();
    t.Field("center", &Collider::center);
    t.Field("isTrigger", &Collider::isTrigger);
}

ENGINE_REGISTER(BoxCollider) {
    t.Base<Collider>();
    t.Field("size", &BoxCollider::size);
}

ENGINE_REGISTER(SphereCollider) {
    t.Base<Collider>();
    t.Field("radius", &SphereCollider::radius);
}

ENGINE_REGISTER(CapsuleCollider) {
    t.Base<Collider>();
    t.Field("radius", &CapsuleCollider::radius);
    t.Field("height", &CapsuleCollider::height);
}

ENGINE_REGISTER(CharacterBody) {
    t.Base<Collider>();
    t.Field("radius", &CharacterBody::radius);
    t.Field("height", &CharacterBody::height);
    t.Field("stepOffset", &CharacterBody::stepOffset);
    t.Field("skinWidth", &CharacterBody::skinWidth);
    t.Field("slopeLimit", &CharacterBody::slopeLimit);
    t.DumpOnly("m_isGrounded", &CharacterBody::m_isGrounded);
    t.DumpOnly("m_velocity", &CharacterBody::m_velocity);
}

}  // namespace Engine
