#pragma once
// Scene-configured tween of the object's own transform. Every play builds a fresh tween from the
// current settings and from where the object stands at that moment; the previous tween is left to
// run (callers that replay rewind it first). The derived classes say what is animated.

#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/data/TypeDecl.h"
#include "engine/tween/Tween.h"

namespace Orvane::Tweens {

class TweenBase : public Engine::Component {
    ENGINE_TYPE(TweenBase)
public:
    int32_t loopCount = 0;      // loops of the tween; 0 and 1 play once, -1 loops forever
    float loopDuration = 0.0f;  // seconds of one loop
    Engine::LoopType loopType = Engine::LoopType::Restart;
    Engine::Ease loopEase = Engine::Ease::Unset;
    float delay = 0.0f;  // seconds before the tween starts
    bool playOnAwake = false;
    Engine::EventList eventsOnPlayTween;  // at every play
    Engine::EventList
        eventsOnComplete;  // whenever a tween of this component finishes all its loops

    void Awake() override;
    void OnDestroy() override;

    // Builds a new tween from the current settings and plays it.
    virtual void PlayTween();
    // Plays the latest tween backwards from where it stands towards its start.
    void PlayBackwards();
    // Sends the latest tween back to its start values, delay included, and pauses it.
    void Rewind();
    void AddDelegateOnComplete(std::function<void()> callback);

    // The tween built by the latest play; empty before the first.
    const Engine::Tween& Tweener() const { return m_tweener; }
    void Tweener(Engine::Tween tween) { m_tweener = tween; }
    // Set when a tween of this component finishes; the component never clears it.
    bool IsComplete() const { return m_isComplete; }
    void IsComplete(bool complete) { m_isComplete = complete; }

protected:
    // Builds the tween (loops, ease, delay and relative flag included) and stores it in Tweener.
    virtual void SetTweener() = 0;
    // Completion handler of every tween this component builds.
    virtual void Complete();
    // The settings every derived tween shares.
    Engine::Tween ApplyCommonSettings(Engine::Tween tween) const;

private:
    Engine::Tween m_tweener;
    bool m_isComplete = false;
};

}  // namespace Orvane::Tweens
