#include "app/autoplay/Steering.h"

#include <cmath>

#include "engine/core/PortableMath.h"
#include "engine/nav/Nav.h"

namespace App::Autoplay {

namespace {
float FlatDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}
}  // namespace

glm::vec2 StickTowards(const glm::vec3& from, const glm::vec3& to, float cameraYawDegrees) {
    const glm::vec2 d(to.x - from.x, to.z - from.z);
    if (glm::dot(d, d) < 1e-10f) return glm::vec2(0.0f);
    // The player faces the stick's heading plus the camera's yaw, so the stick takes the world
    // heading minus that yaw.
    const float heading = Engine::PortableMath::Atan2(d.x, d.y) - glm::radians(cameraYawDegrees);
    glm::vec2 stick(Engine::PortableMath::Sin(heading), Engine::PortableMath::Cos(heading));
    // A component that is zero within rounding stays exactly zero, so straight walks stay straight.
    if (std::abs(stick.x) < 1e-6f) stick.x = 0.0f;
    if (std::abs(stick.y) < 1e-6f) stick.y = 0.0f;
    return stick;
}

void PathFollower::Start(Engine::NavigationWorld* nav, const glm::vec3& from,
                         const glm::vec3& goal) {
    m_goal = goal;
    m_arrived = false;
    m_active = true;
    m_next = 1;
    m_progressMark = from;
    m_sinceProgress = 0.0f;
    if (!nav || !nav->FindPath(from, goal, m_corners)) {
        m_corners.assign({from, goal});
    } else if (FlatDistance(m_corners.back(), goal) > 0.05f) {
        // The mesh ends short of the goal (the goal sits in a zone beside an obstacle, or the
        // mesh keeps a margin from walls): the last stretch is walked straight.
        m_corners.push_back(goal);
    }
}

glm::vec2 PathFollower::Step(Engine::NavigationWorld* nav, const glm::vec3& position,
                             float cameraYaw, float arrive, float dt) {
    if (!m_active) return glm::vec2(0.0f);
    if (FlatDistance(position, m_goal) <= arrive) {
        m_arrived = true;
        return glm::vec2(0.0f);
    }
    m_arrived = false;
    // Stuck: little progress for a while. Sidestep briefly, then plan again from here.
    m_sinceProgress += dt;
    if (FlatDistance(position, m_progressMark) > 0.2f) {
        m_progressMark = position;
        m_sinceProgress = 0.0f;
    }
    if (m_backOff > 0.0f) {
        m_backOff -= dt;
        const glm::vec3 ahead = m_next < m_corners.size() ? m_corners[m_next] : m_goal;
        glm::vec2 d(ahead.x - position.x, ahead.z - position.z);
        if (glm::dot(d, d) < 1e-8f) d = {1.0f, 0.0f};
        d = glm::normalize(d);
        // Half back, half sideways.
        const glm::vec2 side(-d.y * static_cast<float>(m_side), d.x * static_cast<float>(m_side));
        const glm::vec2 away = side - d;
        if (m_backOff <= 0.0f) Start(nav, position, m_goal);
        return StickTowards(position, position + glm::vec3(away.x, 0.0f, away.y), cameraYaw);
    }
    if (m_sinceProgress > STUCK_TIME) {
        m_sinceProgress = 0.0f;
        m_backOff = 0.4f;
        m_side = -m_side;
        ++m_replans;
    }
    while (m_next + 1 < m_corners.size() &&
           FlatDistance(position, m_corners[m_next]) <= CORNER_REACH)
        ++m_next;
    const glm::vec3& target = m_next < m_corners.size() ? m_corners[m_next] : m_goal;
    return StickTowards(position, target, cameraYaw);
}

}  // namespace App::Autoplay
