#pragma once
// Bullet side of the physics scene; included only by the physics sources.

#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace Engine {

// Broadphase groups: solids only pair with triggers, triggers with everything. Solid-solid pairs
// are never needed because nothing here is simulated.
inline constexpr int GROUP_SOLID = 1;
inline constexpr int GROUP_TRIGGER = 2;

inline btVector3 ToBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}

inline Collider* ColliderOf(const btCollisionObject* o) {
    return static_cast<Collider*>(o->getUserPointer());
}

struct PhysicsWorld::Impl {
    struct Entry {
        std::unique_ptr<btCollisionObject> object;
        std::unique_ptr<btConvexShape> shape;
        uint32_t version = 0;
        glm::vec3 center{0.0f};
        glm::vec3 dimensions{0.0f};
        glm::vec3 scale{0.0f};
        bool trigger = false;
        int layer = 0;
    };

    // Keeps pairs the layer matrix rules out (and pairs within one object) out of the pair cache,
    // so piles of trigger volumes that never meet cost nothing per frame.
    struct PairFilter final : btOverlapFilterCallback {
        const PhysicsWorld* physics = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
                !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
                return false;
            const Collider* a = ColliderOf(static_cast<btCollisionObject*>(p0->m_clientObject));
            const Collider* b = ColliderOf(static_cast<btCollisionObject*>(p1->m_clientObject));
            if (!a || !b || &a->GetGameObject() == &b->GetGameObject()) return false;
            return physics->LayersMeet(a->GetGameObject().Layer(), b->GetGameObject().Layer());
        }
    };

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<Entry> entries;  // by collider slot

    // Reused by queries so they do not allocate.
    btSphereShape querySphere{1.0f};
    btCollisionObject queryObject;
    std::vector<uint32_t> seen;  // by slot: stamp of the last query that reported it
    uint32_t stamp = 0;
    PairFilter pairFilter;

    explicit Impl(const PhysicsWorld& owner) {
        pairFilter.physics = &owner;
        world.getPairCache()->setOverlapFilterCallback(&pairFilter);
        world.setForceUpdateAllAabbs(false);
        queryObject.setCollisionShape(&querySphere);
    }
};

// Shape for a collider's world extents.
std::unique_ptr<btConvexShape> MakeShape(ColliderShape kind, const glm::vec3& worldExtents);

}  // namespace Engine
