// Thumb-stick walking on a real character body: the order of the frame's moves, facing by stick
// and camera heading, one speed for any push, a constant fall, and the run flag.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "PlayerTestSupport.h"
#include "engine/physics/CharacterBody.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "game/player/PlayerAnimationsController.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerMovement.h"

using namespace Engine;
using Orvane::PlayerSystem::PlayerMovement;
using PlayerTests::ExpectVec;
using TestSupport::TestWorld;

namespace {

constexpr float DT = 0.02f;
// Has to equal the "speed" written in PlayerScene's JSON, which is a separate literal: change both
// together.
constexpr float SPEED = 4.0f;
constexpr float GRAVITY = 9.81f;  // assets/project.json

// A camera turned by `yaw`, a stick, and the player: standing on a floor, or in the air when
// `floor` is false. The body's pivot is at its feet.
std::string PlayerScene(float yaw, bool floor, float startY = 0.02f) {
    // The text stays open after the player object, with neither the array nor the outer object
    // closed, so that the floor can still be appended.
    std::string s = R"({"objects": [
      {"name": "Camera", "position": [0, 8, -8], "euler": [40, )" +
                    std::to_string(yaw) + R"(, 0],
       "components": [{"type": "Camera", "isMain": true}]},
      {"id": "stick", "name": "Stick", "components": [{"type": "Joystick"}]},
      {"name": "Player", "tag": "Player", "layer": "Player", "position": [0, )" +
                    std::to_string(startY) + R"(, 0],
       "components": [
         {"type": "CharacterBody", "center": [0, 0.9, 0], "radius": 0.4, "height": 1.8},
         {"type": "PlayerMovement", "speed": 4, "joystick": "#stick"},
         {"type": "Animator"},
         {"type": "PlayerAnimationsController"},
         {"type": "PlayerController"}],
       "children": [{"name": "LeftLeg"}, {"name": "RightLeg"}, {"name": "LeftArm"}, {"name": "RightArm"}]})";
    // The box is 1 m high and centred at y -0.5, which puts its top at y 0. The default start
    // height leaves the player's feet 0.02 m above it.
    if (floor)
        s += R"(,
      {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]})";
    return s + "]}";
}

class PlayerMovementTest : public testing::Test {
protected:
    // Must run before a test touches the pointers below. A failed ASSERT returns from Load only,
    // not from the test that called it.
    void Load(float yaw, bool floor, float startY = 0.02f) {
        w.LoadOk(PlayerScene(yaw, floor, startY));
        player = w.Find("Player");
        ASSERT_NE(player, nullptr);
        movement = player->GetComponent<PlayerMovement>();
        body = player->GetComponent<CharacterBody>();
        animator = player->GetComponent<Animator>();
    }
    // Brings the body to rest on the floor, so that later measurements hold no trace of the
    // landing. Needs a scene with a floor: the 0.02 m gap is less than one frame's fall of 0.1962
    // m, so 30 frames are ample.
    void Settle() {
        input.Stick({0, 0});
        w.Step(30, DT);
        ASSERT_TRUE(body->IsGrounded());
    }
    glm::vec3 Position() const { return player->GetTransform().Position(); }
    glm::vec3 Forward() const { return player->GetTransform().Forward(); }

    TestWorld w;
    // Declared after the world because it keeps a reference to that world's input and clears the
    // feeder in its destructor. Members are destroyed in reverse order, so the input is still
    // there at that moment.
    PlayerTests::ScriptedInput input{w.world};
    GameObject* player = nullptr;
    PlayerMovement* movement = nullptr;
    CharacterBody* body = nullptr;
    Animator* animator = nullptr;
};

TEST_F(PlayerMovementTest, FacesTheStickTurnedByTheCameraHeading) {
    const float h = std::sqrt(0.5f);
    // The expected heading is the stick's angle from straight up plus the camera's yaw. Stick
    // right is 90 degrees, and with a yaw of 45 that makes 135: sine h for x, cosine -h for z. In
    // the last case the stick's -45 cancels the yaw, leaving plain +z.
    struct Case {
        float yaw;
        glm::vec2 stick;
        glm::vec3 forward;
    } cases[] = {
        {0, {0, 1}, {0, 0, 1}},         {0, {1, 0}, {1, 0, 0}},    {0, {-1, 0}, {-1, 0, 0}},
        {0, {0, -1}, {0, 0, -1}},       {0, {0.3f, 0}, {1, 0, 0}}, {0, {0.6f, 0.6f}, {h, 0, h}},
        {45, {0, 1}, {h, 0, h}},        {45, {1, 0}, {h, 0, -h}},  {45, {0, -1}, {-h, 0, -h}},
        {45, {-0.2f, 0.2f}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        // A new world for each case, so neither the facing nor the position of the case before can
        // make this one pass.
        TestWorld local;
        local.LoadOk(PlayerScene(c.yaw, true));
        PlayerTests::ScriptedInput in(local.world);
        GameObject* p = local.Find("Player");
        in.Stick({0, 0});
        // The player has to be standing before the measured frame: a fall would add 0.1962 m
        // downward to a step that is expected to be level.
        local.Step(30, DT);
        const glm::vec3 before = p->GetTransform().Position();
        in.Stick(c.stick);
        local.Step(1, DT);
        const std::string what = "yaw " + std::to_string(c.yaw) + " stick " +
                                 std::to_string(c.stick.x) + "," + std::to_string(c.stick.y);
        ExpectVec(p->GetTransform().Forward(), c.forward, 1e-4f, what);
        // The walk of the same frame already goes the new way: turn before move.
        const glm::vec3 step = p->GetTransform().Position() - before;
        ExpectVec(step, c.forward * SPEED * DT, 1e-3f, what);
    }
}

TEST_F(PlayerMovementTest, EveryOffCentrePushWalksAtFullSpeed) {
    // The pushes differ by a factor of up to 1000, yet all must cover the same 2 m. Speed scaled
    // by the stick would give 0.1 m for the second and 0.002 m for the third.
    for (glm::vec2 stick : {glm::vec2{1, 0}, glm::vec2{0.05f, 0}, glm::vec2{0.001f, 0}}) {
        TestWorld local;
        local.LoadOk(PlayerScene(0, true));
        PlayerTests::ScriptedInput in(local.world);
        GameObject* p = local.Find("Player");
        local.Step(30, DT);
        const glm::vec3 before = p->GetTransform().Position();
        in.Stick(stick);
        local.Step(25, DT);  // half a second
        const glm::vec3 moved = p->GetTransform().Position() - before;
        EXPECT_NEAR(moved.x, SPEED * 0.5f, 1e-3f) << "stick x " << stick.x;
        EXPECT_NEAR(moved.y, 0.0f, 1e-3f) << "stays on the floor";
        EXPECT_TRUE(p->GetComponent<PlayerMovement>()->IsMoving());
    }
}

TEST_F(PlayerMovementTest, CentredStickNeitherTurnsNorWalksButStillFalls) {
    // From 1 m up, the first frame's fall ends at 0.8038, still clear of the floor, so the whole
    // drop can be measured.
    Load(0, true, 1.0f);
    // A facing that neither the camera's yaw of 0 nor a centred stick would produce, so any turn
    // by mistake shows up.
    player->GetTransform().SetEulerAngles({0, 30, 0});
    input.Stick({0, 0});
    w.Step(1, DT);
    EXPECT_FALSE(movement->IsMoving());
    EXPECT_NEAR(Position().y, 1.0f - GRAVITY * DT, 1e-4f) << "one frame of fall";
    EXPECT_NEAR(Position().x, 0.0f, 1e-6f);
    EXPECT_NEAR(Position().z, 0.0f, 1e-6f);
    EXPECT_NEAR(player->GetTransform().EulerAngles().y, 30.0f, 1e-3f) << "keeps its facing";
    w.Step(60, DT);
    EXPECT_TRUE(body->IsGrounded());
    EXPECT_NEAR(player->GetTransform().EulerAngles().y, 30.0f, 1e-3f);
}

TEST_F(PlayerMovementTest, FallsAtConstantSpeedInTheAirWhileWalking) {
    Load(0, false, 50.0f);
    input.Stick({0, 1});
    // Compared with the frame before rather than with the start, so a drop that grew from frame to
    // frame would fail at once.
    float lastY = Position().y;
    float lastZ = Position().z;
    for (int frame = 0; frame < 20; ++frame) {
        w.Step(1, DT);
        // The same drop every frame: gravity is a speed here, nothing accelerates.
        EXPECT_NEAR(lastY - Position().y, GRAVITY * DT, 1e-4f) << "frame " << frame;
        EXPECT_NEAR(Position().z - lastZ, SPEED * DT, 1e-4f) << "frame " << frame;
        lastY = Position().y;
        lastZ = Position().z;
    }
    EXPECT_NEAR(Position().y, 50.0f - 20 * GRAVITY * DT, 1e-3f);
    EXPECT_FALSE(body->IsGrounded());
}

TEST_F(PlayerMovementTest, FallComesFirstAndTheWalkIsTheFramesLastMove) {
    Load(0, false, 50.0f);
    input.Stick({1, 0});
    w.Step(1, DT);
    // The body's velocity is its last move over the frame: the walk, with no vertical part.
    ExpectVec(body->Velocity(), {SPEED, 0, 0}, 1e-3f);
    // The velocity shows only the last move, so the position proves that both took place: x is
    // 0.08 and y is 49.8038.
    ExpectVec(Position(), {SPEED * DT, 50.0f - GRAVITY * DT, 0}, 1e-4f);
    input.Stick({0, 0});
    w.Step(1, DT);
    ExpectVec(body->Velocity(), {0, -GRAVITY, 0}, 1e-3f,
              "with a centred stick the fall is the only move");
}

TEST_F(PlayerMovementTest, GroundedBodyRefreshesItsFlagWithAZeroMove) {
    Load(0, true);
    Settle();
    // Read after landing, since the resting height need not be the 0.02 the scene starts with.
    const float y = Position().y;
    w.Step(30, DT);
    EXPECT_TRUE(body->IsGrounded());
    EXPECT_NEAR(Position().y, y, 1e-5f) << "no sinking into the floor";
    ExpectVec(body->Velocity(), {0, 0, 0}, 1e-5f);
}

TEST_F(PlayerMovementTest, RunningFlagFollowsTheStickAndTheMovementsEnabledFlag) {
    Load(0, true);
    Settle();
    EXPECT_FALSE(animator->GetBool("Running"));
    input.Stick({0, 0.4f});
    w.Step(1, DT);
    EXPECT_TRUE(animator->GetBool("Running"));
    // The stick stays pushed and IsMoving stays true from here on, so the animator's flag cannot
    // follow IsMoving alone; the component's enabled state has to count as well.
    movement->SetEnabled(false);
    const glm::vec3 at = Position();
    w.Step(5, DT);
    EXPECT_FALSE(animator->GetBool("Running"))
        << "disabled movement clears the flag whatever the stick shows";
    EXPECT_TRUE(movement->IsMoving());
    ExpectVec(Position(), at, 1e-6f, "disabled movement does not walk");
    // The stick was never released, so walking and its flag must come back without a new push.
    movement->SetEnabled(true);
    w.Step(1, DT);
    EXPECT_TRUE(animator->GetBool("Running"));
    input.Stick({0, 0});
    w.Step(1, DT);
    EXPECT_FALSE(animator->GetBool("Running"));
}

TEST_F(PlayerMovementTest, StartFindsTheMainCameraAndTheBody) {
    Load(45, true);
    // Lets the movement run a frame with the camera still at 45 degrees before the camera is
    // turned.
    w.Step(1, DT);
    auto* camera = w.Find("Camera")->GetComponent<Camera>();
    EXPECT_EQ(movement->GetGameObject().GetComponent<CharacterBody>(), body);
    // The heading comes from that camera: turn it and the same push goes another way.
    camera->GetTransform().SetEulerAngles({40, 90, 0});
    // With the camera now at 90 degrees, stick up means +x. A heading remembered from the first
    // frame would give about (0.707, 0, 0.707) instead.
    input.Stick({0, 1});
    w.Step(1, DT);
    ExpectVec(Forward(), {1, 0, 0}, 1e-4f);
}

TEST(PlayerMovementSetUp, MissingStickBodyOrNegativeSpeedStopTheLoad) {
    // Each entry has just one thing wrong, which is why exactly one error is expected.
    struct Case {
        const char* components;
        const char* message;
    } cases[] = {
        {R"({"type": "CharacterBody"}, {"type": "PlayerMovement", "speed": 3})",
         "missing required field \"joystick\""},
        {R"({"type": "PlayerMovement", "speed": 3, "joystick": "#s"})", "needs a CharacterBody"},
        {R"({"type": "CharacterBody"}, {"type": "PlayerMovement", "speed": -1, "joystick": "#s"})",
         "expected a value from 0 to 100"},
    };
    for (const Case& c : cases) {
        TestWorld w;
        auto errors = w.Load(
            std::string(
                R"({"objects": [{"id": "s", "name": "Stick", "components": [{"type": "Joystick"}]},
            {"name": "Player", "components": [)") +
            c.components + "]}]}");
        ASSERT_EQ(errors.size(), 1u) << c.message;
        EXPECT_NE(errors[0].ToString().find(c.message), std::string::npos) << errors[0].ToString();
        // A failed load leaves nothing behind, not even the stick object, which had no error of
        // its own.
        EXPECT_EQ(w.world.ObjectCount(), 0u);
    }
    // Zero is the inclusive lower end of the speed range, so this scene has to load without
    // errors.
    TestWorld ok;
    EXPECT_TRUE(
        ok.Load(R"({"objects": [{"id": "s", "name": "Stick", "components": [{"type": "Joystick"}]},
        {"name": "Player", "components": [{"type": "CharacterBody"}, {"type": "PlayerMovement", "speed": 0, "joystick": "#s"}]}]})")
            .empty());
}

}  // namespace
