// The tweening library: per-frame cost of many running tweens, allocations of a warm pool and
// the cost of building one tween or sequence.
//
// Goals: 64,000 float tweens advance in under 0.64 ms a frame; 50,000 local-position tweens with
// their transforms in under 4.5 ms; no allocation to start, run and finish a tween or a
// three-tween sequence once warm; building one under 1 us.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/World.h"
#include "engine/tween/Tween.h"
#include "support/CountingNew.h"

using namespace Engine;

namespace {

constexpr float DT = 1.0f / 60.0f;

float GetFloat(void* c) {
    return *static_cast<float*>(c);
}
void SetFloat(void* c, float v) {
    *static_cast<float*>(c) = v;
}

// 64,000 float tweens that never end (endless yoyo), one frame per iteration. Argument 1: 0 for
// the default ease, 1 for every ease in turn (the elastic, bounce and expo curves cost more).
void BM_FloatTweensPerFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool mixedEases = state.range(1) != 0;
    World world(1);
    auto& tweens = world.GetService<TweenManager>();
    std::vector<float> values(count, 0.0f);
    for (int i = 0; i < count; ++i)
        tweens
            .To<float>(GetFloat, SetFloat, &values[i], 1.0f + static_cast<float>(i % 7),
                       0.5f + 0.01f * (i % 50))
            .SetLoops(-1, LoopType::Yoyo)
            .SetEase(mixedEases ? static_cast<Ease>(1 + i % (EASE_COUNT - 1)) : Ease::Unset);
    world.Step(DT);
    for (auto _ : state) {
        world.Step(DT);
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["tweens"] = count;
}
BENCHMARK(BM_FloatTweensPerFrame)
    ->Args({64000, 0})
    ->Args({64000, 1})
    ->Args({4000, 0})
    ->Unit(benchmark::kMillisecond);

// 50,000 objects, each moving its local position under a tween; the transforms are written.
void BM_LocalMoveTweensPerFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    World world(1);
    auto& tweens = world.GetService<TweenManager>();
    for (int i = 0; i < count; ++i) {
        GameObject& go = world.CreateObject("Box");
        tweens.LocalMove(go.GetTransform(), {static_cast<float>(i % 100), 1.0f, 2.0f}, 1.0f)
            .SetLoops(-1, LoopType::Yoyo)
            .SetEase(Ease::InOutSine);
    }
    world.Step(DT);
    for (auto _ : state) world.Step(DT);
    state.counters["tweens"] = count;
}
BENCHMARK(BM_LocalMoveTweensPerFrame)->Arg(50000)->Unit(benchmark::kMillisecond);

// One life of a tween (or of a three-tween sequence with a callback): made, run to its end, gone.
template <bool SEQUENCE>
void RunOneLife(World& world, TweenManager& tweens, Transform& t, int& completions) {
    if constexpr (SEQUENCE) {
        Tween s = tweens.Sequence();
        s.Append(tweens.LocalMove(t, {1, 0, 0}, 0.05f))
            .Join(tweens.LocalScale(t, {2, 2, 2}, 0.05f))
            .Append(tweens.LocalRotate(t, {0, 90, 0}, 0.05f))
            .AppendCallback([&completions] { ++completions; })
            .OnComplete([&completions] { ++completions; });
    } else {
        tweens.LocalMove(t, {1, 0, 0}, 0.05f).SetEase(Ease::InOutSine).OnComplete([&completions] {
            ++completions;
        });
    }
    for (int f = 0; f < 8; ++f) world.Step(DT);
}

template <bool SEQUENCE>
void BM_WarmLifeAllocations(benchmark::State& state) {
    World world(1);
    auto& tweens = world.GetService<TweenManager>();
    GameObject& go = world.CreateObject("Box");
    int completions = 0;
    for (int i = 0; i < 16; ++i)
        RunOneLife<SEQUENCE>(world, tweens, go.GetTransform(), completions);
    long long allocations = 0;
    for (auto _ : state) {
        long long before = TestSupport::Allocations();
        RunOneLife<SEQUENCE>(world, tweens, go.GetTransform(), completions);
        allocations += TestSupport::Allocations() - before;
    }
    if (tweens.ActiveCount() != 0) state.SkipWithError("tweens were left running");
    state.counters["allocs_per_life"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["completions"] = completions;
}
BENCHMARK_TEMPLATE(BM_WarmLifeAllocations, false)->Name("BM_WarmLifeAllocations/tween");
BENCHMARK_TEMPLATE(BM_WarmLifeAllocations, true)->Name("BM_WarmLifeAllocations/sequence3");

// Building: a configured tween, or a three-tween sequence, in batches of 1,000 that are then
// cleared outside the timed part.
template <bool SEQUENCE>
void BM_Build(benchmark::State& state) {
    World world(1);
    auto& tweens = world.GetService<TweenManager>();
    GameObject& go = world.CreateObject("Box");
    Transform& t = go.GetTransform();
    int completions = 0;
    constexpr int BATCH = 1000;
    auto batch = [&] {
        for (int i = 0; i < BATCH; ++i) {
            if constexpr (SEQUENCE) {
                Tween s = tweens.Sequence();
                s.Append(tweens.LocalMove(t, {1, 0, 0}, 0.5f))
                    .Join(tweens.LocalScale(t, {2, 2, 2}, 0.5f))
                    .Append(tweens.LocalRotate(t, {0, 90, 0}, 0.5f))
                    .OnComplete([&completions] { ++completions; });
                benchmark::DoNotOptimize(s);
            } else {
                Tween tw = tweens.LocalMove(t, {1, 0, 0}, 0.5f)
                               .SetEase(Ease::InOutSine)
                               .SetDelay(0.1f)
                               .SetLoops(2, LoopType::Yoyo)
                               .OnComplete([&completions] { ++completions; });
                benchmark::DoNotOptimize(tw);
            }
        }
    };
    for (int i = 0; i < 4;
         ++i) {  // warm the pool: slots change roles (tween, sequence) as they are reused
        batch();
        tweens.KillAll();
        world.Step(DT);
    }
    long long allocations = 0;
    for (auto _ : state) {
        long long before = TestSupport::Allocations();
        batch();
        allocations += TestSupport::Allocations() - before;
        state.PauseTiming();
        tweens.KillAll();
        world.Step(DT);
        state.ResumeTiming();
    }
    // The time column is per batch of 1,000: divide by 1,000 for one build.
    state.SetItemsProcessed(state.iterations() * BATCH);
    state.counters["allocs_per_build"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * BATCH);
}
BENCHMARK_TEMPLATE(BM_Build, false)->Name("BM_Build/tween");
BENCHMARK_TEMPLATE(BM_Build, true)->Name("BM_Build/sequence3");

}  // namespace

BENCHMARK_MAIN();
