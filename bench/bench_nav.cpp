// Navigation: building the mesh of a store, and a crowd step.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/World.h"
#include "engine/nav/Nav.h"

using namespace Engine;

namespace {

// The callers' numbers treat pos as the centre: the floor at y -0.05 with height 0.1 has its top
// at 0, and a shelf at 0.75 with height 1.5 stands on it.
void AddVolume(World& world, bool walkable, glm::vec3 pos, glm::vec3 size) {
    GameObject& go = world.CreateObject(walkable ? "Floor" : "Obstacle");
    go.GetTransform().SetPosition(pos);
    // Both branches are cast to the base, since the conditional operator finds no common type for
    // two sibling classes.
    NavVolume& v = walkable ? static_cast<NavVolume&>(go.AddComponent<NavSurface>())
                            : static_cast<NavVolume&>(go.AddComponent<NavObstacle>());
    v.size = size;
}

// 40 x 40 m floor with 40 shelves and counters.
void Store(World& world) {
    AddVolume(world, true, {0, -0.05f, 0}, {40, 0.1f, 40});
    // Eight columns by five rows: i = 39 is column 7, row 4, at x 15.1 and z 11. Aisles are 3.1 m
    // wide between columns and 3.5 m between rows.
    for (int i = 0; i < 40; ++i)
        AddVolume(world, false, {-15.0f + (i % 8) * 4.3f, 0.75f, -15.0f + (i / 8) * 6.5f},
                  {1.2f, 1.5f, 3});
}

void BM_BuildStoreNavMesh(benchmark::State& state) {
    World world(1);
    Store(world);
    NavigationWorld& nav = world.GetService<NavigationWorld>();
    for (auto _ : state) benchmark::DoNotOptimize(nav.Rescan());
    state.counters["polygons"] = nav.PolygonCount();
}
BENCHMARK(BM_BuildStoreNavMesh)->Unit(benchmark::kMillisecond);

// 50 customers walking between random points of the store; one navigation step per iteration.
void BM_CrowdUpdate50(benchmark::State& state) {
    World world(1);
    Store(world);
    NavigationWorld& nav = world.GetService<NavigationWorld>();
    nav.Rescan();
    RandomGenerator& rng = world.GetRandom();
    auto somewhere = [&] {
        // Stays 2 m inside the floor's edges at ±20. Braces fix the order of the two draws, x
        // before z.
        return glm::vec3{rng.Range(-18.0f, 18.0f), 0, rng.Range(-18.0f, 18.0f)};
    };
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 50; ++i) {
        GameObject& go = world.CreateObject("Customer");
        go.GetTransform().SetPosition(somewhere());
        auto& a = go.AddComponent<NavAgent>();
        a.radius = 0.35f;
        a.SetDestination(somewhere());
        agents.push_back(&a);
    }
    const float dt = 1.0f / 60.0f;
    // One simulated second, run before timing starts. Only the navigation service is stepped, here
    // and in the loop, so the rest of a world frame is not counted.
    for (int i = 0; i < 60; ++i) nav.Step(FramePhase::Navigation, dt);  // paths planned, walking
    for (auto _ : state) {
        nav.Step(FramePhase::Navigation, dt);
        // Agents that have arrived get a new goal off the clock, which keeps the crowd walking
        // however many iterations run.
        state.PauseTiming();
        for (NavAgent* a : agents)
            if (a->HasReachedDestination()) a->SetDestination(somewhere());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CrowdUpdate50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
