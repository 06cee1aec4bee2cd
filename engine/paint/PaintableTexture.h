#pragma once
// A surface that decal tools paint on. The surface is the object's local XZ plane, centred on the
// object, `size` metres wide (x) and deep (z); u runs along +X and row 0 of the texture lies at the
// +Z edge. Paint lands in the texture the object's renderer shows in `slot` (looked up when
// painting starts, so a texture replaced at run time is painted), and only where the local mask
// allows.

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"
#include "engine/render/Texture.h"

namespace Engine {

class PaintableTexture : public Component {
    ENGINE_TYPE(PaintableTexture)
public:
    std::string slot = "_MainTex";         // material property whose texture receives the paint
    glm::vec2 size{1.0f, 1.0f};            // painted area in local units (x by z)
    float depth = 0.25f;                   // how far above or below the surface a tool still paints
    std::shared_ptr<Texture2D> localMask;  // red x alpha = how much paint may land; none: all

    // Finds the texture an object shows under a material property name; by default the texture
    // of the object's renderer's own material. Null restores the default.
    using SlotLookup = std::shared_ptr<Texture2D> (*)(GameObject& object, const std::string& slot);
    static void SetSlotLookup(SlotLookup lookup);

    void SetLocalMask(std::shared_ptr<Texture2D> mask) { localMask = std::move(mask); }
    // Paints into this texture instead of the renderer's (tests, custom set-ups).
    void SetTarget(std::shared_ptr<Texture2D> texture) { m_target = std::move(texture); }
    // The texture paint goes to now: the explicit target, else the renderer's slot texture.
    std::shared_ptr<Texture2D> Target();

    // Surface coordinates (0..1 each, v = 0 at the +Z edge) of a world point, and its height above
    // the surface in local units. False when the point is outside the painted area.
    bool WorldToSurface(const glm::vec3& world, glm::vec2& uv, float& height) const;
    // The same coordinates without the bounds check: points beside the area fall outside 0..1.
    glm::vec2 SurfacePoint(const glm::vec3& world, float& height) const;

    // Paints a disc of `radius` local units at a surface point (no mask check outside this call).
    // A radius of 0 or less paints nothing.
    void Stamp(const glm::vec2& uv, float radius, const Color& color);
    // Paints every point within `radius` of the segment a-b (a bar with round ends).
    void StampSegment(const glm::vec2& a, const glm::vec2& b, float radius, const Color& color);
    // Paints a stroke from a to b with overlapping discs, so a fast sweep leaves no gaps.
    void Stroke(const glm::vec2& a, const glm::vec2& b, float radius, const Color& color);
    // Sweeps a bar from (fromA, fromB) to (toA, toB), its ends moving in step, without gaps.
    void SweepSegment(const glm::vec2& fromA, const glm::vec2& fromB, const glm::vec2& toA,
                      const glm::vec2& toB, float radius, const Color& color);

    void OnEnable() override;
    void OnDisable() override;

    // Every enabled paintable of the current world, for the tools.
    static const std::vector<PaintableTexture*>& Active();

private:
    std::shared_ptr<Texture2D> m_target;
};

}  // namespace Engine
