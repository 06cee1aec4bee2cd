#pragma once
// The printing machine of the printing mode: a turning body with one wing per pattern. Each turn
// brings the next wing to the working place; after the last turn every wing rises and the game
// goes back to the idle mode.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeDecl.h"
#include "game/core/GloballyAccessibleBase.h"
#include "game/transitions/TransitionAnimation.h"

namespace Orvane::PrintSystem {

// One wing of the machine and its two poses, local Euler angles in degrees.
struct WingAnimationData {
    ENGINE_TYPE_NAMED(WingAnimationData, "Orvane.PrintSystem.WingAnimationData")
public:
    Engine::Ref<Engine::Transform> wing;
    glm::vec3 upEuler{0.0f};
    glm::vec3 downEuler{0.0f};
};

class PrintingMachineTurnManager : public GloballyAccessibleBase<PrintingMachineTurnManager> {
    ENGINE_TYPE(PrintingMachineTurnManager)
public:
    // Index of the current turn, from 0; also the wing that receives this turn's pattern.
    int32_t currentTurn = 0;
    Engine::Ref<Engine::Transform> wingsParent;
    std::vector<WingAnimationData> wingAnimationDatas;  // entry k: the wing of turn k
    float wingMoveDuration = 0.0f;                      // seconds for the wings to rise or fall
    float wingsParentMoveDuration = 0.0f;               // seconds for the quarter turn
    Transitions::FadeScreenTransitionAnimation goToPatternSelection;

    // The wing of the current turn (null when the list is shorter than the turn).
    Engine::Ref<Engine::Transform> CurrentWing() const;

    // Resets the machine to turn 0 (no animation) and opens pattern selection.
    void Setup();
    // Called once after each painting: the next turn, or the closing and the return to idle.
    void TurnFinished();
    // Raise, quarter turn, lower; then pattern selection.
    void AnimateWings();

private:
    void ResetRotations();
    void ToggleWings();
    void MoveToPatternSelection();
    void ReturnToIdle();
    int PatternsCount() const;
};

}  // namespace Orvane::PrintSystem
