// The rotation convention: Euler order, round trips, look rotation, re-parenting.

#include <gtest/gtest.h>

#include "engine/core/World.h"

using namespace Engine;

namespace {

// Pins down the rotation convention and how poses combine through parents. The Rotation tests call
// free-standing functions and need no world, while the TransformTest ones create their objects in
// a World that each test gets anew. Results pass through float trigonometry and quaternions, so
// vectors are compared here one component at a time within a tolerance, and whole rotations by the
// angle between them.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Rotation, EulerAxesFollowTheLeftHandedConvention) {
    const glm::vec3 forward{0, 0, 1};
    // Yaw 90 turns forward to the right; pitch 90 turns it down; roll 90 turns right to up.
    ExpectNear(Rotation::FromEuler({0, 90, 0}) * forward, {1, 0, 0});
    ExpectNear(Rotation::FromEuler({90, 0, 0}) * forward, {0, -1, 0});
    ExpectNear(Rotation::FromEuler({0, 0, 90}) * glm::vec3(1, 0, 0), {0, 1, 0});
}

TEST(Rotation, EulerOrderIsZThenXThenY) {
    glm::vec3 e{30, 40, 50};
    // In a quaternion product the rightmost factor acts first, so this reads as roll, then pitch,
    // then yaw. The three angles differ and none is zero, so another order would give another
    // rotation.
    glm::quat expected = Rotation::AngleAxis(e.y, {0, 1, 0}) * Rotation::AngleAxis(e.x, {1, 0, 0}) *
                         Rotation::AngleAxis(e.z, {0, 0, 1});
    EXPECT_LT(Rotation::Angle(Rotation::FromEuler(e), expected), 1e-3f);
}

TEST(Rotation, EulerRoundTripsIntoTheZeroTo360Range) {
    struct Case {
        glm::vec3 in, out;
    };
    // Angles come back wrapped: -90 reads as 270 and 450 as 90. No pitch here reaches 90, where
    // several angle sets describe one rotation.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},           {{10, 20, 30}, {10, 20, 30}},
        {{0, -90, 0}, {0, 270, 0}},       {{-30, 0, 0}, {330, 0, 0}},
        {{0, 450, 0}, {0, 90, 0}},        {{45, 135, 300}, {45, 135, 300}},
        {{0, 359.5f, 0}, {0, 359.5f, 0}}, {{80, 10, 20}, {80, 10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "euler " << c.in.x << "," << c.in.y << "," << c.in.z);
        glm::vec3 back = Rotation::ToEuler(Rotation::FromEuler(c.in));
        ExpectNear(back, c.out, 2e-3f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            // 360 itself is out of range. A tiny negative angle plus 360 rounds to exactly 360 in
            // float, so a simple wrap isn't enough.
            EXPECT_LT(back[i], 360.0f);
        }
    }
}

TEST(Rotation, EulerReadBackRebuildsTheSameRotationAtGimbalLock) {
    // At a pitch of 90, yaw and roll turn about the same axis, so 30 and 40 can't be told apart
    // again. The test compares the rebuilt rotation, not the angles.
    glm::quat q = Rotation::FromEuler({90, 30, 40});
    EXPECT_LT(Rotation::Angle(Rotation::FromEuler(Rotation::ToEuler(q)), q), 0.05f);
}

TEST(Rotation, LookRotationTurnsForwardOntoTheDirection) {
    // Includes the awkward directions: straight back, straight up, which is parallel to the
    // default up, and some that are not unit length.
    const glm::vec3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {0, 1, 0}, {-3, 0.5f, 2}};
    for (const glm::vec3& d : dirs) {
        glm::quat q = Rotation::LookRotation(d);
        ExpectNear(q * glm::vec3(0, 0, 1), glm::normalize(d));
    }
    // With the default up, a level direction keeps the object upright.
    ExpectNear(Rotation::LookRotation({1, 0, 0}) * glm::vec3(0, 1, 0), {0, 1, 0});
    ExpectNear(Rotation::ToEuler(Rotation::LookRotation({1, 0, 0})), {0, 90, 0});
    // A zero direction gives the identity.
    EXPECT_LT(Rotation::Angle(Rotation::LookRotation({0, 0, 0}), glm::quat(1, 0, 0, 0)), 1e-4f);
}

class TransformTest : public testing::Test {
protected:
    World world{1};
};

TEST_F(TransformTest, WorldPoseComposesThroughParents) {
    Transform& parent = world.CreateObject("P").GetTransform();
    Transform& child = world.CreateObject("C", &parent).GetTransform();
    parent.SetLocalPosition({1, 0, 0});
    parent.SetLocalEulerAngles({0, 90, 0});
    parent.SetLocalScale({2, 2, 2});
    // The child's offset of 1 along z is doubled by the parent's scale and turned by its yaw to
    // (2, 0, 0), then moved by (1, 0, 0) to give (3, 0, 0).
    child.SetLocalPosition({0, 0, 1});
    ExpectNear(child.Position(), {3, 0, 0});
    ExpectNear(child.Forward(), {1, 0, 0});
    ExpectNear(child.EulerAngles(), {0, 90, 0});
    // Moving the parent moves the cached child pose too.
    parent.SetLocalPosition({0, 5, 0});
    ExpectNear(child.Position(), {2, 5, 0});
}

TEST_F(TransformTest, SetParentKeepsTheWorldPoseWhenAsked) {
    Transform& parent = world.CreateObject("P").GetTransform();
    parent.SetPosition({10, 0, 0});
    parent.SetEulerAngles({0, 180, 0});
    parent.SetLocalScale({2, 1, 1});
    Transform& t = world.CreateObject("T").GetTransform();
    t.SetPosition({4, 1, 2});
    t.SetEulerAngles({0, 30, 0});

    t.SetParent(&parent, true);
    ExpectNear(t.Position(), {4, 1, 2});
    ExpectNear(t.EulerAngles(), {0, 30, 0});
    // From the parent at x 10 the offset is (-6, 1, 2). Undoing the half turn gives (6, 1, -2),
    // and dividing x by the scale of 2 gives 3.
    ExpectNear(t.LocalPosition(), {3, 1, -2});

    t.SetParent(nullptr, true);
    ExpectNear(t.Position(), {4, 1, 2});
    // Nothing of the parent's scale of 2 may be left in the child after it is detached.
    ExpectNear(t.LocalScale(), {1, 1, 1});

    t.SetParent(&parent, false);  // keeps the local values instead
    ExpectNear(t.LocalPosition(), {4, 1, 2});
    // With the local values kept, the object moves in the world: (4, 1, 2) is scaled to (8, 1, 2),
    // turned to (-8, 1, -2) and ends at (2, 1, -2).
    ExpectNear(t.Position(), parent.TransformPoint({4, 1, 2}));
}

TEST_F(TransformTest, SetParentRefusesCycles) {
    Transform& a = world.CreateObject("A").GetTransform();
    Transform& b = world.CreateObject("B", &a).GetTransform();
    // Would put A under its own child. The call changes nothing, so both parents stay as they
    // were.
    a.SetParent(&b);
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_EQ(b.Parent(), &a);
}

TEST_F(TransformTest, VersionMovesWhenAnAncestorMoves) {
    Transform& a = world.CreateObject("A").GetTransform();
    Transform& b = world.CreateObject("B", &a).GetTransform();
    // Only A is moved below, so B's number can change only if the move is passed down to children.
    uint32_t before = b.Version();
    a.SetLocalPosition({1, 2, 3});
    EXPECT_NE(b.Version(), before);
    before = b.Version();
    (void)b.Position();
    EXPECT_EQ(b.Version(), before);  // reading does not count as a change
}

TEST_F(TransformTest, FindWalksChildPaths) {
    Transform& a = world.CreateObject("A").GetTransform();
    Transform& b = world.CreateObject("B", &a).GetTransform();
    Transform& c = world.CreateObject("C", &b).GetTransform();
    // The path starts below the Transform it is called on, so A itself isn't named. An empty path
    // gives that Transform back. World paths do begin with the top object's name.
    EXPECT_EQ(a.Find("B/C"), &c);
    EXPECT_EQ(a.Find(""), &a);
    EXPECT_EQ(a.Find("B/X"), nullptr);
    EXPECT_EQ(world.FindByPath("A/B/C"), &c.GetGameObject());
    EXPECT_EQ(c.GetGameObject().Path(), "A/B/C");
}

}  // namespace
