#pragma once
// A material: which shader draws a surface and its inputs. Scene data names it as a data asset
// ({"type": "Material", "shader": "Lit", "color": [...], "mainTexture": ..., "properties": [...]}).
// Properties are read by name the way the shaders know them: "_Color" (the colour), "_MainTex"
// (the main texture), "_ActiveFresnel" (1: rim highlight on), "_Arc1" (filled arc, degrees).
//
// Shaders: "Lit" (soft key light, shadows, ambient), "Unlit" (flat colour and texture),
// "Arc" (unlit disc filled clockwise from twelve o'clock by "_Arc1" degrees).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/data/Asset.h"
#include "engine/data/Codecs.h"
#include "engine/data/TypeDecl.h"
#include "engine/render/Texture.h"

namespace Engine {

enum class ShaderKind : uint8_t { Lit, Unlit, Arc };
template <>
struct EnumNames<ShaderKind> {
    static const std::vector<std::pair<std::string_view, int>>& Get() {
        static const std::vector<std::pair<std::string_view, int>> s_names = {
            {"Lit", 0}, {"Unlit", 1}, {"Arc", 2}};
        return s_names;
    }
};

class Material : public Asset {
    ENGINE_TYPE(Material)
public:
    Material() = default;
    Material(const Material& other) = default;
    Material& operator=(const Material&) = delete;

    ShaderKind shader = ShaderKind::Lit;
    Color color;
    std::shared_ptr<Texture2D> mainTexture;  // null: plain white
    glm::vec2 mainTextureScale{1.0f};
    glm::vec2 mainTextureOffset{0.0f};
    Dictionary<std::string, float> properties;  // numbers and integer switches by name
    Color rimColor{1.0f, 1.0f, 0.85f, 1.0f};    // colour of the "_ActiveFresnel" highlight

    // A copy for one renderer (the textures stay shared, as they are assets of their own).
    std::shared_ptr<Material> Clone() const;

    void SetInt(std::string_view name, int value) { SetFloat(name, static_cast<float>(value)); }
    int GetInt(std::string_view name) const;  // rounded; 0 when missing
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name, float fallback = 0.0f) const;
    bool HasProperty(std::string_view name) const;
    // "_Color" is the main colour; other names are kept too.
    void SetColor(std::string_view name, Color value);
    Color GetColor(std::string_view name) const;
    void SetColor(Color value) { SetColor("_Color", value); }
    // "_MainTex" is the main texture; other names are kept too.
    void SetTexture(std::string_view name, std::shared_ptr<Texture2D> texture);
    std::shared_ptr<Texture2D> GetTexture(std::string_view name) const;
    void SetMainTextureScale(glm::vec2 scale);
    glm::vec2 MainTextureScale() const { return mainTextureScale; }

    ShaderKind Kind() const { return shader; }
    bool IsTransparent() const { return color.a < 0.999f || Kind() == ShaderKind::Arc; }

    // Bumped by every setter; the renderer keys its cached draw state on it. Direct writes to
    // the public fields should be followed by MarkChanged.
    uint32_t Version() const { return m_version; }
    void MarkChanged() { ++m_version; }

    // The renderer's cache: draw-state id and the version it was made for.
    mutable uint32_t stateId = 0;
    mutable uint32_t stateVersion = 0;

private:
    Dictionary<std::string, Color> m_colors;
    Dictionary<std::string, std::shared_ptr<Texture2D>> m_textures;
    uint32_t m_version = 1;
};

}  // namespace Engine
