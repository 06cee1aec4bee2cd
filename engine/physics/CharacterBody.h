#pragma once
// A walking body: an upright capsule moved by displacements rather than by forces. Move collides
// with solid colliders, slides along them, climbs steps up to stepOffset and keeps skinWidth of
// air between itself and what it touches. It is itself a solid collider, so trigger volumes see it.

#include "engine/physics/Collider.h"

namespace Engine {

enum CollisionFlags : uint8_t {
    COLLIDED_NONE = 0,
    COLLIDED_SIDES = 1,
    COLLIDED_ABOVE = 2,
    COLLIDED_BELOW = 4
};

class CharacterBody final : public Collider {
    ENGINE_TYPE(CharacterBody)
public:
    float radius = 0.5f;       // metres
    float height = 2.0f;       // end to end, metres
    float stepOffset = 0.3f;   // highest step climbed without help, metres
    float skinWidth = 0.02f;   // gap kept to other colliders, metres
    float slopeLimit = 45.0f;  // steepest ground that counts as floor, degrees

    CharacterBody() = default;

    ColliderShape Shape() const override { return ColliderShape::Capsule; }
    glm::vec3 Dimensions() const override { return {radius, height, 0.0f}; }

    // Moves by a world displacement (metres) against the solid colliders whose layers meet this
    // body's layer, and writes the object's position. Returns what it touched (CollisionFlags).
    uint8_t Move(const glm::vec3& displacement);

    // Standing on walkable ground after the last Move (a zero Move refreshes it).
    bool IsGrounded() const { return m_isGrounded; }
    // Last Move's actual displacement over the frame's delta time, metres per second.
    glm::vec3 Velocity() const { return m_velocity; }
    uint8_t LastCollisionFlags() const { return m_flags; }

private:
    bool m_isGrounded = false;
    glm::vec3 m_velocity{0.0f};
    uint8_t m_flags = COLLIDED_NONE;
};

}  // namespace Engine
