#pragma once
// Collision volumes. A collider lives in its world's physics scene while it is enabled and its
// object is active; it takes its object's layer and follows its transform (world scale included).
// Trigger colliders do not block bodies; they report enter and leave events instead.

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"

namespace Engine {

class PhysicsWorld;

enum class ColliderShape : uint8_t { Box, Sphere, Capsule };

class Collider : public Component {
    ENGINE_TYPE(Collider)
public:
    glm::vec3 center{0.0f};  // offset of the volume in the object's local space, metres
    bool isTrigger = false;

    virtual ColliderShape Shape() const = 0;
    // Shape fields in local units: box size, or (radius, height, 0); spheres have height 0.
    virtual glm::vec3 Dimensions() const = 0;
    // Dimensions after the object's world scale: a box's full size in world metres, or
    // (radius, height, 0) in world metres.
    glm::vec3 WorldExtents() const;
    // Centre of the volume in world space.
    glm::vec3 WorldCenter() const;
    // True while the collider takes part in the physics scene.
    bool InPhysicsScene() const { return m_slot >= 0; }
    // Call after changing center, isTrigger or a shape field of a collider already in the scene
    // (fields set in the frame it was added are taken anyway); moves and layer changes need no
    // call. The change is taken at the next physics step or SyncTransforms.
    void ShapeChanged();

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformChanged() override;
    void OnLayerChanged() override;

    ~Collider() override;

private:
    friend class PhysicsWorld;
    friend class CharacterBody;
    PhysicsWorld* m_physics = nullptr;
    int m_slot = -1;        // entry in the physics scene, -1 when outside
    uint64_t m_serial = 0;  // creation order, gives queries and events a stable order
    static inline uint64_t s_nextSerial = 1;

protected:
    Collider() : m_serial(s_nextSerial++) {}
};

class BoxCollider final : public Collider {
    ENGINE_TYPE(BoxCollider)
public:
    glm::vec3 size{1.0f};  // full extents in local space, metres

    ColliderShape Shape() const override { return ColliderShape::Box; }
    glm::vec3 Dimensions() const override { return size; }
};

class SphereCollider final : public Collider {
    ENGINE_TYPE(SphereCollider)
public:
    float radius = 0.5f;  // metres, scaled by the largest axis of the object's scale

    ColliderShape Shape() const override { return ColliderShape::Sphere; }
    glm::vec3 Dimensions() const override { return {radius, 0.0f, 0.0f}; }
};

// Upright capsule along the object's local Y axis.
class CapsuleCollider final : public Collider {
    ENGINE_TYPE(CapsuleCollider)
public:
    float radius = 0.5f;  // metres, scaled by the larger of the X and Z scales
    float height = 2.0f;  // end to end including both caps, metres, scaled by the Y scale

    ColliderShape Shape() const override { return ColliderShape::Capsule; }
    glm::vec3 Dimensions() const override { return {radius, height, 0.0f}; }
};

}  // namespace Engine
