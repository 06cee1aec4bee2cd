#pragma once
// The decal tool: while enabled and active it paints its colour onto every paintable surface
// under it, along the path it moved since the previous frame. Its footprint is a disc of
// `radius`, or, with a `length`, a bar with round ends along the tool's local Z axis (a roller or
// a squeegee): every point of the surface within `radius` of that segment is painted.

#include <unordered_map>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/paint/PaintableTexture.h"

namespace Engine {

class DecalPainter : public Component {
    ENGINE_TYPE(DecalPainter)
public:
    Color color{1, 0, 0, 1};
    float radius = 0.08f;  // metres, measured on the surface; more than 0 (checked at load)
    float length = 0.0f;   // metres along the tool's local Z; 0: a disc

    void SetColor(const Color& c) { color = c; }
    // Paints after everything moved this frame (tweens included).
    void LateUpdate() override;
    void OnDisable() override;

private:
    struct Last {
        Ref<PaintableTexture> surface;  // guards against a new surface at a reused address
        glm::vec2 a{0.0f}, b{0.0f};     // the footprint's two ends in surface coordinates
        bool valid = false;
    };
    // Where the tool was on each surface the previous frame.
    std::unordered_map<const PaintableTexture*, Last> m_last;
};

}  // namespace Engine
