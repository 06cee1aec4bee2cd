#pragma once
// How the bot walks: the stick value that sends the player towards a point, and a follower that
// walks the corners of a navigation path, replans when the goal moves and backs out when stuck.

#include <vector>

#include <glm/glm.hpp>

namespace Engine {
class NavigationWorld;
}

namespace App::Autoplay {

// Stick axes (each -1..1, unit length) that make the player walk along the world direction from
// `from` to `to` on the floor, for a player whose movement turns the stick by the camera's yaw
// (degrees). Zero when the two points coincide on the floor.
glm::vec2 StickTowards(const glm::vec3& from, const glm::vec3& to, float cameraYawDegrees);

class PathFollower {
public:
    // Metres from a corner at which the walk turns to the next one.
    static constexpr float CORNER_REACH = 0.25f;
    // Seconds without 0.2 m of progress that count as stuck.
    static constexpr float STUCK_TIME = 1.0f;

    // Plans a walk to `goal` (over the mesh when there is one, else straight) and starts it.
    void Start(Engine::NavigationWorld* nav, const glm::vec3& from, const glm::vec3& goal);
    // The stick for this frame from the player's position; zero once within `arrive` metres of
    // the goal on the floor. `dt` is the frame's seconds (for the stuck test).
    glm::vec2 Step(Engine::NavigationWorld* nav, const glm::vec3& position, float cameraYaw,
                   float arrive, float dt);
    bool Arrived() const { return m_arrived; }
    const glm::vec3& Goal() const { return m_goal; }
    const std::vector<glm::vec3>& Corners() const { return m_corners; }
    bool Active() const { return m_active; }
    void Stop() { m_active = false; }
    int Replans() const { return m_replans; }

private:
    std::vector<glm::vec3> m_corners;
    size_t m_next = 0;
    glm::vec3 m_goal{0.0f};
    glm::vec3 m_progressMark{0.0f};
    float m_sinceProgress = 0.0f;
    float m_backOff = 0.0f;  // seconds left of a sidestep out of a jam
    int m_side = 1;
    int m_replans = 0;
    bool m_arrived = false;
    bool m_active = false;
};

}  // namespace App::Autoplay
