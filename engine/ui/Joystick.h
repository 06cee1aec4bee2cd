#pragma once
// The floating on-screen thumb-stick. A press that no UI element takes puts the stick's base
// under the finger; dragging moves the knob up to `radius` from the centre and gives the two
// axes (each -1..1, zero inside the dead zone), which feed Input::StickAxes(). Releasing the
// pointer zeroes them. The base and knob are drawn through the UI draw list while held.
//
// Sizes are canvas units of the canvas above the stick (the default 1080 x 1920 canvas when
// there is none); the axes are y up (dragging up gives vertical > 0).

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"

namespace Engine {

class Input;

class Joystick final : public Component {
    ENGINE_TYPE(Joystick)
public:
    float deadZone = 0.1f;   // fraction of the radius below which the axes read zero
    float radius = 150.0f;   // canvas units the knob travels from the centre
    float knobSize = 0.45f;  // knob radius as a fraction of `radius`
    Color baseColor{1.0f, 1.0f, 1.0f, 0.45f};
    Color knobColor{1.0f, 1.0f, 1.0f, 0.85f};
    // A rim drawn behind the base and the knob, so a pale stick still shows on a pale floor
    // (fully transparent: none). Its width is outlineWidth canvas units.
    Color outlineColor{0.0f, 0.0f, 0.0f, 0.0f};
    float outlineWidth = 6.0f;

    float Horizontal() const { return m_axes.x; }
    float Vertical() const { return m_axes.y; }
    glm::vec2 Axes() const { return m_axes; }
    bool IsHeld() const { return m_held; }
    // Centre of the base and of the knob, screen pixels (y down), while held.
    glm::vec2 Origin() const { return m_origin; }
    glm::vec2 KnobPosition() const { return m_knob; }
    // Screen pixels per canvas unit used by the latest drag.
    float Scale() const { return m_scale; }

    // Called by the UI service each frame after it routed the pointer.
    void HandlePointer(Input& input, bool pressTakenByUi, float scale);

    void OnEnable() override;
    void OnDisable() override;

private:
    void Release(Input& input);

    glm::vec2 m_axes{0.0f};
    glm::vec2 m_origin{0.0f};
    glm::vec2 m_knob{0.0f};
    float m_scale = 1.0f;
    bool m_held = false;
};

}  // namespace Engine
