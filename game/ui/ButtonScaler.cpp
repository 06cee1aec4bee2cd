/*
 * Plays a punch on the object's own transform at each click of its Button. Awake finds the button
 * and subscribes Scale, which rewinds the latest punch and starts a fresh one; OnDestroy takes the
 * subscription back. The tween handle is kept between clicks so that the next one can rewind it.
 */
#include "game/ui/ButtonScaler.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Codecs.h"
#include "engine/tween/TweenCodecs.h"
#include "engine/ui/Button.h"

namespace Orvane::UI {

ENGINE_REGISTER(ButtonScaler) {
    t.Field("scaleBy", &ButtonScaler::scaleBy).Range(-10, 10);
    t.Field("duration", &ButtonScaler::duration).Range(0, 60);
    t.Field("ease", &ButtonScaler::ease);
    t.DumpOnly("m_button", &ButtonScaler::m_button);
    t.DumpOnly("m_tween", &ButtonScaler::m_tween);
    t.Validate(&ButtonScaler::Check);
}

void ButtonScaler::Check(const ButtonScaler& s, Engine::ValidationReport& r) {
    if (!s.GetGameObject().GetComponent<Engine::Button>())
        r.Error("scaleBy", "its object needs a Button whose clicks it punches");
    // Written as a negated comparison so that NaN is reported too.
    if (!(s.duration >= 0.0f)) r.Error("duration", "duration is seconds and must be 0 or more");
}

void ButtonScaler::Awake() {
    m_button = GetComponent<Engine::Button>();
    if (!m_button) {
        Engine::Log::Error("ButtonScaler on \"" + GetGameObject().Path() +
                           "\": the object has no Button to punch; add one or remove the scaler");
        return;
    }
    m_listener = m_button->onClick.AddListener([this] { Scale(); });
}

void ButtonScaler::OnDestroy() {
    // The listener captures a bare this, so it must not outlive the component. If Awake found no
    // button, the Ref is null and m_listener goes unused.
    if (Engine::Button* button = m_button.Get()) button->onClick.RemoveListener(m_listener);
}

// The rewind matters because the new tween is relative to the current scale. With scaleBy 0.2, a
// click at scale 1.1 would otherwise peak at 1.3 and settle at 1.1 instead of 1.
void ButtonScaler::Scale() {
    // A finished punch is gone already and its rewind does nothing.
    if (m_tween) m_tween.Rewind(true);
    auto& tweens = GetWorld().GetService<Engine::TweenManager>();
    m_tween = tweens.LocalScale(GetTransform(), glm::vec3(scaleBy), duration)
                  .SetRelative(true)
                  .SetLoops(2, Engine::LoopType::Yoyo)
                  .SetEase(ease)
                  .SetLink(*this);
    m_tween.Play();
}

}  // namespace Orvane::UI
