#pragma once
// A printing visit left before its end. Leaving happens in two steps: at once, everything the
// visit has in motion stops where it is (the studio's own objects, the design shirt and the
// pattern pieces) and the merchandise and painting stages drop the visit; later, while the screen
// is covered on the way back to the store, the shirt goes and the pattern stage and the machine
// return to their start, so the next visit begins afresh.

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace Orvane::PrintSystem {

class PrintingVisit {
public:
    // `studio` is the printing mode's root.
    explicit PrintingVisit(Engine::GameObject& studio);

    // Stops the visit in its tracks. The design shirt is remembered here: the way back to the
    // store hides and forgets it before Abandon runs.
    void Stop();
    // Takes the visit apart; runs while the screen is covered.
    void Abandon();

private:
    Engine::Ref<Engine::GameObject> m_studio;
    Engine::Ref<Engine::GameObject> m_shirt;
};

}  // namespace Orvane::PrintSystem
