// Sound: the mixer's cost and the start-up cost of the sound recipes.
//
// Goals: mixing 32 voices at 48 kHz takes under 2 % of one core (the "core_%" counter: time per
// second of audio); playing and mixing allocate nothing; rendering every shipped recipe (what
// loading them adds to start-up) takes under 20 ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/audio/Sound.h"
#include "engine/core/World.h"
#include "engine/data/AssetDatabase.h"
#include "support/CountingNew.h"

using namespace Engine;

namespace {

constexpr int RATE = 48000;
constexpr int BLOCK = 512;  // frames per device callback

std::vector<std::string> ShippedSoundPaths() {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(std::filesystem::path(PRINTSHOP_ASSETS_DIR) /
                                                       "sounds"))
        if (e.path().extension() == ".json")
            out.push_back("sounds/" + e.path().filename().string());
    return out;
}

std::vector<SoundBuffer> VoiceBuffers() {
    std::vector<SoundBuffer> buffers;
    for (int i = 0; i < Mixer::VOICES; ++i) {
        Sound s;
        s.wave = i % 2 ? "triangle" : "square";
        s.frequency = 200.0f + 20.0f * i;
        s.sustain = 0.8f;
        s.loop = true;
        buffers.push_back(s.Render());
    }
    return buffers;
}

}  // namespace

// One iteration mixes one second of audio from 32 looping voices at different pitches, in
// device-sized blocks; core_% is the share of one core that the mixing takes.
static void BM_Mix32VoicesOneSecond(benchmark::State& state) {
    const std::vector<SoundBuffer> buffers = VoiceBuffers();
    Mixer mixer(RATE);
    for (int i = 0; i < Mixer::VOICES; ++i) mixer.Play(buffers[i], 0.5f, 0.75f + 0.02f * i);
    std::vector<float> out(BLOCK);
    mixer.Mix(out.data(), BLOCK);
    long long allocations = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const long long before = TestSupport::Allocations();
        const auto t0 = std::chrono::steady_clock::now();
        for (int done = 0; done < RATE; done += BLOCK) mixer.Mix(out.data(), BLOCK);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        allocations += TestSupport::Allocations() - before;
        benchmark::DoNotOptimize(out.data());
    }
    if (mixer.PlayingVoices() != Mixer::VOICES) state.SkipWithError("voices stopped");
    state.counters["core_%"] = 100.0 * seconds / static_cast<double>(state.iterations());
    state.counters["allocs"] = static_cast<double>(allocations);
}
BENCHMARK(BM_Mix32VoicesOneSecond)->Unit(benchmark::kMillisecond);

// Plays, stealing and mixing, as a busy moment of the game makes them: no allocation.
static void BM_PlayAndMixAllocations(benchmark::State& state) {
    const std::vector<SoundBuffer> buffers = VoiceBuffers();
    Mixer mixer(RATE);
    std::vector<float> out(BLOCK);
    long long allocations = 0;
    int i = 0;
    for (auto _ : state) {
        const long long before = TestSupport::Allocations();
        for (int k = 0; k < 8; ++k, ++i)
            mixer.Play(buffers[i % buffers.size()], 0.3f + 0.01f * (i % 50), 1.0f);
        mixer.Mix(out.data(), BLOCK);
        allocations += TestSupport::Allocations() - before;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["allocs"] = static_cast<double>(allocations);
    state.counters["stolen"] = static_cast<double>(mixer.StolenVoices());
}
BENCHMARK(BM_PlayAndMixAllocations);

// Rendering every shipped recipe once, as loading them does at start.
static void BM_RenderEveryShippedRecipe(benchmark::State& state) {
    World world(1);
    auto& assets = world.GetService<AssetDatabase>();
    assets.AddRoot(PRINTSHOP_ASSETS_DIR);
    std::vector<std::shared_ptr<Sound>> sounds;
    std::vector<LoadError> errors;
    for (const auto& path : ShippedSoundPaths())
        if (auto s = std::dynamic_pointer_cast<Sound>(assets.LoadAsset(path, errors)))
            sounds.push_back(s);
    if (!errors.empty() || sounds.empty()) {
        state.SkipWithError("the shipped sounds did not load");
        return;
    }
    size_t samples = 0;
    for (auto _ : state) {
        samples = 0;
        for (auto& s : sounds) {
            SoundBuffer b = s->Render();
            samples += b.samples.size();
            benchmark::DoNotOptimize(b.samples.data());
        }
    }
    state.counters["recipes"] = static_cast<double>(sounds.size());
    state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(BM_RenderEveryShippedRecipe)->Unit(benchmark::kMillisecond);

// Loading every shipped recipe through the asset database (reading, checking, rendering).
static void BM_LoadEveryShippedRecipe(benchmark::State& state) {
    const auto paths = ShippedSoundPaths();
    for (auto _ : state) {
        World world(1);
        auto& assets = world.GetService<AssetDatabase>();
        assets.AddRoot(PRINTSHOP_ASSETS_DIR);
        std::vector<LoadError> errors;
        for (const auto& path : paths) benchmark::DoNotOptimize(assets.LoadAsset(path, errors));
        if (!errors.empty()) state.SkipWithError("a shipped sound did not load");
    }
}
BENCHMARK(BM_LoadEveryShippedRecipe)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
