#pragma once
// The printing machine of the printing mode: a turning body with one wing per pattern. Each turn
// brings the next wing to the working place; after the last turn every wing rises and the game
// goes back to the idle mode.
//
// The body turns a quarter per turn, so from the fifth turn on a wing stands where an earlier
// wing stands. Before such a wing comes round, the finished piece of the earlier wing is lifted
// out and stowed in the next free slot of `stowSlots` (a rack in view), so no two pieces of a
// design ever lie on top of each other.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/EventList.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeDecl.h"
#include "engine/tween/Tween.h"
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
    // When the machine starts turning to the next wing.
    Engine::EventList onTurn;
    // Index of the current turn, from 0; also the wing that receives this turn's pattern.
    int32_t currentTurn = 0;
    Engine::Ref<Engine::Transform> wingsParent;
    std::vector<WingAnimationData> wingAnimationDatas;  // entry k: the wing of turn k
    float wingMoveDuration = 0.0f;                      // seconds for the wings to rise or fall
    float wingsParentMoveDuration = 0.0f;               // seconds for the quarter turn
    Transitions::FadeScreenTransitionAnimation goToPatternSelection;
    // Where pieces of wings taken over by a later wing go, in order; one per such wing.
    std::vector<Engine::Ref<Engine::Transform>> stowSlots;
    // The rack that holds the slots: shown from the first piece stowed until the next visit.
    Engine::Ref<Engine::GameObject> rack;

    // Each visit opens without the rack (its pieces went with the last design).
    void OnEnable() override;
    float stowDuration = 0.0f;  // seconds for a piece to fly to its slot

    // The wing of the current turn (null when the list is shorter than the turn).
    Engine::Ref<Engine::Transform> CurrentWing() const;
    // Puts a finished piece into the current wing, keeping its world pose: it rises and turns
    // with that wing until a later wing takes the wing's place.
    void PlaceInCurrentWing(Engine::GameObject& piece);
    // The earlier wing whose place wing `index` takes (same position on the body), or -1.
    int TakesPlaceOf(size_t index) const;

    // Resets the machine to turn 0 (no animation) and opens pattern selection.
    void Setup();
    // Called once after each painting: the next turn, or the closing and the return to idle.
    void TurnFinished();
    // Raise, quarter turn, lower; then pattern selection.
    void AnimateWings();
    // A visit left before its end: turn 0, the body and wings at rest, no pieces held. Running
    // moves must have been stopped first.
    void AbandonVisit();

private:
    void ResetRotations();
    void ToggleWings();
    void MoveToPatternSelection();
    void ReturnToIdle();
    int PatternsCount() const;
    // Starts the flight of the pieces whose wing the coming turn's wing replaces; joined to `into`.
    void StowReplacedPieces(Engine::Tween& into);

    std::vector<Engine::Ref<Engine::GameObject>> m_pieces;  // by wing, this visit
    int32_t m_stowed = 0;                                   // slots used this visit
};

}  // namespace Orvane::PrintSystem
