#pragma once
// Screen transitions: small value objects held inside the component that starts them and filled
// in the scene. The scene wires their events to whatever must switch while the screen is covered.

#include <memory>

#include "engine/core/Color.h"
#include "engine/core/EventList.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"

namespace Engine {
class Image;
}

namespace Orvane::Transitions {

class TransitionAnimation {
    ENGINE_TYPE_NAMED(TransitionAnimation, "Orvane.Transitions.TransitionAnimation")
public:
    Engine::EventList onStart;
    Engine::EventList onComplete;

    TransitionAnimation() = default;
    // A copy gets its own liveness token, so a running fade never calls into a copy's events.
    TransitionAnimation(const TransitionAnimation& o)
        : onStart(o.onStart), onComplete(o.onComplete) {}
    TransitionAnimation& operator=(const TransitionAnimation& o) {
        if (this == &o) return *this;
        onStart = o.onStart;
        onComplete = o.onComplete;
        return *this;
    }
    virtual ~TransitionAnimation() = default;

    virtual void StartTransition();
    virtual void OnComplete();

protected:
    // Runs the start events unless this transition is already starting (its own start wiring
    // leads back into it); false, with one logged error, when it is.
    bool BeginStart();
    // True while StartTransition runs.
    bool m_starting = false;
    // Expires with this object: callbacks of a running fade check it before touching us.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// Fades a screen-covering image from startColor to endColor (onHalfway) and back (onComplete),
// each half taking `duration` seconds, with the tween library's default ease.
class FadeScreenTransitionAnimation : public TransitionAnimation {
    ENGINE_TYPE_NAMED(FadeScreenTransitionAnimation,
                      "Orvane.Transitions.FadeScreenTransitionAnimation")
public:
    Engine::EventList onHalfway;
    Engine::Ref<Engine::Image> image;
    Engine::Color startColor{0, 0, 0, 0};
    Engine::Color endColor{0, 0, 0, 1};
    float duration = 0.0f;

    void StartTransition() override;
};

}  // namespace Orvane::Transitions
