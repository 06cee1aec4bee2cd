// Scene data names of the navigation components, and the navigation debug view.

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/Codecs.h"
#include "engine/nav/Nav.h"
#include "engine/physics/DebugLines.h"

namespace Engine {

ENGINE_REGISTER(NavVolume) {
    t.Abstract();
    t.Field("center", &NavVolume::center).Range(-10000, 10000);
    t.Field("size", &NavVolume::size).Range(0, 1000);
}

ENGINE_REGISTER(NavSurface) {
    t.Base<NavVolume>();
    // The floor it asks the navigation mesh to cover, in square metres.
    t.Cost(Budget::NavArea, [](const NavSurface& s) {
        // The footprint uses only x and z, so height and rotation don't change the cost. A
        // mirrored object has a negative scale, hence the absolute value: size 10 by 5 with scale
        // 2 and -1 gives -100, counted as 100.
        const glm::vec3 scale = s.GetGameObject().GetTransform().LossyScale();
        return std::fabs(static_cast<double>(s.size.x) * scale.x * static_cast<double>(s.size.z) *
                         scale.z);
    });
    // Where it lies on the floor: the navigation grid spans all surfaces together.
    t.Extent(Budget::NavArea, [](const NavSurface& s, double* lo, double* hi) {
        const glm::mat4& m = s.GetGameObject().GetTransform().LocalToWorld();
        // Start with inverted bounds so that the first corner replaces both ends on each axis.
        for (int k = 0; k < 3; ++k) lo[k] = HUGE_VAL, hi[k] = -HUGE_VAL;
        // The three low bits of i pick the sign on x, y and z, so i = 5 is (+1, -1, +1); with size
        // (4, 2, 6) and center zero that is the corner (2, -1, 3). All eight are needed because
        // under rotation any corner may be the extreme one.
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 local =
                s.center +
                s.size * 0.5f * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
            const glm::vec3 w(m * glm::vec4(local, 1.0f));
            for (int k = 0; k < 3; ++k)
                lo[k] = std::min(lo[k], static_cast<double>(w[k])),
                hi[k] = std::max(hi[k], static_cast<double>(w[k]));
        }
    });
}

ENGINE_REGISTER(NavObstacle) {
    t.Base<NavVolume>();
}

ENGINE_REGISTER(NavAgent) {
    t.Field("destination", &NavAgent::destination).Range(-10000, 10000);
    t.Field("canMove", &NavAgent::canMove);
    t.Field("speed", &NavAgent::speed).Range(0, 100);
    t.Field("acceleration", &NavAgent::acceleration).Range(0.01, 10000);
    t.Field("angularSpeed", &NavAgent::angularSpeed).Range(0, 100000);
    t.Field("radius", &NavAgent::radius).Range(0.01, 10);
    t.Field("stoppingDistance", &NavAgent::stoppingDistance).Range(0, 1000);
    t.Property("HasReachedDestination", &NavAgent::HasReachedDestination);
    t.Property("RemainingDistance", &NavAgent::RemainingDistance);
    t.Property("PathPending", &NavAgent::PathPending);
    t.Property("IsOnNavMesh", &NavAgent::IsOnNavMesh);
    t.DumpOnly("m_hasDestination", &NavAgent::m_hasDestination);
    t.DumpOnly("m_velocity", &NavAgent::m_velocity);
    t.Method("ResetPath", &NavAgent::ResetPath);
    t.Method("SetCanMove", &NavAgent::SetCanMove);
}

// Appends to out without clearing it, and leaves it untouched when the world has no navigation
// service.
void CollectNavDebugLines(World& world, std::vector<DebugLine>& out) {
    auto* nav = world.FindService<NavigationWorld>();
    if (!nav) return;
    std::vector<glm::vec3> edges;
    nav->MeshEdges(edges);
    const glm::vec3 lift{0.0f, 0.02f, 0.0f};  // above the floor it lies on
    // Points are read as consecutive pairs, one edge each. Testing i + 1 skips an unpaired last
    // point and stays correct for an empty list, where size() - 1 would wrap around.
    for (size_t i = 0; i + 1 < edges.size(); i += 2)
        out.push_back({edges[i] + lift, edges[i + 1] + lift, DebugColors::NAV_EDGE});
    // The line ends at the current steering target, not at the final destination.
    for (NavAgent* a : nav->Agents())
        if (a->HasDestination() && !a->HasReachedDestination())
            out.push_back({a->GetTransform().Position() + lift, a->SteeringTarget() + lift,
                           DebugColors::NAV_AGENT});
}

}  // namespace Engine
