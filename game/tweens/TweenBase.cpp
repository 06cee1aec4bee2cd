/*
 * Runs the shared life of a tween component. A play has the derived class build and store a tween,
 * hooks its completion, announces the play and starts it. The backwards and rewind calls then act
 * on whichever tween was stored last.
 */
#include "game/tweens/TweenBase.h"

#include "engine/data/Codecs.h"
#include "engine/tween/TweenCodecs.h"

namespace Orvane::Tweens {

ENGINE_REGISTER(TweenBase) {
    t.Abstract();
    t.Field("loopCount", &TweenBase::loopCount).Range(-1, 1000000);
    t.Field("loopDuration", &TweenBase::loopDuration).Range(0, 3600);
    t.Field("loopType", &TweenBase::loopType);
    t.Field("loopEase", &TweenBase::loopEase);
    t.Field("delay", &TweenBase::delay).Range(0, 3600);
    t.Field("playOnAwake", &TweenBase::playOnAwake);
    t.Field("eventsOnPlayTween", &TweenBase::eventsOnPlayTween);
    t.Field("eventsOnComplete", &TweenBase::eventsOnComplete);
    t.Property("Tweener", &TweenBase::Tweener);
    t.Property("IsComplete", &TweenBase::IsComplete);
    t.Method("PlayTween", &TweenBase::PlayTween);
    t.Method("PlayBackwards", &TweenBase::PlayBackwards);
    t.Method("Rewind", &TweenBase::Rewind);
}

void TweenBase::Awake() {
    if (playOnAwake) PlayTween();
}

// Reaches only the latest tween; earlier ones still running rely on the link set in
// ApplyCommonSettings.
void TweenBase::OnDestroy() {
    // Stops where it is; no completion event.
    m_tweener.Kill(false);
}

void TweenBase::PlayTween() {
    SetTweener();
    // Hooked after SetTweener, which replaces the stored tween; any earlier and the handler would
    // land on the previous one.
    m_tweener.OnComplete([this] { Complete(); });
    eventsOnPlayTween.Invoke();
    m_tweener.Play();
}

void TweenBase::PlayBackwards() {
    m_tweener.PlayBackwards();
}

void TweenBase::Rewind() {
    m_tweener.Rewind(true);
}

void TweenBase::AddDelegateOnComplete(std::function<void()> callback) {
    eventsOnComplete.AddListener(std::move(callback));
}

void TweenBase::Complete() {
    // Set before the event, so listeners already read IsComplete as true.
    m_isComplete = true;
    eventsOnComplete.Invoke();
}

Engine::Tween TweenBase::ApplyCommonSettings(Engine::Tween tween) const {
    // Linked to this component as well as to the transform: an earlier tween still running when
    // the component goes must not call back into it.
    return tween.SetLoops(loopCount, loopType)
        .SetEase(loopEase)
        .SetDelay(delay)
        .SetLink(const_cast<TweenBase&>(*this));
}

}  // namespace Orvane::Tweens
