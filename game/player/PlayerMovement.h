#pragma once
// Thumb-stick walking of the player character: each frame it falls at a constant speed, turns at
// once to face the stick direction turned by the main camera's heading, and walks forward at one
// fixed speed however far the stick is pushed.

#include <glm/glm.hpp>
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"

namespace Engine {
class Camera;
class CharacterBody;
class Joystick;
class ValidationReport;
}  // namespace Engine

namespace Orvane::PlayerSystem {

class PlayerMovement : public Engine::Component {
    ENGINE_TYPE(PlayerMovement)
public:
    float speed = 0.0f;                      // metres per second
    Engine::Ref<Engine::Joystick> joystick;  // the on-screen stick (scripts and keys feed it too)

    // The stick is off centre on either axis (each compared with exactly 0).
    bool IsMoving() const;

    void Start() override;
    void Update() override;

    static void Check(const PlayerMovement& m, Engine::ValidationReport& r);

private:
    // The two stick axes: the on-screen stick while a finger holds it, otherwise the input's
    // stick value, which input scripts and the arrow/WASD keys feed.
    glm::vec2 StickAxes() const;
    void ApplyGravity();
    void Rotate();
    void Move();

    Engine::Ref<Engine::Camera> m_mainCamera;
    Engine::Ref<Engine::CharacterBody> m_characterController;
};

}  // namespace Orvane::PlayerSystem
