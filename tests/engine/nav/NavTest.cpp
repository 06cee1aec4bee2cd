// Navigation: mesh building from marked boxes, agents walking around obstacles, stopping,
// avoidance, re-scans and scene data.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Dump.h"
#include "engine/nav/Nav.h"
#include "engine/physics/Collider.h"
#include "engine/physics/DebugLines.h"
#include "support/TestScene.h"

using namespace Engine;
using TestSupport::TestWorld;

namespace {

// Thirty steps a second, so the 900 frames allowed by RunUntilReached are 30 seconds of walking.
constexpr float DT = 1.0f / 30.0f;

// Builds small worlds for the navigation service. The mesh is made from the marked volumes during
// the first step and is not updated when they move, so a test places its surfaces and obstacles
// first, steps, and only then asks about paths. Later changes need Navigation::Rescan.
class NavTest : public testing::Test {
protected:
    // Declared first because the two references below are initialised from it in declaration
    // order.
    TestWorld tw;
    World& world = tw.world;
    NavigationWorld& nav = world.GetService<NavigationWorld>();

    // The position is the middle of the box, so a floor walked on at y = 0 sits half its thickness
    // lower: -0.05 for a thickness of 0.1.
    GameObject& Surface(glm::vec3 center, glm::vec3 size) {
        GameObject& go = world.CreateObject("Floor");
        go.GetTransform().SetPosition(center);
        go.AddComponent<NavSurface>().size = size;
        return go;
    }
    // An obstacle sized by its box collider.
    GameObject& Obstacle(glm::vec3 center, glm::vec3 size) {
        GameObject& go = world.CreateObject("Obstacle");
        go.GetTransform().SetPosition(center);
        go.AddComponent<BoxCollider>().size = size;
        // The obstacle's own size is left alone; it takes the box of the collider on the same
        // object.
        go.AddComponent<NavObstacle>();
        return go;
    }
    NavAgent& Agent(glm::vec3 at, const std::string& name = "Agent") {
        GameObject& go = world.CreateObject(name);
        go.GetTransform().SetPosition(at);
        auto& a = go.AddComponent<NavAgent>();
        // Set here because the tests rely on it: the mesh ends one radius inside a floor's edge,
        // and two agents keep about two radii apart.
        a.radius = 0.35f;
        return a;
    }
    // Steps until the agent reports arrival; the frame count, or -1.
    int RunUntilReached(NavAgent& a, int maxFrames = 900) {
        // The arrival flag is read only after a step, so an agent that is already there returns 1.
        // A result above zero therefore means arrival, and callers assert just that.
        for (int i = 0; i < maxFrames; ++i) {
            world.Step(DT);
            if (a.HasReachedDestination()) return i + 1;
        }
        return -1;
    }
    // A 20 x 20 m floor with its top at y = 0.
    void Floor() { Surface({0, -0.05f, 0}, {20, 0.1f, 20}); }
};

glm::vec3 Pos(const Component& c) {
    return c.GetTransform().Position();
}
// Distance on the ground plane. Height is left out because these checks concern where an agent
// walked, not how high its pivot rests on the mesh.
float Flat(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

TEST_F(NavTest, AgentWalksAroundAnObstacleToItsDestination) {
    struct Case {
        float stoppingDistance;
    };
    for (Case k : {Case{0.0f}, Case{1.5f}}) {
        SCOPED_TRACE("stoppingDistance " + std::to_string(k.stoppingDistance));
        // Each case gets its own world, so the second agent does not meet the first one or its
        // mesh.
        TestWorld local;
        World& w = local.world;
        auto make = [&](bool walkable, glm::vec3 c, glm::vec3 s) {
            GameObject& go = w.CreateObject(walkable ? "Floor" : "Wall");
            go.GetTransform().SetPosition(c);
            // Both branches are cast to the common base because a conditional needs one type.
            // Neither object has a collider here, so the size written to the volume is the one
            // that counts.
            NavVolume& v = walkable ? static_cast<NavVolume&>(go.AddComponent<NavSurface>())
                                    : static_cast<NavVolume&>(go.AddComponent<NavObstacle>());
            v.size = s;
        };
        make(true, {0, -0.05f, 0}, {20, 0.1f, 20});
        // The wall covers x -0.5 to 0.5 and z -6 to 6. The floor reaches z = 10 either way, which
        // leaves 4 m open at both ends.
        make(false, {0, 1, 0}, {1, 2, 12});  // a wall across the straight line
        GameObject& go = w.CreateObject("Agent");
        go.GetTransform().SetPosition({-5, 0, 0});
        NavAgent& a = go.AddComponent<NavAgent>();
        a.radius = 0.35f;
        a.stoppingDistance = k.stoppingDistance;
        const glm::vec3 goal{5, 0, 0};
        a.SetDestination(goal);
        // Setting a destination must clear the arrival flag at once, before any step; otherwise
        // the loop below would end without walking.
        EXPECT_FALSE(a.HasReachedDestination());
        bool faced = false;
        int frames = 0;
        for (; frames < 900 && !a.HasReachedDestination(); ++frames) {
            w.Step(DT);
            glm::vec3 p = go.GetTransform().Position();
            // Tests the agent's centre against the wall's footprint on every frame, so even a
            // short cut through a corner fails at the frame where it happens.
            ASSERT_FALSE(std::abs(p.x) < 0.5f && std::abs(p.z) < 6.0f)
                << "walked through the wall at frame " << frames;
            glm::vec3 v = a.Velocity();
            v.y = 0;
            // Slow frames are skipped: near zero speed the direction means little, and normalising
            // a zero vector gives no valid result. A dot product above 0.95 is within about 18
            // degrees of the walking direction.
            if (glm::length(v) > 1.0f &&
                glm::dot(glm::normalize(v), go.GetTransform().Forward()) > 0.95f)
                faced = true;
        }
        ASSERT_TRUE(a.HasReachedDestination());
        EXPECT_TRUE(faced) << "turns to face the way it walks";
        float left = Flat(go.GetTransform().Position(), goal);
        // With no stopping distance the limit is 0.1 + 0.05 = 0.15 m; with 1.5 it is 1.55 m.
        EXPECT_LE(left, std::max(k.stoppingDistance, 0.1f) + 0.05f);
        if (k.stoppingDistance > 1.0f) {
            EXPECT_GT(left, 1.0f) << "stops as soon as it is within the stopping distance";
        }
        // The detour round the wall takes longer than the 10 m straight line at 3.5 m/s.
        EXPECT_GT(frames * DT, 10.0f / 3.5f);
        // It stays arrived while nothing changes.
        w.Step(DT);
        EXPECT_TRUE(a.HasReachedDestination());
    }
}

TEST_F(NavTest, UnreachableDestinationCountsAsReachedAtTheNearestReachablePoint) {
    Floor();
    // The island covers x from 12 to 16 and the floor ends at 10, so no walkable ground joins
    // them.
    Surface({14, -0.05f, 0}, {4, 0.1f, 4});  // an island 2 m beyond the floor's edge
    NavAgent& a = Agent({0, 0, 0});
    world.Step(DT);
    ASSERT_TRUE(nav.HasMesh());
    EXPECT_FALSE(nav.PathExists({0, 0, 0}, {14, 0, 0}));
    a.SetDestination({14, 0, 0});
    ASSERT_GT(RunUntilReached(a), 0);
    glm::vec3 p = Pos(a);
    // The mesh is drawn in by the agent's radius, so the last point it can stand on is x = 9.65.
    EXPECT_NEAR(p.x, 10.0f - 0.35f, 0.25f) << "at the edge of its own floor, facing the island";
    EXPECT_NEAR(p.z, 0.0f, 0.25f);
}

TEST_F(NavTest, FindPathGivesCornersAroundObstaclesOrTheNearestReachablePoint) {
    Floor();
    Obstacle({0, 1, -2}, {1, 2, 16});        // a wall from z = -10 to 6, open beyond z = 6
    Surface({14, -0.05f, 0}, {4, 0.1f, 4});  // an island 2 m beyond the floor's edge
    world.Step(DT);
    ASSERT_TRUE(nav.HasMesh());
    struct Case {
        const char* what;
        glm::vec3 from, to;
        bool found;
        glm::vec3 end;       // expected last corner
        // The island case is given 2 m because its walk may end anywhere near the middle of the
        // edge; a separate check below holds its x tightly.
        float endTolerance;  // metres
        // A lower bound, not the exact length. Round the wall the shortest way is 7.5 + 1 + 7.5 =
        // 16 m, and 14 leaves room for the mesh's coarseness while ruling out the 10 m straight
        // line.
        float minLength;     // walked length at least
        bool aroundWall;     // an inner corner lies beyond the wall's open end
    };
    const Case cases[] = {
        {"open floor: a straight walk", {-5, 0, 8}, {5, 0, 8}, true, {5, 0, 8}, 0.2f, 10.0f, false},
        {"round the wall's open end", {-5, 0, 0}, {5, 0, 0}, true, {5, 0, 0}, 0.2f, 14.0f, true},
        // The walk ends on the floor's edge facing the island, somewhere near its middle.
        {"unreachable island: stops at the floor's edge",
         {5, 0, 0},
         {14, 0, 0},
         true,
         {10.0f - 0.35f, 0, 0},
         2.0f,
         4.0f,
         false},
        {"start off the mesh", {0, 0, 40}, {5, 0, 0}, false, {}, 0, 0, false},
    };
    // Starts with a made-up corner so the failing case can show that FindPath empties the list
    // instead of leaving old contents. The same vector serves all cases for the same reason.
    std::vector<glm::vec3> corners{{1, 2, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(nav.FindPath(k.from, k.to, corners), k.found);
        if (!k.found) {
            EXPECT_TRUE(corners.empty()) << "no stale corners are left behind";
            continue;
        }
        ASSERT_GE(corners.size(), 2u);
        EXPECT_LE(Flat(corners.front(), k.from), 0.1f);
        EXPECT_LE(Flat(corners.back(), k.end), k.endTolerance)
            << corners.back().x << ", " << corners.back().z;
        float length = 0;
        bool beyond = false;
        for (size_t i = 1; i < corners.size(); ++i) {
            length += Flat(corners[i - 1], corners[i]);
            // The first and last corners are the ends of the walk, not turns. The open-floor case
            // starts and ends at z = 8 and would wrongly count as going round the wall if they
            // were included.
            if (i + 1 < corners.size() && corners[i].z > 6.0f) beyond = true;
        }
        EXPECT_GE(length, k.minLength);
        EXPECT_EQ(beyond, k.aroundWall);
        // Only the island case has so wide a tolerance. Its z is free, but its x must still be on
        // the edge.
        if (k.endTolerance > 1.0f) {
            EXPECT_NEAR(corners.back().x, k.end.x, 0.3f) << "on the edge";
        }
        // Every leg stays clear of the wall: a point halfway along no leg lies inside it.
        for (size_t i = 1; i < corners.size(); ++i) {
            // The wall runs to the floor's edge at z = -10, so on the mesh being inside it comes
            // down to |x| < 0.5 and z < 6.
            glm::vec3 mid = (corners[i - 1] + corners[i]) * 0.5f;
            EXPECT_FALSE(std::abs(mid.x) < 0.5f && mid.z < 6.0f) << "leg " << i;
        }
    }
}

TEST_F(NavTest, ClearingCanMoveStopsTheAgentWhereItIs) {
    Floor();
    NavAgent& a = Agent({-8, 0, 0});
    a.SetDestination({8, 0, 0});
    // One second of walking. The assertion after it wants more than 1 m covered, so the stop is
    // tested on a moving agent and not on one that never set off.
    for (int i = 0; i < 30; ++i) world.Step(DT);
    glm::vec3 held = Pos(a);
    ASSERT_GT(held.x, -7.0f) << "was under way";
    a.canMove = false;
    // The flag takes effect in the next step, so the reference position is taken after it and
    // every later frame is compared with that.
    world.Step(DT);
    held = Pos(a);
    for (int i = 0; i < 30; ++i) {
        world.Step(DT);
        EXPECT_NEAR(glm::length(Pos(a) - held), 0.0f, 1e-4f);
    }
    // Stopping is not arriving: the destination is kept, which is why setting canMove again below
    // finishes the walk without a new SetDestination.
    EXPECT_FALSE(a.HasReachedDestination());
    EXPECT_NEAR(glm::length(a.Velocity()), 0.0f, 1e-4f);
    a.canMove = true;
    ASSERT_GT(RunUntilReached(a), 0);
    EXPECT_LE(Flat(Pos(a), {8, 0, 0}), 0.15f);
    // Held at its destination, it still reports arrival every frame.
    a.SetCanMove(false);
    for (int i = 0; i < 5; ++i) {
        world.Step(DT);
        EXPECT_TRUE(a.HasReachedDestination());
    }
}

// A radius far beyond a body's (legal, if odd) walks like the widest agent the crowd is made for,
// at the usual cost per frame.
TEST_F(NavTest, AgentWithAHugeRadiusStillWalksToItsDestination) {
    Floor();
    NavAgent& a = Agent({-6, 0, 0});
    // Set over the value given by Agent and before the first step, so the agent is already this
    // wide when it first takes part.
    a.radius = 1e6f;
    a.SetDestination({6, 0, 0});
    ASSERT_GT(RunUntilReached(a), 0);
    // A much looser limit than the 0.15 m used for agents of 0.35 m.
    EXPECT_LE(Flat(Pos(a), {6, 0, 0}), 2.0f);
}

// Volumes spanning more cells than a mesh is built from stop the scene before anything is
// allocated for them; a store-sized floor builds.
TEST_F(NavTest, AMeshThatCannotBeBuiltStopsTheSceneWithItsSize) {
    std::vector<std::string> errors;
    // The sink writes to a local vector and the previous one is kept to be put back.
    auto previous = Log::SetSink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error) errors.emplace_back(line);
    });
    Surface({0, -0.05f, 0}, {1000, 0.1f, 1000});
    Agent({0, 0, 0});
    world.Step(DT);
    // Restored before the first assertion. A fatal one returns from the test, and a sink left in
    // place would then write to a vector that no longer exists.
    Log::SetSink(previous);
    EXPECT_FALSE(nav.HasMesh());
    EXPECT_TRUE(world.SceneLoadFailed());
    // One failed build gives one error, not one per agent or volume. It is fatal because errors[0]
    // is read next.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(
        errors[0].find("navigation mesh: the walkable and obstacle volumes span 1000 x 1000 m"),
        std::string::npos)
        << errors[0];
    EXPECT_NE(errors[0].find("the scene cannot start"), std::string::npos) << errors[0];

    // A separate world, since the first one is now marked as failed.
    TestWorld small;
    GameObject& floor = small.world.CreateObject("Floor");
    floor.AddComponent<NavSurface>().size = {20, 0.1f, 20};
    small.world.Step(DT);
    EXPECT_TRUE(small.world.GetService<NavigationWorld>().HasMesh());
    EXPECT_FALSE(small.world.SceneLoadFailed());
}

TEST_F(NavTest, RescanOpensAGapAndKeepsTheDestination) {
    Floor();
    // 20 m long in z, the floor's full width, so no way round is left at either end.
    GameObject& wall = Obstacle({0, 1, 0}, {1, 2, 20});  // cuts the floor in two
    NavAgent& a = Agent({-5, 0, 0});
    const glm::vec3 goal{5, 0, 0};
    a.destination = goal;  // written as a field, the way scene data and events do
    // The goal is cut off, so this arrival is at the nearest point the agent can reach.
    ASSERT_GT(RunUntilReached(a), 0);
    EXPECT_LT(Pos(a).x, -0.5f) << "waits on its side of the wall";
    EXPECT_FALSE(nav.PathExists(Pos(a), goal));

    // Moving the obstacle alone changes nothing: for the next 30 frames paths still follow the
    // mesh built with the wall in its old place.
    wall.GetTransform().SetPosition({0, 1, 40});  // moved off the floor
    for (int i = 0; i < 30; ++i) world.Step(DT);
    EXPECT_LT(Pos(a).x, -0.5f) << "the old mesh still has the wall";

    ASSERT_TRUE(Navigation::Rescan());
    EXPECT_TRUE(nav.PathExists(Pos(a), goal));
    // No new destination is given. The re-scan must also withdraw the earlier arrival, or this
    // would return after one frame with the agent still behind the wall and the distance check
    // below would fail.
    ASSERT_GT(RunUntilReached(a), 0);
    EXPECT_LE(Flat(Pos(a), goal), 0.15f);
}

// Steps frames, a millisecond apart, until a rescan built on the worker is in place; false when
// it is not after `maxFrames`.
bool StepUntilInPlace(World& world, NavigationWorld& nav, uint64_t version, int maxFrames = 3000) {
    for (int i = 0; i < maxFrames && nav.MeshVersion() == version; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        world.Step(DT);
    }
    return nav.MeshVersion() != version && !nav.RebuildPending();
}

// A rescan built on the worker: the frame that asks returns at once, the agents walk the old mesh
// until the new one is in place, then plan their way over it and get there.
TEST_F(NavTest, RescanOnTheWorkerSwapsTheNewMeshInAndAgentsWalkOnMeanwhile) {
    Floor();
    GameObject& wall = Obstacle({0, 1, 0}, {1, 2, 20});  // cuts the floor in two
    NavAgent& a = Agent({-5, 0, -6});
    NavAgent& b = Agent({-5, 0, 6}, "B");
    const glm::vec3 goalA{5, 0, -6}, goalB{-5, 0, -2};  // across the wall; on its own side
    a.SetDestination(goalA);
    b.SetDestination(goalB);
    world.Step(DT);
    nav.SetBuildOnWorker(true);
    const int polygons = nav.PolygonCount();
    const uint64_t version = nav.MeshVersion();

    wall.GetTransform().SetPosition({0, 1, 40});  // moved off the floor
    EXPECT_TRUE(Navigation::Rescan());
    EXPECT_TRUE(nav.RebuildPending());
    EXPECT_EQ(nav.MeshVersion(), version) << "the old mesh stays until the new one is built";
    EXPECT_EQ(nav.PolygonCount(), polygons);
    EXPECT_FALSE(nav.PathExists(Pos(a), goalA)) << "the old mesh still has the wall";
    ASSERT_TRUE(StepUntilInPlace(world, nav, version));
    EXPECT_EQ(nav.MeshVersion(), version + 1);
    EXPECT_TRUE(nav.PathExists(Pos(a), goalA));
    for (NavAgent* agent : {&a, &b}) {
        EXPECT_TRUE(agent->IsOnNavMesh()) << agent->GetGameObject().Name();
        EXPECT_TRUE(agent->HasDestination()) << agent->GetGameObject().Name();
    }
    EXPECT_EQ(a.destination, goalA);
    EXPECT_EQ(b.destination, goalB);
    ASSERT_GT(RunUntilReached(a), 0) << "walks through where the wall was";
    EXPECT_LE(Flat(Pos(a), goalA), 0.15f);
    ASSERT_GT(RunUntilReached(b), 0);
    EXPECT_LE(Flat(Pos(b), goalB), 0.15f);
}

// Rescans asked for while one is built: the last layout is the one that ends up in place; a scene
// load drops a build made for the old scene; a world that goes waits for its worker.
TEST_F(NavTest, RescansOnTheWorkerEndWithTheLatestLayout) {
    Floor();
    GameObject& wall = Obstacle({0, 1, 0}, {1, 2, 20});
    NavAgent& a = Agent({-5, 0, 0});
    world.Step(DT);
    nav.SetBuildOnWorker(true);
    const uint64_t version = nav.MeshVersion();
    wall.GetTransform().SetPosition({0, 1, 40});
    Navigation::Rescan();
    wall.GetTransform().SetPosition({0, 1, 0});  // back before the first build is in
    Navigation::Rescan();
    for (int i = 0; i < 3000 && nav.RebuildPending(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        world.Step(DT);
    }
    ASSERT_FALSE(nav.RebuildPending());
    EXPECT_GT(nav.MeshVersion(), version);
    EXPECT_FALSE(nav.PathExists(Pos(a), {5, 0, 0})) << "the wall is back in the latest layout";

    // Turning the worker off puts a running build in place at once.
    wall.GetTransform().SetPosition({0, 1, 40});
    Navigation::Rescan();
    nav.SetBuildOnWorker(false);
    EXPECT_FALSE(nav.RebuildPending());
    EXPECT_TRUE(nav.PathExists(Pos(a), {5, 0, 0}));

    TestWorld other;
    NavigationWorld& otherNav = other.world.GetService<NavigationWorld>();
    other.world.CreateObject("Floor").AddComponent<NavSurface>().size = {20, 0.1f, 20};
    other.world.Step(DT);
    otherNav.SetBuildOnWorker(true);
    otherNav.Rescan();
    EXPECT_TRUE(otherNav.RebuildPending());
    // `other` goes out of scope with its build running: its destructor waits for the worker.
}

// Under a loop that says when its frames begin and are shown, a worker's build goes on only
// between frames; waiting for it (the worker turned off, the world gone) needs no gap.
TEST_F(NavTest, AWorkerBuildGoesOnOnlyBetweenFrames) {
    Floor();
    GameObject& wall = Obstacle({0, 1, 0}, {1, 2, 20});
    NavAgent& a = Agent({-5, 0, 0});
    world.Step(DT);
    nav.SetBuildOnWorker(true);
    const uint64_t version = nav.MeshVersion();
    auto frame = [&] {
        nav.SetBetweenFrames(false);
        world.Step(DT);
    };
    frame();
    wall.GetTransform().SetPosition({0, 1, 40});
    Navigation::Rescan();
    // Frames back to back, with no time between them: a fifth of a second, many times what
    // this floor takes to build, and the build has not been let go on.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        frame();
    }
    EXPECT_TRUE(nav.RebuildPending());
    EXPECT_EQ(nav.MeshVersion(), version);
    EXPECT_FALSE(nav.PathExists(Pos(a), {5, 0, 0}));
    // A millisecond between frames: it gets on and is put in place by a frame.
    for (int i = 0; i < 3000 && nav.RebuildPending(); ++i) {
        nav.SetBetweenFrames(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        frame();
    }
    ASSERT_FALSE(nav.RebuildPending());
    EXPECT_EQ(nav.MeshVersion(), version + 1);
    EXPECT_TRUE(nav.PathExists(Pos(a), {5, 0, 0}));

    // In the middle of a frame, turning the worker off still waits for its build and puts it in.
    wall.GetTransform().SetPosition({0, 1, 0});
    Navigation::Rescan();
    nav.SetBuildOnWorker(false);
    EXPECT_FALSE(nav.RebuildPending());
    EXPECT_EQ(nav.MeshVersion(), version + 2);
    EXPECT_FALSE(nav.PathExists(Pos(a), {5, 0, 0})) << "the wall is back";

    TestWorld other;
    NavigationWorld& otherNav = other.world.GetService<NavigationWorld>();
    other.world.CreateObject("Floor").AddComponent<NavSurface>().size = {20, 0.1f, 20};
    other.world.Step(DT);
    otherNav.SetBuildOnWorker(true);
    otherNav.SetBetweenFrames(false);
    otherNav.Rescan();
    EXPECT_TRUE(otherNav.RebuildPending());
    // `other` goes with its build held in a frame: its destructor lets it finish and waits.
}

// A scene loaded in a frame: in the frame loop of a window (builds on a worker) its first mesh is
// begun on the worker at once, while that frame is drawn; either way the next navigation step
// has it in place and the scene's agents walk on it from their first step. A rescan asked for
// before that step (a resumed game's layout) is not waited for there: it follows on the worker.
TEST_F(NavTest, ALoadedScenesFirstMeshIsInPlaceByItsFirstNavigationStep) {
    struct Case {
        const char* name;
        bool worker;
    };
    for (const Case c : {Case{"in the frame", false}, Case{"on the worker", true}}) {
        SCOPED_TRACE(c.name);
        TestWorld fresh;
        World& w = fresh.world;
        NavigationWorld& n = w.GetService<NavigationWorld>();
        n.SetBuildOnWorker(c.worker);
        NavAgent* agent = nullptr;
        w.SetSceneLoader([&](World& into, int) {
            into.CreateObject("Floor").AddComponent<NavSurface>().size = {20, 0.1f, 20};
            GameObject& go = into.CreateObject("Agent");
            go.GetTransform().SetPosition({-5, 0, 0});
            agent = &go.AddComponent<NavAgent>();
            agent->SetDestination({5, 0, 0});
            return true;
        });
        w.LoadScene(1);
        n.SetBetweenFrames(false);  // as a window's loop says, during each frame
        w.Step(DT);                 // loads the scene at its end
        ASSERT_NE(agent, nullptr);
        EXPECT_FALSE(n.HasMesh()) << "not in place before a navigation step";
        EXPECT_EQ(n.RebuildPending(), c.worker) << "begun on the worker as the scene loaded";
        const glm::vec3 start = Pos(*agent);
        n.SetBetweenFrames(true);
        n.SetBetweenFrames(false);  // no time between the two frames
        EXPECT_TRUE(n.Rescan());
        w.Step(DT);
        EXPECT_TRUE(n.HasMesh());
        EXPECT_EQ(n.RebuildPending(), c.worker) << "the rescan follows on the worker";
        EXPECT_TRUE(agent->IsOnNavMesh());
        for (int i = 0; i < 10; ++i) w.Step(DT);
        EXPECT_GT(Pos(*agent).x, start.x + 0.1f) << "walks towards its destination";
    }
}

// Where every build runs in the frame (a page), a loaded scene's first mesh waits for the scene's
// second navigation step, and so does a rescan asked for before it; agents then walk as usual.
TEST_F(NavTest, AFirstMeshPutOffToTheSecondFrameArrivesThenWithTheLatestLayout) {
    TestWorld fresh;
    World& w = fresh.world;
    NavigationWorld& n = w.GetService<NavigationWorld>();
    n.SetBuildOnWorker(true);
    n.SetFirstMeshInSecondFrame(true);
    NavAgent* agent = nullptr;
    GameObject* wall = nullptr;
    w.SetSceneLoader([&](World& into, int) {
        into.CreateObject("Floor").AddComponent<NavSurface>().size = {20, 0.1f, 20};
        wall = &into.CreateObject("Wall");
        wall->GetTransform().SetPosition({0, 1, 0});
        wall->AddComponent<BoxCollider>().size = {1, 2, 20};  // cuts the floor in two
        wall->AddComponent<NavObstacle>();
        GameObject& go = into.CreateObject("Agent");
        go.GetTransform().SetPosition({-5, 0, 0});
        agent = &go.AddComponent<NavAgent>();
        agent->SetDestination({5, 0, 0});
        return true;
    });
    w.LoadScene(1);
    w.Step(DT);  // loads the scene at its end
    ASSERT_NE(agent, nullptr);
    wall->GetTransform().SetPosition({0, 1, 40});  // moved off the floor before the mesh is made
    EXPECT_TRUE(n.Rescan());
    EXPECT_FALSE(n.HasMesh()) << "a rescan meanwhile does not build it early";
    EXPECT_FALSE(n.RebuildPending());
    w.Step(DT);  // the scene's first navigation step
    EXPECT_FALSE(n.HasMesh()) << "put off to the next step";
    EXPECT_FALSE(agent->IsOnNavMesh());
    w.Step(DT);
    ASSERT_TRUE(n.HasMesh());
    EXPECT_TRUE(agent->IsOnNavMesh());
    EXPECT_TRUE(n.PathExists({-5, 0, 0}, {5, 0, 0})) << "made as the layout is now";
    const glm::vec3 start = Pos(*agent);
    for (int i = 0; i < 10; ++i) w.Step(DT);
    EXPECT_GT(Pos(*agent).x, start.x + 0.1f) << "walks towards its destination";
}

// A rescan built on the worker whose volumes cannot make a mesh stops the scene when its result
// comes in, with the same message as a build in the frame.
TEST_F(NavTest, ARescanOnTheWorkerThatCannotBuildStopsTheScene) {
    Floor();
    world.Step(DT);
    nav.SetBuildOnWorker(true);
    std::vector<std::string> errors;
    auto previous = Log::SetSink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error) errors.emplace_back(line);
    });
    Surface({0, -0.05f, 0}, {1000, 0.1f, 1000});
    const uint64_t version = nav.MeshVersion();
    EXPECT_FALSE(Navigation::Rescan());
    EXPECT_FALSE(world.SceneLoadFailed()) << "not before its result is in";
    const bool inPlace = StepUntilInPlace(world, nav, version);
    Log::SetSink(previous);
    ASSERT_TRUE(inPlace);
    EXPECT_TRUE(world.SceneLoadFailed());
    EXPECT_FALSE(nav.HasMesh());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(
        errors[0].find("navigation mesh: the walkable and obstacle volumes span 1000 x 1000 m"),
        std::string::npos)
        << errors[0];
}

TEST_F(NavTest, CrowdKeepsAgentsApart) {
    Floor();
    NavAgent& a = Agent({-6, 0, 0}, "A");
    // Set 5 cm to the side, so the two do not walk at each other on exactly the same line.
    NavAgent& b = Agent({6, 0, 0.05f}, "B");
    a.SetDestination({6, 0, 0});
    b.SetDestination({-6, 0, 0});
    // Larger than any distance on this floor, so the first frame replaces it.
    float closest = 100;
    for (int i = 0; i < 600 && !(a.HasReachedDestination() && b.HasReachedDestination()); ++i) {
        world.Step(DT);
        closest = std::min(closest, Flat(Pos(a), Pos(b)));
    }
    EXPECT_TRUE(a.HasReachedDestination());
    EXPECT_TRUE(b.HasReachedDestination());
    // Two radii make 0.7 m; the limit lets them squeeze 0.1 m into each other while passing.
    EXPECT_GT(closest, 0.6f) << "two 0.35 m agents passed through each other";
}

TEST_F(NavTest, AgentsMovedByOthersAndRemovedAgentsAreHandled) {
    Floor();
    NavAgent& a = Agent({-8, 0, 0});
    a.SetDestination({8, 0, -8});
    for (int i = 0; i < 10; ++i) world.Step(DT);
    // Written straight to the transform, behind the crowd's back. The agent must take the new
    // place over instead of being pulled back to its old one.
    a.GetTransform().SetPosition({4, 0, 4});  // a script puts it elsewhere
    world.Step(DT);
    // One frame's walk at 3.5 m/s is about 0.12 m, so 0.2 m allows for the step already taken from
    // the new place.
    EXPECT_NEAR(Flat(Pos(a), {4, 0, 4}), 0.0f, 0.2f) << "carries on from where it was put";
    ASSERT_GT(RunUntilReached(a), 0);
    EXPECT_LE(Flat(Pos(a), {8, 0, -8}), 0.15f);
    world.Destroy(a.GetGameObject());
    world.Step(DT);
    // Checked after a step, and the agent must be gone from the service's list so that nothing
    // keeps updating a destroyed component.
    EXPECT_TRUE(nav.Agents().empty());
}

TEST_F(NavTest, DebugLinesCoverTheMesh) {
    Floor();
    world.Step(DT);
    std::vector<DebugLine> lines;
    CollectNavDebugLines(world, lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_GT(nav.PolygonCount(), 0);
    for (auto& l : lines)
        for (glm::vec3 p : {l.a, l.b}) {
            // The mesh lies inside the floor's 20 x 20 m outline, so no line may end beyond 10 m
            // from the middle.
            EXPECT_LE(std::abs(p.x), 10.0f);
            EXPECT_LE(std::abs(p.z), 10.0f);
            EXPECT_NEAR(p.y, 0.02f, 0.15f);
        }
}

TEST_F(NavTest, SceneFileBuildsSurfacesObstaclesAndAgents) {
    tw.LoadOk(R"({"objects": [
        {"name": "Floor", "position": [0, -0.05, 0], "components": [{"type": "NavSurface", "size": [12, 0.1, 12]}]},
        {"name": "Shelf", "position": [0, 0.5, 0], "components": [
            {"type": "BoxCollider", "size": [1, 1, 6]}, {"type": "NavObstacle"}]},
        {"name": "Customer", "position": [-3, 0, 0], "components": [
            {"type": "NavAgent", "destination": [3, 0, 0], "speed": 2, "acceleration": 6,
             "radius": 0.3, "stoppingDistance": 0.2, "canMove": true}]}
    ]})");
    auto* agent = tw.Find("Customer")->GetComponent<NavAgent>();
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->speed, 2.0f);
    EXPECT_EQ(agent->acceleration, 6.0f);
    EXPECT_EQ(agent->radius, 0.3f);
    EXPECT_EQ(agent->stoppingDistance, 0.2f);
    glm::vec3 c, s;
    // LocalBox fills its two arguments with the centre and the size. The scene gives the obstacle
    // no size, so the result can only come from the collider.
    tw.Find("Shelf")->GetComponent<NavObstacle>()->LocalBox(c, s);
    EXPECT_EQ(s, glm::vec3(1, 1, 6)) << "sized by its collider";
    // The destination comes from the scene data; no call to SetDestination is needed to start the
    // walk.
    ASSERT_GT(RunUntilReached(*agent), 0);
    EXPECT_LE(Flat(Pos(*agent), {3, 0, 0}), 0.25f);
    // The dump shows the working state next to the fields.
    nlohmann::json dumped = DumpObject(world, agent->GetGameObject());
    // Points into the dumped document, so that must stay alive and unchanged while the fields are
    // read.
    const nlohmann::json* fields = nullptr;
    for (auto& c : dumped["components"])
        if (c["type"] == "NavAgent") fields = &c["fields"];
    ASSERT_TRUE(fields) << dumped.dump();
    EXPECT_EQ((*fields)["HasReachedDestination"], true) << fields->dump();
    EXPECT_EQ((*fields)["speed"], 2.0) << fields->dump();

    // Text where a number belongs is a load error that names the field, not a silent default.
    auto errors = tw.Load(R"({"objects": [{"name": "Bad", "components": [
        {"type": "NavAgent", "speed": "fast"}]}]})",
                          "bad.json");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].ToString().find("speed"), std::string::npos) << errors[0].ToString();
}

}  // namespace
