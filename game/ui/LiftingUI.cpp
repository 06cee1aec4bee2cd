/*
 * Slides a panel between two anchored positions that Start derives from the scene. Open and Close
 * set the flag first and then start a tween through SlideTo, so IsOpen tells the direction and not
 * whether the panel has arrived.
 */
#include "game/ui/LiftingUI.h"

#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"
#include "engine/tween/TweenCodecs.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTweens.h"

namespace Orvane::UI {

ENGINE_REGISTER(LiftingUI) {
    t.Field("moveDuration", &LiftingUI::moveDuration).Range(0, 60);
    t.Field("loopEase", &LiftingUI::loopEase);
    t.DumpOnly("m_rectTransform", &LiftingUI::m_rectTransform);
    t.DumpOnly("m_downPosition", &LiftingUI::m_downPosition);
    t.DumpOnly("m_upPosition", &LiftingUI::m_upPosition);
    t.Method("Open", &LiftingUI::Open);
    t.Method("Close", &LiftingUI::Close);
    t.Method("CloseAtOnce", &LiftingUI::CloseAtOnce);
    t.DumpOnly("m_open", &LiftingUI::m_open);
    t.Validate(&LiftingUI::Check);
}

void LiftingUI::Check(const LiftingUI& ui, Engine::ValidationReport& r) {
    if (!ui.GetGameObject().GetComponent<Engine::RectTransform>())
        r.Error("moveDuration", "its object needs a RectTransform (a panel of the overlay)");
    // Written as a negated comparison so that NaN is reported too.
    if (!(ui.moveDuration >= 0.0f))
        r.Error("moveDuration", "moveDuration is seconds and must be 0 or more");
}

void LiftingUI::Start() {
    m_rectTransform = GetComponent<Engine::RectTransform>();
    if (!m_rectTransform) return;
    m_downPosition = m_rectTransform->anchoredPosition;
    // A panel placed at (30, -200) opens at (30, 200); one placed at y 0 would not move.
    m_upPosition = {m_downPosition.x, -m_downPosition.y};
}

void LiftingUI::SlideTo(glm::vec2 position) {
    Engine::RectTransform* rect = m_rectTransform.Get();
    if (!rect) return;
    m_slide = Engine::UiTweens::AnchorMove(*rect, position, moveDuration)
                  .SetEase(loopEase)
                  .SetLink(*this);
}

void LiftingUI::Open() {
    m_open = true;
    SlideTo(m_upPosition);
}

void LiftingUI::Close() {
    m_open = false;
    SlideTo(m_downPosition);
}

void LiftingUI::CloseAtOnce() {
    m_open = false;
    m_slide.Kill();
    Engine::RectTransform* rect = m_rectTransform.Get();
    if (!rect) return;
    // m_slide holds just the latest slide, so older ones are stopped through their target. This
    // must precede the write below, or a running slide would move the panel away again.
    GetWorld().GetService<Engine::TweenManager>().Kill(*rect);  // an earlier slide still running
    rect->anchoredPosition = m_downPosition;
}

}  // namespace Orvane::UI
