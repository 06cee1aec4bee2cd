#pragma once
// A sprite: a rectangle of a texture with an optional 9-slice border, drawn by UI images and
// world-space sprite renderers. Procedural sprites (rounded rectangle, circle, ring, arrow, the
// hand of a software cursor) are made on first use and shared; scene data names them as {"shape":
// "roundedRect", "radius": 24}.

#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/data/Codecs.h"
#include "engine/render/Texture.h"

namespace Engine {

class Sprite {
public:
    std::shared_ptr<Texture2D> texture;
    glm::vec4 rect{0.0f};  // x, y, width, height in texture pixels (y down from the top row)
    glm::vec4 border{
        0.0f};  // 9-slice insets left, top, right, bottom in texture pixels; 0: stretch
    // Texture pixels per canvas unit: a border of b pixels is drawn b / pixelsPerUnit units wide.
    float pixelsPerUnit = 1.0f;

    // u0, v0, u1, v1 of the sprite's rectangle (v0 at the top).
    glm::vec4 UV() const;
    bool Sliced() const { return border != glm::vec4(0.0f); }
    // The scene-data description this sprite was made from (a JSON object), or null.
    const nlohmann::json& Description() const { return m_description; }

    // The whole texture (or a rectangle of it) as a sprite.
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture2D> texture,
                                               glm::vec4 rect = glm::vec4(0.0f),
                                               glm::vec4 border = glm::vec4(0.0f));
    // A white rounded rectangle, 9-sliced so the corners keep `radius` canvas units at any size.
    static std::shared_ptr<Sprite> RoundedRect(float radius);
    static std::shared_ptr<Sprite> Circle();
    // A ring whose band is `thickness` of the outer radius (0..1).
    static std::shared_ptr<Sprite> Ring(float thickness);
    // An arrow pointing "up", "down", "left" or "right".
    static std::shared_ptr<Sprite> Arrow(std::string_view direction);

    // Makes (or finds the shared copy of) the sprite a description names:
    //   {"shape": "roundedRect", "radius": 24}, {"shape": "circle"},
    //   {"shape": "ring", "thickness": 0.2}, {"shape": "arrow", "direction": "up"},
    //   {"shape": "hand", "pose": "point" | "press"} (white with a dark outline, its fingertip at
    //   the top-left corner).
    // Null, with the reason in `why`, when the description is wrong.
    static std::shared_ptr<Sprite> FromDescription(const nlohmann::json& j, std::string& why);
    // The texture memory all described sprites may take together (sprites no longer used are
    // dropped to make room); SceneBudgets::MAX_SPRITE_TEXTURE_BYTES unless set. Returns the old
    // one.
    static size_t SetTextureBudget(size_t bytes);
    // Forgets the described sprites nothing else holds.
    static void DropUnused();
    // The texture memory the described sprites take now.
    static size_t TextureBytes();

private:
    nlohmann::json m_description;
};

template <>
struct Codec<std::shared_ptr<Sprite>> {
    static const char* Expected() {
        return "a sprite ({\"shape\": \"roundedRect\" | \"circle\" | \"ring\" | \"arrow\" | "
               "\"hand\", ...} or null)";
    }
    static void Read(const Json& v, std::shared_ptr<Sprite>& out, LoadContext& ctx,
                     const std::string& ptr);
    static Json Write(const std::shared_ptr<Sprite>& s, DumpContext&);
    static void Copy(const std::shared_ptr<Sprite>& s, std::shared_ptr<Sprite>& d, CloneContext&) {
        d = s;
    }
};

}  // namespace Engine
