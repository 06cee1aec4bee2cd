#include "game/transitions/TransitionAnimation.h"

#include "engine/data/Codecs.h"
#include "engine/ui/UiTweens.h"

namespace Orvane::Transitions {

ENGINE_REGISTER(TransitionAnimation) {
    t.Field("onStart", &TransitionAnimation::onStart);
    t.Field("onComplete", &TransitionAnimation::onComplete);
}

ENGINE_REGISTER(FadeScreenTransitionAnimation) {
    t.Base<TransitionAnimation>();
    t.Field("onHalfway", &FadeScreenTransitionAnimation::onHalfway);
    t.Field("image", &FadeScreenTransitionAnimation::image).Required();
    t.Field("startColor", &FadeScreenTransitionAnimation::startColor);
    t.Field("endColor", &FadeScreenTransitionAnimation::endColor);
    t.Field("duration", &FadeScreenTransitionAnimation::duration).Range(0, 60);
}

void TransitionAnimation::StartTransition() { onStart.Invoke(); }

void TransitionAnimation::OnComplete() { onComplete.Invoke(); }

void FadeScreenTransitionAnimation::StartTransition() {
    onStart.Invoke();
    Engine::Image* target = image.Get();
    if (!target) return;  // the image is a required field; it can only be gone if destroyed
    target->SetColor(startColor);
    std::weak_ptr<int> alive = m_alive;
    Engine::Tween toCovered = Engine::UiTweens::ColorTo(*target, endColor, duration).OnComplete([this, alive] {
        if (!alive.expired()) onHalfway.Invoke();
    });
    Engine::Tween toClear = Engine::UiTweens::ColorTo(*target, startColor, duration).OnComplete([this, alive] {
        if (!alive.expired()) OnComplete();
    });
    Engine::Tweening::Sequence().Append(toCovered).Append(toClear);
}

}  // namespace Orvane::Transitions
