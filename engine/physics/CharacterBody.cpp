// Character movement by swept capsules: step up, slide sideways, come down and probe the ground.

#include "engine/physics/CharacterBody.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsInternal.h"

namespace Engine {

namespace {

// Decides what can stop the body, for sweeps and overlap tests alike: not itself, not objects
// without a collider, not triggers, and not layers that do not meet its own.
struct Blockers {
    const btCollisionObject* self;
    const PhysicsWorld* physics;
    int layer;
    bool Blocks(const btCollisionObject* o) const {
        if (o == self) return false;
        const Collider* c = ColliderOf(o);
        return c && !c->isTrigger && physics->LayersMeet(layer, c->GetGameObject().Layer());
    }
};

// Keeps the closest hit that faces the motion. The two end points must differ, because dir is
// normalised; the sweep helper in Move returns early for tiny distances.
struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
    Blockers blockers;
    btVector3 dir;
    SweepCallback(const Blockers& b, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), blockers(b), dir((to - from).normalized()) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return blockers.Blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                             bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                               r.m_hitNormalLocal;
        // Surfaces the body moves away from or along do not stop it.
        if (n.dot(dir) >= -1e-3f) return 1;
        return ClosestConvexResultCallback::addSingleResult(r, true);
    }
};

// Keeps only the deepest overlap and the push that undoes it, so several overlaps take several
// rounds.
struct PenetrationCallback final : btCollisionWorld::ContactResultCallback {
    Blockers blockers;
    btVector3 push{0, 0, 0};
    float deepest = 0;
    explicit PenetrationCallback(const Blockers& b) : blockers(b) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return blockers.Blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        float d = cp.getDistance();
        // Bullet reports overlap as a negative distance; starting from 0 ignores contacts that
        // merely touch or are apart.
        if (d < deepest) {
            deepest = d;
            // The normal on B points towards A.
            btVector3 n = a->getCollisionObject() == blockers.self ? cp.m_normalWorldOnB
                                                                   : -cp.m_normalWorldOnB;
            // With d = -0.03 and n pointing up, the push is 0.03 upwards.
            push = n * -d;
        }
        return 0;
    }
};

struct SweepResult {
    bool hit = false;
    float distance = 0;
    glm::vec3 normal{0.0f};
    glm::vec3 point{0.0f};
};

}  // namespace

// Pushes the body out of overlaps, tries the move with a step up if it is walking, and falls back
// to a try without one. Only the accepted try sets the grounded state and the flags; the transform
// is written once, at the end.
uint8_t CharacterBody::Move(const glm::vec3& displacement) {
    Transform& t = GetTransform();
    m_flags = COLLIDED_NONE;
    if (!m_physics) {  // outside the physics scene: nothing to collide with
        t.SetPosition(t.Position() + displacement);
        m_isGrounded = false;
        return m_flags;
    }
    PhysicsWorld& pw = *m_physics;
    PhysicsWorld::Impl& im = *pw.m_impl;
    pw.UpdateEntry(m_slot, false);
    PhysicsWorld::Impl::Entry& e = im.entries[m_slot];
    auto* shape = e.shape.get();
    const Blockers blockers{e.object.get(), &pw, GetGameObject().Layer()};
    // Sweeps stop this far short of a surface, at least 1 mm, so that the next one does not start
    // in contact.
    const float skin = std::max(skinWidth, 1e-3f);
    const glm::vec3 up{0, 1, 0};

    // Sweeps the shape without rotation, so the body stays upright however its object is turned. A
    // hit's distance is in world units: fraction 0.25 of a 2 m sweep is 0.5.
    auto sweep = [&](const glm::vec3& from, const glm::vec3& to) {
        SweepResult r;
        float len = glm::length(to - from);
        if (len < 1e-6f) return r;
        btTransform a(btQuaternion::getIdentity(), ToBt(from)),
            b(btQuaternion::getIdentity(), ToBt(to));
        SweepCallback cb(blockers, a.getOrigin(), b.getOrigin());
        im.world.convexSweepTest(shape, a, b, cb, 0.0f);
        if (cb.hasHit()) {
            r.hit = true;
            r.distance = cb.m_closestHitFraction * len;
            r.normal = glm::normalize(ToGlm(cb.m_hitNormalWorld));
            r.point = ToGlm(cb.m_hitPointWorld);
        }
        return r;
    };

    // Tracks the shape's centre, which need not be the transform's position; only the difference
    // is applied at the end.
    const glm::vec3 start = WorldCenter();
    glm::vec3 pos = start;

    // Get out of anything the body was placed or pushed into.
    for (int i = 0; i < 4; ++i) {
        // contactTest uses the object's own transform, so it has to follow each trial position.
        e.object->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos)));
        PenetrationCallback pen(blockers);
        im.world.contactTest(e.object.get(), pen);
        // Stops at overlaps under 0.1 mm. This also keeps a zero push from being normalised below.
        if (pen.deepest > -1e-4f) break;
        // The extra half skin leaves a small gap rather than exact contact.
        pos += ToGlm(pen.push) + glm::normalize(ToGlm(pen.push)) * (skin * 0.5f);
    }

    const glm::vec3 horizontal{displacement.x, 0.0f, displacement.z};
    const float vertical = displacement.y;
    const bool walking = glm::length(horizontal) > 1e-6f;
    // Foot height is taken after the push-out and before any climb, as the base from which a
    // step's height is judged.
    const float footY = pos.y - e.dimensions.y * 0.5f * e.scale.y;
    const glm::vec3 before = pos;

    // One try at the move; with `climbing` the body first rises by up to stepOffset so that low
    // obstacles pass under it. Returns false when that climb landed on something too high.
    auto attempt = [&](bool climbing) {
        // Discards whatever an earlier try did to the position.
        pos = before;
        uint8_t flags = COLLIDED_NONE;
        float climb = 0.0f;
        if (climbing) {
            SweepResult s = sweep(pos, pos + up * stepOffset);
            // Under a low ceiling the climb is cut short: a hit at 0.2 with skin 0.01 allows 0.19.
            climb = s.hit ? std::max(0.0f, s.distance - skin) : stepOffset;
            pos.y += climb;
        }

        // Slide along what is in the way, keeping the push on the horizontal plane.
        glm::vec3 remaining = horizontal;
        // Each pass may meet another wall; four passes bound the work in tight corners, and any
        // motion left after that is dropped.
        for (int i = 0; i < 4 && glm::length(remaining) > 1e-6f; ++i) {
            SweepResult s = sweep(pos, pos + remaining);
            if (!s.hit) {
                pos += remaining;
                break;
            }
            float len = glm::length(remaining);
            glm::vec3 dir = remaining / len;
            // A 1 m move that hits at 0.41 with skin 0.01 advances 0.4 and leaves 0.6 to slide.
            // The max stops a body already inside the skin from being moved backwards.
            float advance = std::max(0.0f, s.distance - skin);
            pos += dir * advance;
            flags |= COLLIDED_SIDES;
            glm::vec3 left = dir * (len - advance);
            glm::vec3 flat{s.normal.x, 0.0f, s.normal.z};
            // A normal that is almost vertical offers no sideways direction to slide along, and
            // normalising it would be unstable.
            if (glm::length(flat) < 1e-4f) break;
            flat = glm::normalize(flat);
            // Removes the part that runs into the wall: (0.3, 0, 0.4) against the normal (-1, 0,
            // 0) leaves (0, 0, 0.4).
            left -= flat * glm::dot(left, flat);
            // A slide that would turn back against the requested move ends here, which keeps the
            // body from bouncing in corners.
            if (glm::dot(left, horizontal) <= 1e-7f) break;
            remaining = left;
        }

        if (vertical > 0.0f) {
            SweepResult s = sweep(pos, pos + up * vertical);
            pos.y += s.hit ? std::max(0.0f, s.distance - skin) : vertical;
            if (s.hit) flags |= COLLIDED_ABOVE;
        }

        // Come down by the climb plus the fall, and look a little further for ground underfoot.
        bool grounded = false;
        // A rising body skips the ground probe, so it is never grounded.
        if (vertical <= 0.0f) {
            // vertical is 0 or negative here, so a climb of 0.3 and a fall of 0.1 make a drop of
            // 0.4.
            const float drop = climb - vertical;
            const float reach = 2.0f * skin + 0.01f;
            SweepResult s = sweep(pos, pos - up * (drop + reach));
            if (s.hit) {
                // A rounded bottom can ride onto the edge of a step too high to climb.
                if (climb > 0.0f && s.point.y > footY + stepOffset + 1e-3f) return false;
                // The extra reach is only for looking: the body comes down by no more than the
                // drop and is not snapped to ground below it.
                float descend = std::min(drop, std::max(0.0f, s.distance - skin));
                pos.y -= descend;
                // With drop 0.1, skin 0.01 and a hit at 0.12, the body descends 0.1 and the gap of
                // 0.02 is within the reach of 0.03, so it can count as grounded.
                float gap = s.distance - descend;
                float minNormalY = std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f)));
                // Ground steeper than slopeLimit still stops the fall but does not ground the
                // body; at 45 degrees the normal's y must be about 0.707. The tolerance admits
                // slopes right at the limit.
                if (gap <= reach && s.normal.y >= minNormalY - 1e-4f) {
                    grounded = true;
                    flags |= COLLIDED_BELOW;
                }
            } else {
                pos.y -= drop;
            }
        }
        m_isGrounded = grounded;
        m_flags = flags;
        return true;
    };
    // A refused climb starts over from the same position without one. That second try cannot be
    // refused, as its climb is 0.
    if (!(walking && stepOffset > 0.0f && attempt(true))) attempt(false);

    glm::vec3 moved = pos - start;
    t.SetPosition(t.Position() + moved);
    float dt = Time::DeltaTime();
    // The velocity is what the body really moved, push-out included, not what was asked for; a
    // zero time step gives zero instead of a division by 0.
    m_velocity = dt > 0.0f ? moved / dt : glm::vec3(0.0f);
    // The push-out loop left the collision object at a trial position, so the entry is updated
    // again now that the transform has moved.
    pw.UpdateEntry(m_slot, false);
    return m_flags;
}

}  // namespace Engine
