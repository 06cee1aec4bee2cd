// Wire outlines of the physics scene for the debug view.

#include "engine/physics/DebugLines.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/Physics.h"

namespace Engine {

namespace {

// Turns the colliders of the physics scene into world-space line segments appended to the caller's
// list. CollectPhysicsDebugLines walks the slots and hands each occupied one to Outline, which
// picks a colour, takes the object's rotated axes and draws by shape, with Circle supplying the
// curves. Positions come from the collider and its transform rather than from Bullet, so an
// outline shows the present transform even before the next sync.
constexpr int CIRCLE_SEGMENTS = 16;

// The arc starts at u and turns towards v, which must be perpendicular unit vectors. from and to
// count segments: 0 to 8 of 16 is the half turn from u over v to -u.
void Circle(const glm::vec3& c, const glm::vec3& u, const glm::vec3& v, float r, Color col,
            std::vector<DebugLine>& out, int from = 0, int to = CIRCLE_SEGMENTS) {
    const float step = 6.2831853f / CIRCLE_SEGMENTS;
    for (int i = from; i < to; ++i) {
        float a0 = step * i, a1 = step * (i + 1);
        out.push_back({c + r * (std::cos(a0) * u + std::sin(a0) * v),
                       c + r * (std::cos(a1) * u + std::sin(a1) * v), col});
    }
}

void Outline(const Collider& c, std::vector<DebugLine>& out) {
    // isTrigger is tested first, so a character body marked as a trigger gets the trigger colour.
    Color col = c.isTrigger                              ? DebugColors::TRIGGER
                : dynamic_cast<const CharacterBody*>(&c) ? DebugColors::CHARACTER
                                                         : DebugColors::SOLID;
    const Transform& t = c.GetTransform();
    glm::quat q = t.Rotation();
    glm::vec3 center = c.WorldCenter();
    glm::vec3 ax = q * glm::vec3(1, 0, 0), ay = q * glm::vec3(0, 1, 0), az = q * glm::vec3(0, 0, 1);
    glm::vec3 e = c.WorldExtents();
    switch (c.Shape()) {
        case ColliderShape::Box: {
            glm::vec3 h = e * 0.5f;
            auto corner = [&](int i) {
                return center + ax * (i & 1 ? h.x : -h.x) + ay * (i & 2 ? h.y : -h.y) +
                       az * (i & 4 ? h.z : -h.z);
            };
            // Joins two corners that differ in one bit, starting from the one where it is clear,
            // so each of the 12 edges is drawn once. Corner 0 joins 1, 2 and 4.
            for (int i = 0; i < 8; ++i)
                for (int bit = 1; bit < 8; bit <<= 1)
                    if (!(i & bit)) out.push_back({corner(i), corner(i | bit), col});
            break;
        }
        case ColliderShape::Sphere:
            Circle(center, ax, ay, e.x, col, out);
            Circle(center, ay, az, e.x, col, out);
            Circle(center, az, ax, e.x, col, out);
            break;
        case ColliderShape::Capsule: {
            // Height includes both caps: height 2 and radius 0.5 put the cap centres 0.5 from the
            // middle. A capsule shorter than its diameter collapses to a sphere.
            float r = e.x, half = std::max(e.y * 0.5f - r, 0.0f);
            glm::vec3 top = center + ay * half, bottom = center - ay * half;
            Circle(top, ax, az, r, col, out);
            Circle(bottom, ax, az, r, col, out);
            Circle(top, ax, ay, r, col, out, 0, CIRCLE_SEGMENTS / 2);
            Circle(top, az, ay, r, col, out, 0, CIRCLE_SEGMENTS / 2);
            // The negated axis makes these half circles bulge downwards.
            Circle(bottom, ax, -ay, r, col, out, 0, CIRCLE_SEGMENTS / 2);
            Circle(bottom, az, -ay, r, col, out, 0, CIRCLE_SEGMENTS / 2);
            for (glm::vec3 side : {ax, -ax, az, -az})
                out.push_back({top + side * r, bottom + side * r, col});
            break;
        }
    }
}

}  // namespace

void CollectPhysicsDebugLines(World& world, std::vector<DebugLine>& out) {
    auto* physics = world.FindService<PhysicsWorld>();
    if (!physics) return;
    for (Collider* c : physics->Colliders())
        if (c) Outline(*c, out);
}

}  // namespace Engine
