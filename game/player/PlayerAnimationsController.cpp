/*
 * Passes the movement state to the animator in every LateUpdate. Start looks up both components
 * once, on this same object.
 */
#include "game/player/PlayerAnimationsController.h"

#include "engine/data/Codecs.h"
#include "engine/render/Animator.h"
#include "game/player/PlayerMovement.h"

namespace Orvane::PlayerSystem {

ENGINE_REGISTER(PlayerAnimationsController) {
    t.DumpOnly("m_animator", &PlayerAnimationsController::m_animator);
    t.DumpOnly("m_playerMovement", &PlayerAnimationsController::m_playerMovement);
}

void PlayerAnimationsController::Start() {
    m_animator = GetComponent<Engine::Animator>();
    m_playerMovement = GetComponent<PlayerMovement>();
}

void PlayerAnimationsController::LateUpdate() {
    Engine::Animator* animator = m_animator.Get();
    if (!animator) return;
    const PlayerMovement* movement = m_playerMovement.Get();
    // A missing or disabled movement component counts as standing still, so the bool is written as
    // false and not left at its last value.
    animator->SetBool(RUNNING, movement && movement->Enabled() && movement->IsMoving());
}

}  // namespace Orvane::PlayerSystem
