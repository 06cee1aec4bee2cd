#pragma once
// Sprites and text placed in the 3D scene (price tags, floating money): quads at the object's
// position, either facing the camera or lying in the object's own x/y plane.

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTypes.h"

namespace Engine {

class SpriteRenderer final : public Component {
    ENGINE_TYPE(SpriteRenderer)
public:
    std::shared_ptr<Sprite> sprite;  // null: a plain rectangle
    Color color;
    glm::vec2 size{1.0f, 1.0f};   // metres, before the object's scale
    glm::vec2 pivot{0.5f, 0.5f};  // the point of the quad at the object's position (y up)
    bool faceCamera = false;      // false: the quad lies in the object's x/y plane

    void OnEnable() override;
    void OnDisable() override;
};

class WorldText final : public Component {
    ENGINE_TYPE(WorldText)
public:
    // Glyphs of world text are rasterised at this em size, pixels.
    static constexpr int RASTER_PIXELS = 64;

    std::string text;
    float fontSize = 0.5f;  // em height, metres
    Color color;
    TextAlignment alignment = TextAlignment::MiddleCenter;  // around the object's position
    bool faceCamera = true;

    void SetText(const std::string& value) { text = value; }
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiSystem;
    TextLayoutCache m_cache;
};

}  // namespace Engine
