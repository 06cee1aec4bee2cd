#pragma once
// The root of a screen overlay. Everything under it is laid out in canvas units: the reference
// resolution (1080 x 1920, portrait) scaled to the screen as a phone UI does, matching the width,
// the height or a blend of the two. Canvases draw over the 3D scene in sortOrder, then in
// hierarchy order.

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"

namespace Engine {

class Canvas final : public Component {
    ENGINE_TYPE(Canvas)
public:
    glm::vec2 referenceResolution{1080.0f, 1920.0f};  // canvas units across the reference screen
    // 0: the screen width decides the scale, 1: the height; between: a geometric blend.
    float matchWidthOrHeight = 0.5f;
    int sortOrder = 0;  // higher draws later (on top)
    // True: the reference rectangle always fits whole on the screen, whatever its shape. The
    // scale is the smaller of width and height ratios (matchWidthOrHeight is not used); on a
    // screen taller than the reference the canvas gains height, on a wider one it keeps the
    // reference width, centred, and what lies beside it is the 3D view's.
    bool fitReference = false;
    // With fitReference, on a screen wider than the reference the canvas spans the whole width
    // (at the same scale), so what is anchored to its sides sits at the screen's sides: a HUD
    // whose corners would otherwise crowd the middle of a landscape view.
    bool spanWidth = false;

    // Screen pixels per canvas unit, as of the latest layout.
    float ScaleFactor() const { return m_scaleFactor; }
    // The scale a canvas with these settings has on a screen of this size.
    static float ScaleFor(glm::vec2 reference, float match, glm::ivec2 screen);
    // The scale of this canvas on a screen of this size, either way.
    float ScaleOn(glm::ivec2 screen) const;
    // The canvas's rectangle on such a screen, pixels from the top left, y down: the whole
    // screen, or the centred column of a fitted canvas on a screen wider than the reference
    // (unless it spans the width).
    glm::vec4 AreaOn(glm::ivec2 screen) const;  // min x, min y, max x, max y

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiSystem;
    float m_scaleFactor = 1.0f;
    uint32_t m_order = 0;  // registration order, ties of sortOrder keep it
};

}  // namespace Engine
