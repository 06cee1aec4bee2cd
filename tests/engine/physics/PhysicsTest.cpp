// Physics scene: character movement, trigger events, sphere overlaps, ray casts, scene data.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/data/Dump.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/Collider.h"
#include "engine/physics/DebugLines.h"
#include "engine/physics/Physics.h"
#include "support/TestScene.h"

using namespace Engine;
using TestSupport::TestWorld;

namespace {

// Sixty steps a second, the frame length used for gravity and for the trigger walks.
constexpr float DT = 1.0f / 60.0f;

// Builds boxes, spheres and character bodies in a test world. A body moves only when its Move is
// called, and that call also sets its collision flags and grounded state. The physics scene learns
// of moved transforms in a sync, either Physics::SyncTransforms or a world step, so tests place
// their objects, sync, and then move or query.
class PhysicsTest : public testing::Test {
protected:
    TestWorld tw;
    World& world = tw.world;

    // Gives a layer's index from the project data. Queries take a bit mask instead, so there it is
    // used as 1 << index.
    int Layer(const char* name) { return tw.assets.Project().LayerIndex(name); }

    BoxCollider& Box(const std::string& name, glm::vec3 pos, glm::vec3 size, bool trigger = false,
                     int layer = 0) {
        GameObject& go = world.CreateObject(name);
        go.SetLayer(layer);
        go.GetTransform().SetPosition(pos);
        auto& b = go.AddComponent<BoxCollider>();
        // Full edge lengths, not half extents: a box of size 1 at x = 2 has its faces at 1.5 and
        // 2.5.
        b.size = size;
        b.isTrigger = trigger;
        return b;
    }
    SphereCollider& Sphere(const std::string& name, glm::vec3 pos, float radius, int layer = 0) {
        GameObject& go = world.CreateObject(name);
        go.SetLayer(layer);
        go.GetTransform().SetPosition(pos);
        auto& s = go.AddComponent<SphereCollider>();
        s.radius = radius;
        return s;
    }
    // A 1 m wide, 2 m tall body whose pivot is at its feet.
    CharacterBody& Character(glm::vec3 feet, int layer = 0) {
        GameObject& go = world.CreateObject("Body");
        go.SetLayer(layer);
        go.GetTransform().SetPosition(feet);
        auto& c = go.AddComponent<CharacterBody>();
        // Half the height above the pivot, which puts the bottom of the capsule at the object's
        // own position. The tests start at y = 0.02, one skin width above the floor.
        c.center = {0, 1, 0};
        c.radius = 0.5f;
        c.height = 2.0f;
        c.stepOffset = 0.3f;
        c.skinWidth = 0.02f;
        return c;
    }
    // The top is at y = 0 and the edges are 20 m from the middle.
    void Floor() { Box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }
    // Moves in steps of at most 5 cm, the way a frame's walk would.
    void Walk(CharacterBody& c, glm::vec3 total, int steps) {
        // Many small moves, because contact and sliding are worked out per Move: 3 m in 60 steps
        // is 5 cm each.
        for (int i = 0; i < steps; ++i) c.Move(total / static_cast<float>(steps));
    }
};

// --- Character body ------------------------------------------------------------------------------

TEST_F(PhysicsTest, CharacterStopsAtWallAndSlidesAlongIt) {
    Floor();
    Box("Wall", {2, 1.5f, 0}, {1, 3, 20});  // face at x = 1.5
    CharacterBody& c = Character({0, 0.02f, 0});
    Physics::SyncTransforms();

    Walk(c, {3, 0, 0}, 60);  // straight into the wall
    glm::vec3 p = c.GetTransform().Position();
    EXPECT_NEAR(p.x, 1.0f, 0.05f) << "stops one radius before the face";
    // The tolerance above allows stopping a little short, for instance by the skin width, but
    // going past the contact point by any amount is a failure.
    EXPECT_LE(p.x, 1.0f);
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    // The flags are a bit set, and a body on the floor may report more than the side contact, so
    // one bit is tested instead of the whole value.
    EXPECT_TRUE(c.LastCollisionFlags() & COLLIDED_SIDES);

    // Starts already touching the wall, so the whole x part is blocked from the first step and
    // nearly all of the 3 m in z must remain.
    Walk(c, {3, 0, 3}, 60);  // diagonal: the x part is taken away, the z part slides on
    p = c.GetTransform().Position();
    EXPECT_LE(p.x, 1.0f);
    EXPECT_NEAR(p.z, 3.0f, 0.1f);
    EXPECT_NEAR(p.y, 0.02f, 0.03f) << "stays on the floor";
    EXPECT_TRUE(c.IsGrounded());
}

TEST_F(PhysicsTest, CharacterSlidesAlongATurnedWallAndStopsInACorner) {
    Floor();
    // A wall turned 45 degrees, its long side along (-1, 0, 1) on the line x + z = 3.
    BoxCollider& wall = Box("Wall", {1.5f, 1.5f, 1.5f}, {0.5f, 3, 30});
    // Turned after it was created, which is fine because the sync comes later.
    wall.GetTransform().SetEulerAngles({0, -45, 0});
    // Its near face is at z = 8 - 0.25 = 7.75, so a body of radius 0.5 can get as far as z = 7.25.
    BoxCollider& end = Box("End", {-3, 1.5f, 8}, {10, 3, 0.5f});  // closes the slide off
    CharacterBody& c = Character({0, 0.02f, 0});
    Physics::SyncTransforms();
    Walk(c, {4, 0, 0}, 80);  // pushes into the wall at 45 degrees: half of it slides along
    glm::vec3 p = c.GetTransform().Position();
    // Distance from the body's centre to the middle plane of the wall: the difference in x + z
    // divided by the length of (1, 0, 1). Touching means half the wall's thickness plus the
    // radius, 0.25 + 0.5 = 0.75.
    float faceDistance =
        (wall.GetTransform().Position().x + wall.GetTransform().Position().z - p.x - p.z) /
        std::sqrt(2.0f);
    EXPECT_NEAR(faceDistance, 0.25f + 0.5f, 0.06f) << "kept one radius off the face";
    // About 1.9 m to reach the face, then the rest of the push turns into (0.5, 0, -0.5) per
    // metre: x - z grows by the whole 4 m.
    EXPECT_NEAR(p.x - p.z, 4.0f, 0.2f) << "slid along the face towards +x, -z";
    // Contact comes at x = 3 - 0.75 * 1.414 = 1.94. Half of the remaining 2.06 m goes into -z,
    // which puts the body near z = -1.03.
    EXPECT_LT(p.z, -0.8f);
    Walk(c, {0, 0, 30}, 600);  // along the face the other way, into the corner with the end wall
    p = c.GetTransform().Position();
    // The upper limit is nearly exact and the lower one allows 10 cm, so the body may stop short
    // in the corner but not enter the end wall.
    EXPECT_LE(p.z, end.GetTransform().Position().z - 0.25f - 0.5f + 1e-3f);
    EXPECT_GT(p.z, end.GetTransform().Position().z - 0.25f - 0.5f - 0.1f);
    EXPECT_NEAR(p.y, 0.02f, 0.03f);
}

TEST_F(PhysicsTest, CharacterPassesSolidsOnLayersItDoesNotMeet) {
    Floor();
    Box("ZoneWall", {2, 1.5f, 0}, {1, 3, 20}, false, Layer("Zones"));  // Zones meet only Player
    CharacterBody& c = Character({0, 0.02f, 0}, Layer("Customers"));
    Physics::SyncTransforms();
    Walk(c, {4, 0, 0}, 80);
    // The full 4 m with almost no tolerance: a wall on a layer the body does not meet must not
    // even slow it.
    EXPECT_NEAR(c.GetTransform().Position().x, 4.0f, 1e-3f);
    // The same body on another layer is stopped at 1.5 - 0.5 = 1. The layer is looked at when
    // moving, with no further sync in between.
    c.GetGameObject().SetLayer(Layer("Player"));
    c.GetTransform().SetPosition({0, 0.02f, 0});
    Walk(c, {4, 0, 0}, 80);
    EXPECT_NEAR(c.GetTransform().Position().x, 1.0f, 0.05f);
}

TEST_F(PhysicsTest, CharacterFallsAndLands) {
    Floor();
    CharacterBody& c = Character({0, 3, 0});
    Physics::SyncTransforms();
    const float g = Physics::Gravity().y;
    // With gravity at zero or upwards the body would never land and the loop below would only end
    // at its frame limit.
    ASSERT_LT(g, 0.0f);
    // The grounded state is the outcome of the last Move, so a zero move is needed to find out
    // that the body hangs in the air.
    c.Move({0, 0, 0});
    EXPECT_FALSE(c.IsGrounded());
    int frames = 0;
    float lastY = 3;
    while (!c.IsGrounded() && frames < 600) {
        // The same distance each frame, since the test adds no acceleration: 9.81 / 60 = 0.16 m.
        // The 2.98 m down to the skin gap take 18.2 frames, so landing is in the 19th.
        c.Move({0, g * DT, 0});
        float y = c.GetTransform().Position().y;
        // The height must drop on every airborne frame. The landing frame is left out because the
        // floor cuts it short.
        if (!c.IsGrounded()) {
            EXPECT_LT(y, lastY);
        }
        lastY = y;
        ++frames;
    }
    ASSERT_TRUE(c.IsGrounded());
    // Constant speed 9.81 m/s over 3 m: about 18 frames.
    EXPECT_NEAR(frames, 19, 2);
    EXPECT_NEAR(c.GetTransform().Position().y, 0.02f, 0.03f);
    // Standing still keeps the flag, and the body does not sink.
    for (int i = 0; i < 10; ++i) c.Move({0, 0, 0});
    EXPECT_TRUE(c.IsGrounded());
    EXPECT_NEAR(c.GetTransform().Position().y, 0.02f, 0.03f);
    // Walking off the edge of the floor leaves the ground.
    c.GetTransform().SetPosition({19.9f, 0.02f, 0});
    // From 19.9 to 21.9, where the whole radius of the body is past the edge at 20. Closer than
    // 20.5 it could still be resting on the rim.
    Walk(c, {2, 0, 0}, 20);
    EXPECT_FALSE(c.IsGrounded());
}

TEST_F(PhysicsTest, CharacterClimbsOnlyStepsBelowItsStepOffset) {
    struct Case {
        float height;
        bool climbs;
    };
    for (Case k : {Case{0.1f, true}, Case{0.25f, true}, Case{0.4f, false}, Case{0.8f, false}}) {
        SCOPED_TRACE("step " + std::to_string(k.height));
        // Each height gets its own world, so an earlier step cannot block or carry the next body.
        TestWorld local;
        World& w = local.world;
        auto box = [&](glm::vec3 pos, glm::vec3 size) {
            GameObject& go = w.CreateObject("Box");
            go.GetTransform().SetPosition(pos);
            go.AddComponent<BoxCollider>().size = size;
        };
        box({0, -0.5f, 0}, {40, 1, 40});
        // Placed at half its height so that it stands on the floor with its top at k.height.
        box({3, k.height * 0.5f, 0}, {2, k.height, 4});  // front face at x = 2
        GameObject& go = w.CreateObject("Body");
        auto& c = go.AddComponent<CharacterBody>();
        c.center = {0, 1, 0};
        c.stepOffset = 0.3f;
        go.GetTransform().SetPosition({0, 0.02f, 0});
        // Asks this world's own service, because the fixture's world exists at the same time.
        w.GetService<PhysicsWorld>().SyncTransforms();
        // 60 moves of 5 cm are 3 m, which ends over the middle of the box if the body climbs. The
        // moves have no upward part, so any height gained comes from stepOffset.
        for (int i = 0; i < 60; ++i) c.Move({0.05f, 0, 0});
        glm::vec3 p = go.GetTransform().Position();
        if (k.climbs) {
            EXPECT_NEAR(p.x, 3.0f, 0.05f);
            EXPECT_NEAR(p.y, k.height + 0.02f, 0.03f);
            EXPECT_TRUE(c.IsGrounded());
        } else {
            // Only asks that the body's centre stays in front of the face at x = 2; the radius is
            // left at its default here.
            EXPECT_LT(p.x, 2.0f);
            EXPECT_NEAR(p.y, 0.02f, 0.03f);
        }
    }
}

// --- Triggers ---------------------------------------------------------------------------------

struct TriggerLog : Component {
    std::vector<std::string> events;
    // Writes down the other object's name, so the zone's log names the body and the body's log
    // names the zone.
    void OnTriggerEnter(Collider& other) override {
        events.push_back("enter " + other.GetGameObject().Name());
    }
    void OnTriggerExit(Collider& other) override {
        events.push_back("exit " + other.GetGameObject().Name());
    }
};

// Adds a trigger zone and listeners on both sides. The zone spans x 4 to 6 and a walker starts at
// x = 0, so 5 m brings it to the middle and another 5 m takes it well out the far side.
class TriggerTest : public PhysicsTest {
protected:
    void SetUp() override {
        Floor();
        // The box is kept only as its object, so tests can switch the object off and on.
        zone = &Box("Zone", {5, 1, 0}, {2, 2, 2}, true, Layer("Zones")).GetGameObject();
        zoneLog = &zone->AddComponent<TriggerLog>();
        zone->AddComponent<TriggerLog>();  // a second component hears the same events
    }
    // Each call points walkerLog at the newest body, so in tests with several walkers it shows
    // only the current one.
    CharacterBody& Walker(int layer) {
        CharacterBody& c = Character({0, 0.02f, 0}, layer);
        walkerLog = &c.GetGameObject().AddComponent<TriggerLog>();
        return c;
    }
    // Walks the body by dx over some frames, stepping the world after each move.
    void WalkFrames(CharacterBody& c, float dx, int frames) {
        for (int i = 0; i < frames; ++i) {
            c.Move({dx / frames, 0, 0});
            // Enter and exit are reported by the step, not by Move. Without a step after each move
            // a body could cross the zone unnoticed.
            world.Step(DT);
        }
    }
    GameObject* zone = nullptr;
    TriggerLog* zoneLog = nullptr;
    TriggerLog* walkerLog = nullptr;
};

TEST_F(TriggerTest, EnterAndLeaveOncePerVisitForBothObjects) {
    CharacterBody& c = Walker(Layer("Player"));
    world.Step(DT);
    WalkFrames(c, 5, 50);  // into the middle of the zone
    // Zero distance still moves and steps 20 times, which shows that staying inside does not
    // repeat the enter event.
    WalkFrames(c, 0, 20);  // stays
    using V = std::vector<std::string>;
    EXPECT_EQ(zoneLog->events, V{"enter Body"});
    // The second log was added last, so it is the last component. Every listener on an object must
    // hear the event, not just the first.
    EXPECT_EQ(static_cast<TriggerLog&>(*zone->Components().back()).events, V{"enter Body"});
    EXPECT_EQ(walkerLog->events, V{"enter Zone"});
    WalkFrames(c, 5, 50);  // out the far side
    EXPECT_EQ(zoneLog->events, (V{"enter Body", "exit Body"}));
    EXPECT_EQ(walkerLog->events, (V{"enter Zone", "exit Zone"}));
    // Returning counts as a new visit with its own enter event.
    WalkFrames(c, -5, 50);  // back in
    EXPECT_EQ(zoneLog->events, (V{"enter Body", "exit Body", "enter Body"}));
}

TEST_F(TriggerTest, OnlyLayerPairsTheMatrixAllowsMeet) {
    struct Case {
        const char* layer;
        bool meets;
    };
    // project.json: Zones meet only Player.
    for (Case k : {Case{"Player", true}, Case{"Customers", false}, Case{"Default", false}}) {
        SCOPED_TRACE(k.layer);
        CharacterBody& c = Walker(Layer(k.layer));
        // Named after its layer, so the zone's log can tell which of the three bodies it met.
        c.GetGameObject().SetName(k.layer);
        world.Step(DT);
        WalkFrames(c, 5, 30);
        WalkFrames(c, 5, 30);
        // Stays empty for layers that do not meet, so those bodies must hear nothing at all.
        std::vector<std::string> expected;
        if (k.meets) expected = {"enter Zone", "exit Zone"};
        EXPECT_EQ(walkerLog->events, expected);
        // The body has already left the zone here, so removing it adds no event to the log checked
        // at the end.
        world.Destroy(c.GetGameObject());
        world.Step(DT);
    }
    EXPECT_EQ(zoneLog->events, (std::vector<std::string>{"enter Player", "exit Player"}));
}

TEST_F(TriggerTest, ChangingALayerInsideAVolumeStartsOrEndsTheMeeting) {
    // Nothing moves: only the layer decides whether the body and the zone meet.
    CharacterBody& c = Walker(Layer("Customers"));
    WalkFrames(c, 5, 30);
    EXPECT_TRUE(walkerLog->events.empty());
    c.GetGameObject().SetLayer(Layer("Player"));
    // Two frames without movement: the overlap has to be looked at again because of the layer and
    // not because something moved.
    WalkFrames(c, 0, 2);
    EXPECT_EQ(walkerLog->events, std::vector<std::string>{"enter Zone"});
    // The matrix itself changes: Zones no longer meet Player.
    *tw.assets.MutableProject().layerCollisionMatrix.Find("Zones") = {};
    // The edited matrix counts only once the settings are read again. The pair then ends with an
    // exit event, as both objects are still there, unlike a volume that is removed.
    world.GetService<PhysicsWorld>().ReloadSettings();
    WalkFrames(c, 0, 2);
    EXPECT_EQ(walkerLog->events, (std::vector<std::string>{"enter Zone", "exit Zone"}));
}

TEST_F(TriggerTest, NoLeaveEventForAVolumeThatGoesAway) {
    enum class Removal { Destroy, Deactivate, DisableCollider };
    for (Removal how : {Removal::Destroy, Removal::Deactivate, Removal::DisableCollider}) {
        SCOPED_TRACE(static_cast<int>(how));
        // Lies exactly over the fixture's zone, so the walker enters both and the zone serves as
        // the control.
        GameObject& vol = Box("Volume", {5, 1, 0}, {2, 2, 2}, true, Layer("Zones")).GetGameObject();
        CharacterBody& c = Walker(Layer("Player"));
        world.Step(DT);
        WalkFrames(c, 5, 30);
        ASSERT_EQ(std::count(walkerLog->events.begin(), walkerLog->events.end(), "enter Volume"),
                  1);
        if (how == Removal::Destroy) world.Destroy(vol);
        if (how == Removal::Deactivate) vol.SetActive(false);
        if (how == Removal::DisableCollider) vol.GetComponent<BoxCollider>()->SetEnabled(false);
        // A few frames for the removal to be noticed while the body still stands inside; a late
        // exit event would show up here.
        WalkFrames(c, 0, 3);
        WalkFrames(c, 5, 30);  // walks out where the volume was
        EXPECT_EQ(std::count(walkerLog->events.begin(), walkerLog->events.end(), "exit Volume"), 0);
        // The other zone, still there, did say goodbye.
        EXPECT_EQ(std::count(walkerLog->events.begin(), walkerLog->events.end(), "exit Zone"), 1);
        // In the Destroy case the volume is already gone and the reference must not be used again.
        // In the other two it still exists and would be met by the next walker.
        if (how != Removal::Destroy) world.Destroy(vol);
        world.Destroy(c.GetGameObject());
        world.Step(DT);
    }
}

TEST_F(TriggerTest, AReactivatedVolumeStartsANewVisit) {
    CharacterBody& c = Walker(Layer("Player"));
    world.Step(DT);
    WalkFrames(c, 5, 30);
    zone->SetActive(false);
    // The step in between lets the scene see the zone as gone. The old visit ends there without an
    // exit, so switching it on again gives a second enter with nothing between.
    world.Step(DT);
    zone->SetActive(true);
    world.Step(DT);
    EXPECT_EQ(walkerLog->events, (std::vector<std::string>{"enter Zone", "enter Zone"}));
}

// --- Queries ----------------------------------------------------------------------------------

TEST_F(PhysicsTest, OverlapFindsExactlyTheCollidersInRangeOnTheMask) {
    const int shirts = Layer("Shirts"), customers = Layer("Customers");
    // A ring of small spheres at known distances from the origin, on two layers.
    std::vector<SphereCollider*> all;
    for (int i = 0; i < 24; ++i) {
        // About 15 degrees, so 24 spheres make one full turn.
        float angle = 0.2618f * i;
        float dist = 0.5f + 0.25f * i;  // 0.5 .. 6.25 m
        // Every third sphere is a customer, which mixes both layers at near and far distances.
        int layer = i % 3 == 0 ? customers : shirts;
        all.push_back(&Sphere("S" + std::to_string(i),
                              {dist * std::cos(angle), 0, dist * std::sin(angle)}, 0.1f, layer));
    }
    // A box scaled up by its parent reaches into range only through its scale.
    GameObject& parent = world.CreateObject("Parent");
    parent.GetTransform().SetLocalScale({4, 1, 1});
    BoxCollider& scaled = Box("Scaled", {0, 0, 0}, {1, 1, 1}, false, shirts);
    // Keeps the local values instead of the world pose, so the box takes on its parent's scale and
    // becomes 4 m long.
    scaled.GetTransform().SetParent(&parent.GetTransform(), /*keepWorldPose=*/false);
    parent.GetTransform().SetPosition({0, 0, -3.5f});
    // A quarter turn lays those 4 m along z: -3.5 plus and minus 2 gives -5.5 to -1.5. With no
    // scale it would begin at -3 and miss the radius 2 query.
    parent.GetTransform().SetEulerAngles({0, 90, 0});  // the long side now points along z
    world.Step(DT);

    struct Case {
        float radius;
        int mask;
    };
    for (Case k : {Case{2.0f, 1 << shirts}, Case{3.0f, 1 << customers}, Case{4.0f, ALL_LAYERS},
                   Case{1.0f, 0}}) {
        SCOPED_TRACE("radius " + std::to_string(k.radius) + " mask " + std::to_string(k.mask));
        std::vector<Collider*> expected;
        for (SphereCollider* s : all) {
            // Two spheres overlap when their centres are closer than the sum of their radii. For
            // radius 2 the limit is 2.1 m, which takes in spheres 0 to 6; the shirts among them
            // are 1, 2, 4 and 5.
            bool inRange = glm::length(s->WorldCenter()) < k.radius + 0.1f;
            // Shifting as unsigned brings in zeros from the top, so a mask with its highest bit
            // set is read correctly too.
            if (inRange && ((static_cast<uint32_t>(k.mask) >> s->GetGameObject().Layer()) & 1))
                expected.push_back(s);
        }
        // The scaled box spans z = -5.5 .. -1.5, so radius 2 and more reach it.
        if (k.radius >= 2.0f && ((static_cast<uint32_t>(k.mask) >> shirts) & 1))
            expected.push_back(&scaled);
        std::vector<Collider*> found;
        Physics::OverlapSphere({0, 0, 0}, k.radius, found, k.mask);
        // Compares the order as well: results come in the order the colliders were created, and
        // the scaled box was made last.
        EXPECT_EQ(found, expected);
        std::vector<Collider*> again;
        Physics::OverlapSphere({0, 0, 0}, k.radius, again, k.mask);
        EXPECT_EQ(again, found) << "same order every time";
    }
}

TEST_F(PhysicsTest, OverlapSkipsDisabledCollidersAndFollowsMovedOnes) {
    SphereCollider& a = Sphere("A", {0, 0, 0}, 0.5f);
    SphereCollider& b = Sphere("B", {10, 0, 0}, 0.5f);
    world.Step(DT);
    std::vector<Collider*> found;
    Physics::OverlapSphere({0, 0, 0}, 1, found);
    EXPECT_EQ(found, std::vector<Collider*>{&a});
    // Disabling counts at once, while a new position waits for the next sync. That is why the
    // query right after finds neither sphere.
    a.SetEnabled(false);
    b.GetTransform().SetPosition({0.5f, 0, 0});
    // The vector still holds the earlier hit; the query replaces its contents and does not append.
    Physics::OverlapSphere({0, 0, 0}, 1, found);
    EXPECT_TRUE(found.empty()) << "b moved but was not synced yet; a is disabled";
    world.Step(DT);
    Physics::OverlapSphere({0, 0, 0}, 1, found);
    EXPECT_EQ(found, std::vector<Collider*>{&b});
}

TEST_F(PhysicsTest, CollidersFollowParentsScaleAndMarkedShapeChanges) {
    GameObject& parent = world.CreateObject("Parent");
    SphereCollider& child = Sphere("Child", {0, 0, 0}, 0.5f);
    child.GetTransform().SetParent(&parent.GetTransform());
    SphereCollider& resting = Sphere("Resting", {20, 0, 0}, 0.5f);
    world.Step(DT);
    std::vector<Collider*> found;
    // Returns a copy of the shared result, so each call can be compared on its own.
    auto at = [&](glm::vec3 p, float r) {
        Physics::OverlapSphere(p, r, found);
        return found;
    };
    using V = std::vector<Collider*>;
    // Only the parent moves; the child's volume goes with it.
    parent.GetTransform().SetPosition({5, 0, 0});
    world.Step(DT);
    EXPECT_EQ(at({5, 0, 0}, 0.1f), V{&child});
    // The old place must be empty too, or the collider would have been copied to the new place and
    // not moved.
    EXPECT_TRUE(at({0, 0, 0}, 0.1f).empty());
    // A parent's scale grows the child's sphere.
    parent.GetTransform().SetLocalScale({3, 3, 3});
    world.Step(DT);
    // The radius grows to 0.5 * 3 = 1.5, so the sphere reaches x = 6.5. Unscaled it would end at
    // 5.5, out of reach of a query that begins at 6.1.
    EXPECT_EQ(at({6.2f, 0, 0}, 0.1f), V{&child});
    // A resting collider's new radius counts once it is marked.
    resting.radius = 2.0f;
    // A resting collider's transform has not changed, so nothing else tells the scene to rebuild
    // its shape. At radius 2 it reaches down to x = 18, where the old one stopped at 19.5.
    resting.ShapeChanged();
    world.Step(DT);
    EXPECT_EQ(at({18.3f, 0, 0}, 0.1f), V{&resting});
}

TEST_F(PhysicsTest, RayHitsNearestOnlyAndHonoursLayersDistanceAndTriggers) {
    // Expected distances are to the near face: 2 - 0.1 = 1.9 here, 3 - 0.1 = 2.9 for the trigger
    // and 5 - 0.5 = 4.5 for the solid box.
    BoxCollider& ignored = Box("Ignored", {0, 0, 2}, {1, 1, 0.2f}, false, Layer("Ignore Raycast"));
    BoxCollider& trigger = Box("Trigger", {0, 0, 3}, {1, 1, 0.2f}, true);
    BoxCollider& near = Box("Near", {0, 0, 5}, {1, 1, 1});
    Box("Far", {0, 0, 8}, {1, 1, 1});
    world.Step(DT);
    RaycastHit hit;
    struct Case {
        const char* name;
        float maxDistance;
        int mask;  // 0: the default layers
        QueryTriggers triggers;
        // Null means the ray must miss; the distance is then not looked at.
        const Collider* expected;
        float distance;
    };
    const Case cases[] = {
        {"default layers skip Ignore Raycast; triggers count", 100, 0, QueryTriggers::UseGlobal,
         &trigger, 2.9f},
        {"triggers left out", 100, 0, QueryTriggers::Ignore, &near, 4.5f},
        {"every layer", 100, ALL_LAYERS, QueryTriggers::Ignore, &ignored, 1.9f},
        {"too short", 4.4f, 0, QueryTriggers::Ignore, nullptr, 0},
        {"just long enough", 4.6f, 0, QueryTriggers::Ignore, &near, 4.5f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The first case uses the short call so that its default layers and trigger rule are
        // covered; the others pass both. The direction has length 2 on purpose, as distances must
        // come out in metres and not in multiples of it.
        bool got =
            k.mask == 0 && k.triggers == QueryTriggers::UseGlobal
                ? Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit, k.maxDistance)
                : Physics::Raycast(
                      {0, 0, 0}, {0, 0, 2}, hit, k.maxDistance,
                      k.mask ? k.mask : world.GetService<PhysicsWorld>().DefaultRaycastLayers(),
                      k.triggers);
        ASSERT_EQ(got, k.expected != nullptr);
        // After a miss the hit may hold old values, so it is not read.
        if (!got) continue;
        EXPECT_EQ(hit.collider, k.expected);
        EXPECT_NEAR(hit.distance, k.distance, 1e-3f);
        EXPECT_NEAR(hit.point.z, k.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    }
    // The project setting decides for queries that do not say.
    world.GetService<PhysicsWorld>();
    tw.assets.MutableProject().queriesHitTriggers = false;
    // The changed setting counts once it is reloaded. The short call then passes through the
    // trigger at 2.9 m and hits the solid box.
    world.GetService<PhysicsWorld>().ReloadSettings();
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, &near);
}

TEST_F(PhysicsTest, DebugLinesOutlineCollidersWithTriggersInTheirOwnColour) {
    Box("Solid", {0, 0, 0}, {1, 1, 1});
    Box("Trigger", {3, 0, 0}, {2, 2, 2}, true);
    world.Step(DT);
    std::vector<DebugLine> lines;
    CollectPhysicsDebugLines(world, lines);
    ASSERT_EQ(lines.size(), 24u);  // two boxes, twelve edges each
    int trig = 0;
    for (auto& l : lines) {
        // Every line is one edge, so its length shows its box: 2 m for the trigger and 1 m for the
        // solid one.
        EXPECT_NEAR(glm::length(l.b - l.a), l.c == DebugColors::TRIGGER ? 2.0f : 1.0f, 1e-4f);
        trig += l.c == DebugColors::TRIGGER;
    }
    EXPECT_EQ(trig, 12);
}

// --- Scene data -------------------------------------------------------------------------------

TEST_F(PhysicsTest, SceneFileBuildsTheComponents) {
    tw.LoadOk(R"({"objects": [
        {"name": "Zone", "layer": "Zones", "position": [0, 1, 0], "components": [
            {"type": "BoxCollider", "center": [0, 0.5, 0], "size": [2, 1, 3], "isTrigger": true}]},
        {"name": "Ball", "components": [{"type": "SphereCollider", "radius": 0.25}]},
        {"name": "Pole", "components": [{"type": "CapsuleCollider", "radius": 0.2, "height": 3}]},
        {"name": "Player", "layer": "Player", "components": [
            {"type": "CharacterBody", "center": [0, 1, 0], "radius": 0.4, "height": 1.8, "stepOffset": 0.25, "skinWidth": 0.03}]}
    ]})");
    auto* box = tw.Find("Zone")->GetComponent<BoxCollider>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->size, glm::vec3(2, 1, 3));
    EXPECT_EQ(box->center, glm::vec3(0, 0.5f, 0));
    EXPECT_TRUE(box->isTrigger);
    EXPECT_EQ(tw.Find("Ball")->GetComponent<SphereCollider>()->radius, 0.25f);
    EXPECT_EQ(tw.Find("Pole")->GetComponent<CapsuleCollider>()->height, 3.0f);
    auto* body = tw.Find("Player")->GetComponent<CharacterBody>();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->radius, 0.4f);
    EXPECT_EQ(body->height, 1.8f);
    EXPECT_EQ(body->stepOffset, 0.25f);
    EXPECT_EQ(body->skinWidth, 0.03f);
    // Both are in the physics scene right after loading, before any step.
    EXPECT_TRUE(box->InPhysicsScene());
    EXPECT_TRUE(body->InPhysicsScene());
    nlohmann::json dumped = DumpObject(world, body->GetGameObject());
    ASSERT_EQ(dumped["components"].size(), 1u) << dumped.dump();
    ASSERT_EQ(dumped["components"][0]["type"], "CharacterBody");
    const nlohmann::json& fields = dumped["components"][0]["fields"];
    EXPECT_EQ(fields["stepOffset"], 0.25f) << fields.dump();
    // Working state is shown in the dump but is not part of the scene format, as the load below
    // proves by refusing the same name.
    EXPECT_TRUE(fields.contains("m_isGrounded")) << fields.dump();
    EXPECT_TRUE(fields.contains("center")) << "base class fields too: " << fields.dump();

    auto errors = tw.Load(R"({"objects": [{"name": "Bad", "components": [
        {"type": "CharacterBody", "m_isGrounded": true}]}]})",
                          "bad.json");
    // Exactly one error, and it names the field, so a mistaken scene file can be corrected from
    // the message.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].ToString().find("m_isGrounded"), std::string::npos) << errors[0].ToString();
}

}  // namespace
