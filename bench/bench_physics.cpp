// Physics queries: sphere overlaps among many small colliders, and a character walking a store.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

using namespace Engine;

namespace {

void AddBox(World& world, glm::vec3 pos, glm::vec3 size) {
    GameObject& go = world.CreateObject("Box");
    go.GetTransform().SetPosition(pos);
    go.AddComponent<BoxCollider>().size = size;
}

// 10,000 shirts and boxes of 10 to 30 cm on a 100 x 100 m grid; queries of 1.5 m radius.
void BM_OverlapSphere10k(benchmark::State& state) {
    World world(1);
    RandomGenerator& rng = world.GetRandom();
    for (int i = 0; i < 10000; ++i) {
        // One item per 1 m cell, shifted by up to 0.3 m: i = 4237 lies near x 37, z 42.
        glm::vec3 p{(i % 100) * 1.0f + rng.Range(-0.3f, 0.3f), rng.Range(0.0f, 2.0f),
                    (i / 100) * 1.0f + rng.Range(-0.3f, 0.3f)};
        GameObject& go = world.CreateObject("Item");
        // Layer and shape are tied together, as both follow from i: layers 0 and 2 hold the boxes,
        // layers 1 and 3 the spheres. The mask 0b0101 has bits 0 and 2 set, so it selects half of
        // the items, all of them boxes, while -1 has every bit set.
        go.SetLayer(i % 4);
        go.GetTransform().SetPosition(p);
        if (i % 2)
            go.AddComponent<SphereCollider>().radius = rng.Range(0.05f, 0.15f);
        else
            go.AddComponent<BoxCollider>().size = glm::vec3(rng.Range(0.1f, 0.3f));
    }
    PhysicsWorld& physics = world.GetService<PhysicsWorld>();
    // No world step runs in this benchmark, so the positions set above are passed to the physics
    // world by hand before the first query.
    physics.SyncTransforms();
    // Drawn in advance to keep the random generator out of the timed loop. The count must stay a
    // power of two that matches the "& 1023" below, which wraps index 1024 back to 0.
    std::vector<glm::vec3> centres;
    for (int i = 0; i < 1024; ++i)
        centres.push_back({rng.Range(0.0f, 99.0f), 1.0f, rng.Range(0.0f, 99.0f)});
    std::vector<Collider*> found;
    found.reserve(64);
    size_t i = 0, total = 0;
    const int mask = static_cast<int>(state.range(0));
    for (auto _ : state) {
        physics.OverlapSphere(centres[i++ & 1023], 1.5f, found, mask);
        total += found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["found/query"] =
        static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OverlapSphere10k)->Arg(-1)->Arg(0b0101)->Unit(benchmark::kMicrosecond);

// A 40 x 40 m store: floor, outer walls, 40 shelves, counters, a few steps; the player walks
// circles through it at 4.5 m/s in 60 Hz frames.
void BM_CharacterMoveInStore(benchmark::State& state) {
    World world(1);
    AddBox(world, {0, -0.5f, 0}, {40, 1, 40});
    // s takes the values -1 and 1, giving one pair of opposite walls per pass.
    for (int s = -1; s <= 1; s += 2) {
        AddBox(world, {20.0f * s, 1.5f, 0}, {0.5f, 3, 40});
        AddBox(world, {0, 1.5f, 20.0f * s}, {40, 3, 0.5f});
    }
    for (int i = 0; i < 40; ++i)
        AddBox(world, {-15.0f + (i % 8) * 4.0f, 0.75f, -15.0f + (i / 8) * 6.0f}, {1.2f, 1.5f, 3});
    for (int i = 0; i < 4; ++i) AddBox(world, {-6.0f + i * 4.0f, 0.5f, 16.0f}, {2, 1, 1});
    for (int i = 0; i < 6; ++i) AddBox(world, {-10.0f + i * 4.0f, 0.1f, 13.0f}, {1.5f, 0.2f, 1.5f});
    GameObject& player = world.CreateObject("Player");
    // A free corner between the walls and the first shelf, whose near sides are at x -15.6 and z
    // -16.5. The 2 cm of height starts the body just above the floor, whose top is at 0.
    player.GetTransform().SetPosition({-17, 0.02f, -17});
    auto& body = player.AddComponent<CharacterBody>();
    // Half the height of 1.8, so the object's origin is at the feet.
    body.center = {0, 0.9f, 0};
    body.radius = 0.35f;
    body.height = 1.8f;
    PhysicsWorld& physics = world.GetService<PhysicsWorld>();
    physics.SyncTransforms();
    const float g = physics.Gravity().y;
    const float dt = 1.0f / 60.0f;
    float angle = 0;
    for (auto _ : state) {
        angle += 0.01f;
        // The two rates differ, so the heading drifts instead of repeating each turn, and the walk
        // meets different furniture. The components are never zero together, which normalize
        // needs: that would take 14n + 7 = 20m in whole numbers, an odd number equal to an even
        // one.
        glm::vec3 dir{std::cos(angle), 0, std::sin(angle * 0.7f)};
        // The drop is the same in each airborne frame, with no speed building up, and zero on the
        // ground. The walk is a separate move of 4.5 / 60 = 0.075 m.
        body.Move({0, body.IsGrounded() ? 0.0f : g * dt, 0});
        body.Move(glm::normalize(dir) * 4.5f * dt);
        benchmark::DoNotOptimize(body.IsGrounded());
    }
    state.counters["moves"] = 2;  // a frame: the gravity move and the walk
}
BENCHMARK(BM_CharacterMoveInStore)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
