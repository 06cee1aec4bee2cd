#pragma once
// Drives the player's run animation: the animator bool "Running" is true exactly while the
// movement component is enabled and the stick is off centre.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"

namespace Engine {
class Animator;
}

namespace Orvane::PlayerSystem {

class PlayerMovement;

class PlayerAnimationsController : public Engine::Component {
    ENGINE_TYPE(PlayerAnimationsController)
public:
    static constexpr const char* RUNNING = "Running";

    void Start() override;
    void LateUpdate() override;

private:
    Engine::Ref<Engine::Animator> m_animator;
    Engine::Ref<PlayerMovement> m_playerMovement;
};

}  // namespace Orvane::PlayerSystem
