#pragma once
// What the UI overlay asks the renderer to draw each frame: screen quads in pixels (origin at the
// top left, y down), in back-to-front order, and world-space quads (sprites, text) in the 3D
// scene. The UI layer fills the lists; the renderer draws them after the 3D pass.

#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Color.h"

namespace Engine {

class Texture2D;

struct UiQuad {
    glm::vec2 min{0.0f};                   // top-left corner, pixels
    glm::vec2 max{0.0f};                   // bottom-right corner, pixels
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};  // u0, v0, u1, v1 (v0 at the top)
    Color color;
    const Texture2D* texture = nullptr;  // null: plain colour
    // Screen-space clip rectangle (min.x, min.y, max.x, max.y); zero size: no clipping.
    glm::vec4 clip{0.0f};
};

struct WorldQuad {
    glm::vec3 corners[4];  // top-left, top-right, bottom-right, bottom-left, world metres
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};
    Color color;
    const Texture2D* texture = nullptr;
};

struct UiDrawList {
    std::vector<UiQuad> screen;
    std::vector<WorldQuad> world;
    void Clear() {
        screen.clear();
        world.clear();
    }
};

}  // namespace Engine
