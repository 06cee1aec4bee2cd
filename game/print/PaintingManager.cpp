/*
 * Shows the painter, hands it a callback and waits; the callback hides it again and starts the
 * transition. AbandonVisit is the other way out, which ends the painting without that transition.
 */
#include "game/print/PaintingManager.h"

#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"

namespace Orvane::PrintSystem::Painting {

ENGINE_REGISTER(PaintingManager) {
    t.Field("painterMovementController", &PaintingManager::painterMovementController).Required();
    t.Field("goToMachineTurning", &PaintingManager::goToMachineTurning);
    t.Method("StartPainting", &PaintingManager::StartPainting);
}

void PaintingManager::StartPainting() {
    PainterMovementController* painter = painterMovementController.Get();
    if (!painter) return;
    painter->GetGameObject().SetActive(true);
    // The callback holds a Ref and looks it up when it runs, so it does nothing if this manager is
    // gone by then.
    Engine::Ref<PaintingManager> self = this;
    painter->Paint([self] {
        if (PaintingManager* m = self.Get()) m->PaintingComplete();
    });
}

void PaintingManager::AbandonVisit() {
    PainterMovementController* painter = painterMovementController.Get();
    if (!painter) return;
    // Both the sweeps and the stored callback are dropped, so this painting can no longer reach
    // PaintingComplete.
    painter->m_sweeps.Kill();
    painter->m_onComplete = nullptr;
    // The next painting's first sweep sets out from where the painter stands, so it is put back at
    // its start.
    if (Engine::Transform* from = painter->start.Get())
        painter->GetTransform().SetPosition(from->Position());
    painter->GetGameObject().SetActive(false);
}

void PaintingManager::PaintingComplete() {
    if (PainterMovementController* painter = painterMovementController.Get())
        painter->GetGameObject().SetActive(false);
    goToMachineTurning.StartTransition();
}

}  // namespace Orvane::PrintSystem::Painting
