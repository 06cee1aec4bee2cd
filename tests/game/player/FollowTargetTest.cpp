// The idle camera's follower: frame-time smoothing towards target + offset, clamping of the
// step, landing on the goal after a long frame, and a missing or destroyed target.

#include <gtest/gtest.h>

#include <string>

#include "PlayerTestSupport.h"
#include "game/camera/FollowTarget.h"
#include "game/camera/IdleCameraController.h"

using namespace Engine;
using Orvane::CameraSystem::FollowTarget;
using PlayerTests::ExpectVec;
using TestSupport::TestWorld;

namespace {

// The target is inserted as raw JSON, so a reference has to bring its own quotes, as in "\"#t\"",
// while null goes in bare. The Target object exists in both cases; only the link to it changes.
std::string FollowScene(const std::string& target, float speed) {
    return R"({"objects": [
      {"id": "t", "name": "Target", "position": [4, 0, 2]},
      {"name": "Camera", "position": [0, 10, -10], "euler": [45, 0, 0],
       "components": [{"type": "FollowTarget", "target": )" +
           target + R"(, "speed": )" + std::to_string(speed) +
           R"(, "offset": [0, 6, -6]}, {"type": "IdleCameraController"}]}]})";
}

// The expected fraction is speed times dt, held between 0 and 1. Speed 2 with dt 0.1 gives 0.2,
// which takes the camera from (0, 10, -10) to (0.8, 9.2, -8.8). Speed -3 would give -0.3 and
// becomes 0, while speed 4 with dt 0.5 would give 2 and becomes 1.
TEST(FollowTarget, CoversTheClampedFractionOfTheRemainingDistance) {
    const glm::vec3 start{0, 10, -10};
    const glm::vec3 goal{4, 6, -4};  // target (4, 0, 2) + offset
    struct Case {
        float speed, dt, t;  // t: the fraction expected after one frame
    } cases[] = {
        {2.0f, 0.1f, 0.2f},  {5.0f, 0.02f, 0.1f}, {0.0f, 0.1f, 0.0f},  {-3.0f, 0.1f, 0.0f},
        {10.0f, 0.1f, 1.0f}, {4.0f, 0.5f, 1.0f},  {50.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // A new world for each case puts the camera back at the start position.
        TestWorld w;
        w.LoadOk(FollowScene("\"#t\"", c.speed));
        w.Step(1, c.dt);
        const glm::vec3 got = w.Find("Camera")->GetTransform().Position();
        ExpectVec(got, start + (goal - start) * c.t, 1e-4f,
                  "speed " + std::to_string(c.speed) + " dt " + std::to_string(c.dt));
        // At the two ends of the range the comparison is exact, without the tolerance used above,
        // so a tiny leftover distance or drift also fails.
        if (c.t == 1.0f) {
            EXPECT_EQ(got, goal) << "a long frame lands exactly on the goal";
        }
        if (c.t == 0.0f) {
            EXPECT_EQ(got, start) << "no step at all";
        }
        ExpectVec(w.Find("Camera")->GetTransform().EulerAngles(), {45, 0, 0}, 1e-3f,
                  "never turned");
    }
}

// Speed 3 with dt 0.05 gives a fraction of 0.15, so 0.85 of the distance remains after each frame:
// about 8.246 at first, then about 7.009.
TEST(FollowTarget, DistanceShrinksByOneMinusTEveryFrameWithoutOvershoot) {
    TestWorld w;
    w.LoadOk(FollowScene("\"#t\"", 3.0f));
    const glm::vec3 goal{4, 6, -4};
    float distance = glm::length(w.Find("Camera")->GetTransform().Position() - goal);
    for (int frame = 0; frame < 40; ++frame) {
        w.Step(1, 0.05f);
        const glm::vec3 p = w.Find("Camera")->GetTransform().Position();
        const float now = glm::length(p - goal);
        EXPECT_NEAR(now, distance * (1.0f - 0.15f), 1e-4f) << "frame " << frame;
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, 4.0f) << "never passes the goal";
        // The next frame is compared with the measured distance, not with an ideal curve, so
        // rounding errors do not add up over the 40 frames.
        distance = now;
    }
}

TEST(FollowTarget, FollowsAMovingTargetAfterItMoved) {
    TestWorld w;
    w.LoadOk(FollowScene("\"#t\"", 100.0f));  // t = 1: sits on the goal each frame
    w.Step(1, 0.05f);
    w.Find("Target")->GetTransform().SetPosition({-2, 1, 7});
    w.Step(1, 0.05f);
    // The new goal is the moved target plus the offset: (-2, 1, 7) + (0, 6, -6).
    ExpectVec(w.Find("Camera")->GetTransform().Position(), {-2, 7, 1});
}

TEST(FollowTarget, MissingOrDestroyedTargetLeavesTheFollowerWhereItIs) {
    TestWorld w;
    w.LoadOk(FollowScene("null", 2.0f));
    w.Step(10, 0.1f);
    EXPECT_EQ(w.Find("Camera")->GetTransform().Position(), glm::vec3(0, 10, -10));

    TestWorld d;
    d.LoadOk(FollowScene("\"#t\"", 2.0f));
    d.Step(3, 0.1f);
    // After three frames at a fraction of 0.2, about half of the distance is still open. A camera
    // that stands still later has therefore really stopped following and has not merely arrived.
    d.world.Destroy(*d.Find("Target"));
    d.Step(1, 0.1f);  // the target goes at the end of this frame
    ASSERT_EQ(d.Find("Target"), nullptr);
    // The position is taken after the frame in which the target disappears, because the follower
    // may still move during that frame.
    const glm::vec3 at = d.Find("Camera")->GetTransform().Position();
    d.Step(10, 0.1f);
    EXPECT_EQ(d.Find("Camera")->GetTransform().Position(), at);
}

}  // namespace
