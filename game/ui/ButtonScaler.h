#pragma once
// Punches a UI button when it is clicked: its local scale grows by scaleBy on each axis and comes
// back (two yoyo halves of `duration`). A new click first snaps a running punch back to its start.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace Engine {
class Button;
class ValidationReport;
}  // namespace Engine

namespace Orvane::UI {

class ButtonScaler : public Engine::Component {
    ENGINE_TYPE(ButtonScaler)
public:
    float scaleBy = 0.0f;    // added to each axis of the local scale at the peak
    float duration = 0.07f;  // seconds of each half of the punch
    Engine::Ease ease = Engine::Ease::InOutSine;

    const Engine::Tween& LatestTween() const { return m_tween; }

    void Awake() override;
    void OnDestroy() override;

    static void Check(const ButtonScaler& s, Engine::ValidationReport& r);

private:
    void Scale();

    Engine::Ref<Engine::Button> m_button;
    Engine::Tween m_tween;
    int m_listener = 0;
};

}  // namespace Orvane::UI
