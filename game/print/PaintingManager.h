#pragma once
// The painting stage of every turn: shows the painter, lets it sweep, hides it and starts the
// transition to the machine's turn.

#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "game/core/GloballyAccessibleBase.h"
#include "game/print/PainterMovementController.h"
#include "game/transitions/TransitionAnimation.h"

namespace Orvane::PrintSystem::Painting {

class PaintingManager : public GloballyAccessibleBase<PaintingManager> {
    ENGINE_TYPE(PaintingManager)
public:
    Engine::Ref<PainterMovementController> painterMovementController;
    Transitions::FadeScreenTransitionAnimation goToMachineTurning;

    void StartPainting();
    // A visit left before its end: the painter stops, forgets what it was to call, and goes
    // back to its start, hidden.
    void AbandonVisit();

private:
    void PaintingComplete();
};

}  // namespace Orvane::PrintSystem::Painting
