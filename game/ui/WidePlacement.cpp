/*
 * Switches a rectangle between its loaded layout, saved in Awake, and the wide one, polling the
 * screen size in each Update.
 */
#include "game/ui/WidePlacement.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"

namespace Orvane {

ENGINE_REGISTER(WidePlacement) {
    t.Field("wideAnchor", &WidePlacement::wideAnchor).Range(0, 1);
    t.Field("widePivot", &WidePlacement::widePivot).Range(0, 1);
    t.Field("widePosition", &WidePlacement::widePosition).Range(-100000, 100000);
}

void WidePlacement::Awake() {
    m_rect = GetGameObject().GetComponent<Engine::RectTransform>();
    if (!m_rect) return;
    m_anchorMin = m_rect->anchorMin;
    m_anchorMax = m_rect->anchorMax;
    m_pivot = m_rect->pivot;
    m_position = m_rect->anchoredPosition;
}

void WidePlacement::Update() {
    if (!m_rect) return;
    const glm::ivec2 screen = GetWorld().GetService<Engine::Input>().ScreenSize();
    // A square screen counts as tall.
    const int wide = screen.x > screen.y ? 1 : 0;
    // The layout is written just when the orientation flips, and once on the first Update because
    // m_wide starts at -1. Between flips, changes made elsewhere to the rectangle are not
    // overwritten.
    if (wide == m_wide) return;
    m_wide = wide;
    m_rect->anchorMin = wide ? wideAnchor : m_anchorMin;
    m_rect->anchorMax = wide ? wideAnchor : m_anchorMax;
    m_rect->pivot = wide ? widePivot : m_pivot;
    m_rect->anchoredPosition = wide ? widePosition : m_position;
}

}  // namespace Orvane
