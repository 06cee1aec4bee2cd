/*
 * Stores a material's shader inputs by name and counts changes so that cached draw state can be
 * told from stale state. The names "_Color" and "_MainTex" lead to public fields, while other
 * names live in small lists searched in order. Setters raise the version, and getters return a
 * fallback for a missing name.
 */
#include "engine/render/Material.h"

#include <cmath>

#include "engine/core/Log.h"

namespace Engine {

ENGINE_REGISTER(Material) {
    t.Field("shader", &Material::shader);
    t.Field("color", &Material::color);
    t.Field("mainTexture", &Material::mainTexture);
    t.Field("mainTextureScale", &Material::mainTextureScale).Range(-10000, 10000);
    t.Field("mainTextureOffset", &Material::mainTextureOffset).Range(-10000, 10000);
    t.Field("properties", &Material::properties).MaxLength(64);
    t.Field("rimColor", &Material::rimColor);
}

// The member-wise copy brings the source's cached draw state along, so that is reset. Version 1
// against stateVersion 0 marks the clone's cache as out of date from the start.
std::shared_ptr<Material> Material::Clone() const {
    auto copy = std::make_shared<Material>(*this);
    copy->SetAssetPath("");
    copy->stateId = 0;
    copy->stateVersion = 0;
    copy->m_version = 1;
    return copy;
}

// Rounds rather than truncates, so a stored 1.9999 reads as 2, not 1.
int Material::GetInt(std::string_view name) const {
    return static_cast<int>(std::lround(GetFloat(name)));
}

void Material::SetFloat(std::string_view name, float value) {
    for (auto& [k, v] : properties.entries)
        if (k == name) {
            // Writing an equal value leaves the version alone, so repeated sets keep the cached
            // state usable. SetColor and SetTexture count every call as a change.
            if (v != value) {
                v = value;
                MarkChanged();
            }
            return;
        }
    properties.entries.emplace_back(std::string(name), value);
    MarkChanged();
}

float Material::GetFloat(std::string_view name, float fallback) const {
    for (auto& [k, v] : properties.entries)
        if (k == name) return v;
    return fallback;
}

// Looks through the float entries alone; a name stored just by SetColor or SetTexture gives false.
bool Material::HasProperty(std::string_view name) const {
    for (auto& e : properties.entries)
        if (e.first == name) return true;
    return false;
}

void Material::SetColor(std::string_view name, Color value) {
    MarkChanged();
    if (name == "_Color") {
        color = value;
        return;
    }
    for (auto& [k, v] : m_colors.entries)
        if (k == name) {
            v = value;
            return;
        }
    m_colors.entries.emplace_back(std::string(name), value);
}

Color Material::GetColor(std::string_view name) const {
    if (name == "_Color") return color;
    for (auto& [k, v] : m_colors.entries)
        if (k == name) return v;
    // A missing colour reads as transparent black, the same as a stored one with four zeros.
    return {0, 0, 0, 0};
}

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture2D> texture) {
    MarkChanged();
    if (name == "_MainTex") {
        mainTexture = std::move(texture);
        return;
    }
    for (auto& [k, v] : m_textures.entries)
        if (k == name) {
            v = std::move(texture);
            return;
        }
    m_textures.entries.emplace_back(std::string(name), std::move(texture));
}

std::shared_ptr<Texture2D> Material::GetTexture(std::string_view name) const {
    if (name == "_MainTex") return mainTexture;
    for (auto& [k, v] : m_textures.entries)
        if (k == name) return v;
    return nullptr;
}

void Material::SetMainTextureScale(glm::vec2 scale) {
    if (scale == mainTextureScale) return;
    mainTextureScale = scale;
    MarkChanged();
}

}  // namespace Engine
