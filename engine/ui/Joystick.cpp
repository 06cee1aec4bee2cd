/*
 * Turns a pointer drag into a two-axis stick value. While enabled, the component is registered
 * with UiSystem. HandlePointer takes an unclaimed press as the stick's origin, then feeds Input on
 * each call until the pointer is let go, when Release feeds a single zero.
 */
#include "engine/ui/Joystick.h"

#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"

namespace Engine {

ENGINE_REGISTER(Joystick) {
    t.Property("horizontal", &Joystick::Horizontal);
    t.Property("vertical", &Joystick::Vertical);
    t.Field("deadZone", &Joystick::deadZone).Range(0, 1);
    t.Field("radius", &Joystick::radius).Range(1, 10000);
    t.Field("knobSize", &Joystick::knobSize).Range(0, 10000);
    t.Field("baseColor", &Joystick::baseColor);
    t.Field("knobColor", &Joystick::knobColor);
    t.Field("outlineColor", &Joystick::outlineColor);
    t.Field("outlineWidth", &Joystick::outlineWidth).Range(0, 1000);
    t.Property("IsHeld", &Joystick::IsHeld);
}

void Joystick::OnEnable() {
    GetWorld().GetService<UiSystem>().AddJoystick(*this);
}

void Joystick::OnDisable() {
    // Disabling in mid-drag must feed the zero here, or Input would keep the last stick value.
    if (Input* input = GetWorld().FindService<Input>(); input && m_held) Release(*input);
    m_held = false;
    m_axes = glm::vec2(0.0f);
    GetWorld().GetService<UiSystem>().RemoveJoystick(*this);
}

void Joystick::Release(Input& input) {
    m_held = false;
    m_axes = glm::vec2(0.0f);
    // Zeroed once: a stick value from a script is held until replaced and must not be stomped
    // on every frame the on-screen stick is idle.
    input.FeedStick(glm::vec2(0.0f));
}

void Joystick::HandlePointer(Input& input, bool pressTakenByUi, float scale) {
    if (input.PointerPressed() && !pressTakenByUi && !m_held) {
        m_held = true;
        m_origin = input.PointerPosition();
    }
    if (!m_held) return;
    if (!input.PointerHeld()) {
        Release(input);
        return;
    }
    m_scale = scale > 0.0f ? scale : 1.0f;
    // The lower bound keeps the division below finite for a zero radius. With radius 150 and scale
    // 0.5 the reach is 75 pixels: a drag of 150 to the right has length 2, is cut to (1, 0) and
    // leaves the knob 75 pixels from the origin.
    const float reach = std::max(radius, 1e-3f) * m_scale;  // pixels
    const glm::vec2 d = input.PointerPosition() - m_origin;
    glm::vec2 v{d.x / reach, -d.y / reach};  // y up
    const float length = glm::length(v);
    if (length > 1.0f) v /= length;
    m_knob = m_origin + glm::vec2(v.x, -v.y) * reach;
    m_axes = length < deadZone ? glm::vec2(0.0f) : glm::clamp(v, glm::vec2(-1.0f), glm::vec2(1.0f));
    input.FeedStick(m_axes);
}

}  // namespace Engine
