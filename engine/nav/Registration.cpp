// Scene data names of the navigation components, and the navigation debug view.

#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"
#include "engine/nav/Nav.h"
#include "engine/physics/DebugLines.h"

namespace Engine {

ENGINE_REGISTER(NavVolume) {
    t.Abstract();
    t.Field("center", &NavVolume::center);
    t.Field("size", &NavVolume::size);
}

ENGINE_REGISTER(NavSurface) {
    t.Base<NavVolume>();
}

ENGINE_REGISTER(NavObstacle) {
    t.Base<NavVolume>();
}

ENGINE_REGISTER(NavAgent) {
    t.Field("destination", &NavAgent::destination);
    t.Field("canMove", &NavAgent::canMove);
    t.Field("speed", &NavAgent::speed);
    t.Field("acceleration", &NavAgent::acceleration);
    t.Field("angularSpeed", &NavAgent::angularSpeed);
    t.Field("radius", &NavAgent::radius);
    t.Field("stoppingDistance", &NavAgent::stoppingDistance);
    t.Property("HasReachedDestination", &NavAgent::HasReachedDestination);
    t.Property("RemainingDistance", &NavAgent::RemainingDistance);
    t.Property("PathPending", &NavAgent::PathPending);
    t.Property("IsOnNavMesh", &NavAgent::IsOnNavMesh);
    t.DumpOnly("m_hasDestination", &NavAgent::m_hasDestination);
    t.DumpOnly("m_velocity", &NavAgent::m_velocity);
    t.Method("ResetPath", &NavAgent::ResetPath);
    t.Method("SetCanMove", &NavAgent::SetCanMove);
}

void CollectNavDebugLines(World& world, std::vector<DebugLine>& out) {
    auto* nav = world.FindService<NavigationWorld>();
    if (!nav) return;
    std::vector<glm::vec3> edges;
    nav->MeshEdges(edges);
    const glm::vec3 lift{0.0f, 0.02f, 0.0f};  // above the floor it lies on
    for (size_t i = 0; i + 1 < edges.size(); i += 2)
        out.push_back({edges[i] + lift, edges[i + 1] + lift, DebugColors::NAV_EDGE});
    for (NavAgent* a : nav->Agents())
        if (a->HasDestination() && !a->HasReachedDestination())
            out.push_back({a->GetTransform().Position() + lift, a->SteeringTarget() + lift,
                           DebugColors::NAV_AGENT});
}

}  // namespace Engine
