#pragma once
// Line segments for the physics and navigation debug view, in world space (metres).

#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Color.h"

namespace Engine {

class World;

struct DebugLine {
    glm::vec3 a;
    glm::vec3 b;
    Color c;
};

namespace DebugColors {
inline constexpr Color SOLID{0.2f, 0.9f, 0.3f, 1.0f};
inline constexpr Color TRIGGER{1.0f, 0.6f, 0.1f, 1.0f};
inline constexpr Color CHARACTER{0.3f, 0.6f, 1.0f, 1.0f};
inline constexpr Color NAV_EDGE{0.1f, 0.8f, 0.9f, 1.0f};
inline constexpr Color NAV_AGENT{1.0f, 0.2f, 0.8f, 1.0f};
}  // namespace DebugColors

// Outlines of every enabled collider of the world (triggers and character bodies in their own
// colours). Appends to `out`.
void CollectPhysicsDebugLines(World& world, std::vector<DebugLine>& out);
// Polygon edges of the world's navigation mesh and each agent's way to its target. Appends.
void CollectNavDebugLines(World& world, std::vector<DebugLine>& out);

}  // namespace Engine
