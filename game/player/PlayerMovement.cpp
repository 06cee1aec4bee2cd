/*
 * Turns the stick into walking through a CharacterBody. Start caches the main camera and the body;
 * each Update applies gravity first and, with the stick off centre, turns the object and steps it
 * along its new forward. IsMoving and Rotate both read the stick through StickAxes, so they agree
 * on which source counts.
 */
#include "game/player/PlayerMovement.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/Codecs.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/Joystick.h"

namespace Orvane::PlayerSystem {

ENGINE_REGISTER(PlayerMovement) {
    t.Field("speed", &PlayerMovement::speed).Range(0, 100);
    t.Field("joystick", &PlayerMovement::joystick).Required();
    t.DumpOnly("m_mainCamera", &PlayerMovement::m_mainCamera);
    t.DumpOnly("m_characterController", &PlayerMovement::m_characterController);
    t.Property("IsMoving", &PlayerMovement::IsMoving);
    t.Validate(&PlayerMovement::Check);
}

void PlayerMovement::Check(const PlayerMovement& m, Engine::ValidationReport& r) {
    // Negated so that a NaN speed fails too; speed < 0 would let it through.
    if (!(m.speed >= 0.0f)) r.Error("speed", "speed is metres per second and must not be negative");
    if (!m.GetGameObject().GetComponent<Engine::CharacterBody>())
        r.Error("speed", "its object needs a CharacterBody to move; add one");
}

glm::vec2 PlayerMovement::StickAxes() const {
    const Engine::Joystick* stick = joystick.Get();
    if (stick && stick->IsHeld()) return stick->Axes();
    return Engine::Input::Get().StickAxes();
}

bool PlayerMovement::IsMoving() const {
    const glm::vec2 axes = StickAxes();
    return axes.x != 0.0f || axes.y != 0.0f;
}

void PlayerMovement::Start() {
    m_mainCamera = Engine::Camera::Main();
    m_characterController = GetComponent<Engine::CharacterBody>();
    if (!m_mainCamera)
        Engine::Log::Warning("PlayerMovement on \"" + GetGameObject().Path() +
                             "\": no main camera; the stick is read in world axes");
}

// Without a body nothing runs. Gravity comes before the stick test so that a player standing still
// keeps falling, and Rotate must precede Move, or the step would follow the previous facing.
void PlayerMovement::Update() {
    if (!m_characterController) return;
    ApplyGravity();
    if (!IsMoving()) return;
    Rotate();
    Move();
}

void PlayerMovement::ApplyGravity() {
    Engine::CharacterBody& body = *m_characterController;
    // Gravity is a fall speed, not an acceleration; the zero move on the ground still refreshes
    // the grounded flag.
    const float fall =
        body.IsGrounded() ? 0.0f : Engine::Physics::Gravity().y * Engine::Time::DeltaTime();
    // With gravity y at -10 and a 0.02 s frame, each airborne step is -0.2 m.
    body.Move({0.0f, fall, 0.0f});
}

// Update gets here only with the stick off centre, so the look direction is not zero. Stick y
// becomes z, and the camera's yaw is added afterwards.
void PlayerMovement::Rotate() {
    const glm::vec2 axes = StickAxes();
    Engine::Transform& self = GetTransform();
    self.SetRotation(Engine::Rotation::LookRotation({axes.x, 0.0f, axes.y}));
    glm::vec3 euler = self.LocalEulerAngles();
    if (const Engine::Camera* camera = m_mainCamera.Get())
        euler.y += camera->GetTransform().EulerAngles().y;
    self.SetLocalEulerAngles(euler);
}

void PlayerMovement::Move() {
    m_characterController->Move(GetTransform().Forward() * speed * Engine::Time::DeltaTime());
}

}  // namespace Orvane::PlayerSystem
