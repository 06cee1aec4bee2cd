// The UI overlay's CPU cost: laying out a HUD-sized canvas (about thirty elements, a few texts)
// and filling the draw list, and how many heap allocations a warm build makes (goal: none).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/core/World.h"
#include "engine/data/AssetDatabase.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

// Every heap allocation of the process is counted, so a benchmark can report those of its loop.
// The replacements pair malloc with free themselves, which GCC cannot see through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<size_t> s_allocations{0};
void* operator new(size_t size) {
    ++s_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

using namespace Engine;

struct Hud {
    World world{1};
    Input& input;
    UiSystem& ui;
    Text* money = nullptr;
    int elements = 0;
    int texts = 0;

    Hud() : input(world.GetService<Input>()), ui(world.GetService<UiSystem>()) {
        auto& assets = world.GetService<AssetDatabase>();
        assets.SetRoots({PRINTSHOP_ASSETS_DIR});
        std::vector<LoadError> errors;
        assets.LoadProject("project.json", errors);
        input.SetScreenSize({1080, 1920});

        GameObject& canvas = world.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        auto element = [&](const std::string& name, Transform* parent, glm::vec2 anchor,
                           glm::vec2 position, glm::vec2 size) -> GameObject& {
            GameObject& go = world.CreateObject(name, parent);
            auto& rt = go.AddComponent<RectTransform>();
            rt.anchorMin = rt.anchorMax = anchor;
            rt.anchoredPosition = position;
            rt.sizeDelta = size;
            ++elements;
            return go;
        };
        auto image = [&](GameObject& go, std::shared_ptr<Sprite> sprite, Color c) {
            auto& img = go.AddComponent<Image>();
            img.sprite = std::move(sprite);
            img.color = c;
        };
        auto text = [&](GameObject& go, const std::string& s, float size) -> Text& {
            auto& t = go.AddComponent<Text>();
            t.text = s;
            t.fontSize = size;
            t.alignment = TextAlignment::MiddleCenter;
            ++texts;
            return t;
        };
        Transform* root = &canvas.GetTransform();
        const auto rounded = Sprite::RoundedRect(24);

        // Money display at the top.
        GameObject& bar = element("Money", root, {0.5f, 1}, {0, -120}, {520, 140});
        image(bar, rounded, {1, 1, 1, 0.9f});
        GameObject& icon = element("Icon", &bar.GetTransform(), {0, 0.5f}, {70, 0}, {100, 100});
        image(icon, Sprite::Circle(), {1, 0.8f, 0.2f, 1});
        money = &text(element("Value", &bar.GetTransform(), {0.5f, 0.5f}, {40, 0}, {360, 120}),
                      "12345", 64);

        // A column of round buttons on the right, each with a label.
        GameObject& column = element("Side", root, {1, 0.5f}, {-110, 0}, {180, 640});
        auto& row = column.AddComponent<RowLayout>();
        row.vertical = true;
        row.spacing = 20;
        for (int i = 0; i < 4; ++i) {
            GameObject& b = element("Button " + std::to_string(i), &column.GetTransform(),
                                    {0.5f, 0.5f}, {}, {160, 140});
            image(b, rounded, Color::FromHSV(i * 0.2f, 0.4f, 1));
            b.AddComponent<Button>();
            GameObject& ico = element("Icon", &b.GetTransform(), {0.5f, 0.5f}, {0, 10}, {70, 70});
            image(ico, Sprite::Arrow("up"), {1, 1, 1, 1});
        }

        // An upgrade panel with a grid of cards.
        GameObject& panel = element("Upgrades", root, {0.5f, 0}, {0, 420}, {960, 720});
        image(panel, rounded, {1, 0.95f, 0.9f, 1});
        text(element("Title", &panel.GetTransform(), {0.5f, 1}, {0, -60}, {800, 100}), "Upgrades",
             56);
        GameObject& grid =
            element("Grid", &panel.GetTransform(), {0.5f, 0.5f}, {0, -40}, {900, 560});
        auto& g = grid.AddComponent<GridLayout>();
        g.cellSize = {280, 260};
        g.spacing = {20, 20};
        g.childAlignment = TextAlignment::MiddleCenter;
        for (int i = 0; i < 6; ++i) {
            GameObject& card = element("Card " + std::to_string(i), &grid.GetTransform(),
                                       {0.5f, 0.5f}, {}, {100, 100});
            image(card, rounded, {0.7f, 0.85f, 1, 1});
            if (i < 2) card.AddComponent<Button>();
            GameObject& badge =
                element("Badge", &card.GetTransform(), {1, 1}, {-30, -30}, {48, 48});
            image(badge, Sprite::Ring(0.25f), {0.3f, 0.6f, 0.3f, 1});
        }
        text(element("Price", &panel.GetTransform(), {0.5f, 0}, {0, 60}, {600, 80}), "LVL 3", 48);
        text(element("Hint", root, {0.5f, 0.5f}, {0, 200}, {900, 80}), "Walk to a printer", 44);

        GameObject& stick = element("Stick", root, {0.5f, 0.5f}, {}, {0, 0});
        stick.AddComponent<Joystick>();
    }
};

// Heap allocations made by `count` calls of `fn`, outside the timed loop (the benchmark
// library's own bookkeeping would blur a count taken inside it).
template <class Fn>
double AllocationsOf(int count, Fn&& fn) {
    const size_t before = s_allocations.load();
    for (int i = 0; i < count; ++i) fn();
    return static_cast<double>(s_allocations.load() - before);
}

void BM_BuildHud(benchmark::State& state) {
    Hud hud;
    for (int i = 0; i < 10; ++i) hud.ui.Build({1080, 1920});  // warm: glyphs, capacities
    const double allocs = AllocationsOf(1000, [&] { hud.ui.Build({1080, 1920}); });
    for (auto _ : state) {
        hud.ui.Build({1080, 1920});
        benchmark::DoNotOptimize(hud.ui.DrawList().screen.data());
    }
    state.counters["elements"] = hud.elements;
    state.counters["texts"] = hud.texts;
    state.counters["quads"] = static_cast<double>(hud.ui.DrawList().screen.size());
    state.counters["allocs_in_1000_builds"] = allocs;
}
BENCHMARK(BM_BuildHud)->Unit(benchmark::kMicrosecond);

// The money label changes every frame (a number of the same length), so its text is laid
// out again each build.
void BM_BuildHudWithChangingMoney(benchmark::State& state) {
    Hud hud;
    int64_t n = 10000;
    auto step = [&] {
        // Digits written in place: the label's string keeps its buffer.
        int64_t v = n++ % 90000 + 10000;
        for (int d = 4; d >= 0; --d, v /= 10) hud.money->text[d] = static_cast<char>('0' + v % 10);
        hud.ui.Build({1080, 1920});
    };
    for (int i = 0; i < 1000; ++i) step();  // every digit's glyph rasterised once
    const double allocs = AllocationsOf(1000, step);
    for (auto _ : state) {
        step();
        benchmark::DoNotOptimize(hud.ui.DrawList().screen.data());
    }
    state.counters["allocs_in_1000_builds"] = allocs;
}
BENCHMARK(BM_BuildHudWithChangingMoney)->Unit(benchmark::kMicrosecond);

// A whole frame of the HUD world with a finger dragging the thumb-stick: input routing (with a
// layout for hit tests on press and release) plus the draw-list build in the render phase.
void BM_FrameWithStickDrag(benchmark::State& state) {
    Hud hud;
    int64_t frame = 0;
    hud.input.SetFeeder([&frame](Input& in) {
        const int phase = static_cast<int>(frame % 60);
        in.FeedPointer(phase < 50, {540.0f + phase * 3.0f, 1400.0f - phase * 2.0f});
    });
    auto step = [&] {
        hud.world.Step(1.0f / 60.0f);
        ++frame;
    };
    for (int i = 0; i < 120; ++i) step();
    const double allocs = AllocationsOf(1000, step);
    for (auto _ : state) step();
    state.counters["allocs_in_1000_frames"] = allocs;
}
BENCHMARK(BM_FrameWithStickDrag)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
