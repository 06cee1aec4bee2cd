/*
 * Runs a transition as a chain of events: onStart at once, then, for the fade, onHalfway when the
 * image reaches endColor and onComplete when it is back at startColor. Both kinds start through
 * BeginStart, which blocks re-entry only while the onStart listeners run.
 */
#include "game/transitions/TransitionAnimation.h"

#include "engine/core/Log.h"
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

bool TransitionAnimation::BeginStart() {
    if (m_starting) {
        const std::string chain = Engine::EventList::ActiveCalls();
        Engine::Log::Error("a screen transition was started again from inside its own start" +
                           (chain.empty() ? std::string() : " (through " + chain + ")") +
                           "; the inner start is skipped");
        return false;
    }
    // Set around the Invoke so that a listener calling StartTransition again gets false instead of
    // recursing without end.
    m_starting = true;
    onStart.Invoke();
    m_starting = false;
    return true;
}

void TransitionAnimation::StartTransition() {
    BeginStart();
}

void TransitionAnimation::OnComplete() {
    onComplete.Invoke();
}

void FadeScreenTransitionAnimation::StartTransition() {
    if (!BeginStart()) return;
    Engine::Image* target = image.Get();
    // onStart has already run by now; without an image neither onHalfway nor onComplete follows.
    if (!target) return;  // the image is a required field; it can only be gone if destroyed
    target->SetColor(startColor);
    // The lambdas hold a raw `this`, so they test this token first in case the owner is destroyed
    // mid-fade.
    std::weak_ptr<int> alive = m_alive;
    Engine::Tween toCovered =
        Engine::UiTweens::ColorTo(*target, endColor, duration).OnComplete([this, alive] {
            if (!alive.expired()) onHalfway.Invoke();
        });
    Engine::Tween toClear =
        Engine::UiTweens::ColorTo(*target, startColor, duration).OnComplete([this, alive] {
            if (!alive.expired()) OnComplete();
        });
    // Appended one after the other: with a duration of 0.5, onHalfway comes 0.5 seconds into the
    // sequence and OnComplete at 1 second.
    Engine::Tweening::Sequence().Append(toCovered).Append(toClear);
}

}  // namespace Orvane::Transitions
