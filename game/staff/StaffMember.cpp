/*
 * Gives helpers their walking: WalkTo sends the NavAgent to a point, Arrived tells when it is
 * there, and LateUpdate mirrors Walking to the animator. Either component may be absent; without
 * an agent WalkTo does nothing and Arrived stays false.
 */
#include "game/staff/StaffMember.h"

#include <string>

#include <glm/gtx/norm.hpp>

#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"
#include "engine/nav/Nav.h"
#include "engine/render/Animator.h"
#include "game/staff/HelperUpgrade.h"

namespace Orvane::Staff {

namespace {
const std::string WALKING_PARAMETER = StaffMember::WALKING;  // built once: no per-frame string
}

ENGINE_REGISTER(StaffMember) {
    t.Abstract();
    t.Property("Hired", &StaffMember::Hired);
    t.Property("Walking", &StaffMember::Walking);
}

bool StaffMember::Hired() const {
    return GetGameObject().ActiveInHierarchy();
}

bool StaffMember::Walking() const {
    const Engine::NavAgent* agent = m_agent.Get();
    // Squares are compared to spare a root; a speed of 0.05 or less counts as standing.
    return agent && agent->canMove && glm::length2(agent->Velocity()) > 0.05f * 0.05f;
}

void StaffMember::Awake() {
    m_agent = GetComponent<Engine::NavAgent>();
    m_animator = GetComponent<Engine::Animator>();
}

void StaffMember::LateUpdate() {
    Engine::Animator* animator = m_animator.Get();
    if (!animator) return;
    const bool walking = Walking();
    if (animator->GetBool(WALKING_PARAMETER) != walking)
        animator->SetBool(WALKING_PARAMETER, walking);
}

void StaffMember::WalkTo(const glm::vec3& point) {
    if (Engine::NavAgent* agent = m_agent.Get()) {
        // A cashier at its post or a stocker giving way has movement turned off, so a new walk
        // turns it on again.
        agent->SetCanMove(true);
        agent->SetDestination(point);
    }
}

bool StaffMember::Arrived() const {
    const Engine::NavAgent* agent = m_agent.Get();
    // A path still being worked out does not count as arrival, so callers do not act on it too
    // early.
    return agent && agent->HasDestination() && !agent->PathPending() &&
           agent->HasReachedDestination();
}

int StaffMember::LevelOf(const HelperUpgrade* upgrade) {
    return upgrade ? upgrade->level : 0;
}

}  // namespace Orvane::Staff
