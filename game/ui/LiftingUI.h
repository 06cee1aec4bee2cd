#pragma once
// A HUD panel that slides between its closed position (where the scene places it) and its open
// position (the same x, y mirrored across its anchor's horizontal line). A slide already running
// is left alone; the slide started last decides where the panel ends.

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace Engine {
class RectTransform;
class ValidationReport;
}  // namespace Engine

namespace Orvane::UI {

class LiftingUI : public Engine::Component {
    ENGINE_TYPE(LiftingUI)
public:
    float moveDuration = 0.0f;  // seconds of one slide
    Engine::Ease loopEase = Engine::Ease::Unset;

    // Slide up into view / back down. Need Start to have run (it records the two positions).
    void Open();
    void Close();
    // Closed without a slide: any slide stops and the panel is at its closed position now (for
    // a panel that comes back into view while the screen is covered).
    void CloseAtOnce();
    // The latest slide (or CloseAtOnce) went up.
    bool IsOpen() const { return m_open; }

    glm::vec2 DownPosition() const { return m_downPosition; }
    glm::vec2 UpPosition() const { return m_upPosition; }

    void Start() override;

    static void Check(const LiftingUI& ui, Engine::ValidationReport& r);

private:
    void SlideTo(glm::vec2 position);

    Engine::Ref<Engine::RectTransform> m_rectTransform;
    glm::vec2 m_downPosition{0.0f};  // anchored position, canvas units
    glm::vec2 m_upPosition{0.0f};
    bool m_open = false;
    Engine::Tween m_slide;
};

}  // namespace Orvane::UI
