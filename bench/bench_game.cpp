// The game scene at its heaviest: every upgrade at its top level (seven patterns, the largest
// store and its second room, the most customers, the quickest arrivals), all five printers
// printing seven shirts a cycle onto zones that already hold 5,000 shirts, and the customer limit
// reached. Measures a
// headless frame and a frame drawn at 540 x 960 on the software renderer.

#include <benchmark/benchmark.h>

#include <time.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Png.h"
#include "engine/platform/Window.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "game/core/GameManager.h"
#include "game/customers/CustomersGenerationManager.h"
#include "game/print/MerchandisePreset.h"
#include "game/staff/HelperUpgrade.h"
#include "game/staff/StaffMember.h"
#include "game/store/StoreRoom.h"
#include "game/store/printers/PrinterController.h"
#include "game/store/stack/ShelfController.h"
#include "game/store/stack/StackableShirt.h"
#include "game/upgrades/UpgradeBase.h"

using namespace Engine;
using Orvane::StoreSystem::Printers::PrinterController;
using Orvane::StoreSystem::StackSystem::ShelfController;
using Orvane::StoreSystem::StackSystem::StackableShirt;

namespace {

constexpr int SHIRTS_IN_ZONES = 5000;
constexpr float DT = 1.0f / 60.0f;

template <class T>
std::vector<T*> All(World& world) {
    std::vector<T*> out;
    for (const auto& o : world.Objects())
        for (const auto& c : o->Components())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

struct PeakStore {
    World world{1};
    int customers = 0, shirts = 0;
    size_t objects = 0;

    bool Build(std::string& error) {
        auto& assets = world.GetService<AssetDatabase>();
        assets.AddRoot(PRINTSHOP_ASSETS_DIR);
        std::vector<LoadError> errors;
        if (!assets.LoadProject("project.json", errors) || !assets.PrepareScene(1, errors)) {
            error = errors.empty() ? "the game scene does not load" : errors[0].ToString();
            return false;
        }
        world.SetSceneLoader(MakeSceneLoader());
        world.GetService<Input>().SetScreenSize({540, 960});
        if (!world.LoadSceneNow(1)) {
            error = "the game scene does not load";
            return false;
        }
        world.Step(DT);

        // Every upgrade bought up to its top level, in order, as purchases would.
        for (auto* u : All<Orvane::UpgradeSystem::UpgradeBase>(world))
            while (!u->Maxed()) {
                ++u->level;
                u->OnUpgrade();
            }
        for (auto* room : All<Orvane::StoreSystem::StoreRoom>(world)) room->Open();
        world.Step(DT);

        auto preset = std::dynamic_pointer_cast<Orvane::PrintSystem::MerchandisePreset>(
            assets.LoadAsset("data/merch_hoodie.json", errors));
        if (!preset || !preset->folded) {
            error = "no hoodie preset";
            return false;
        }
        auto printers = All<PrinterController>(world);
        for (PrinterController* p : printers) {
            p->shirtsZoneData.maxShirts = 0;  // the floor fills without a limit
            p->ActivatePrinter(preset, std::make_shared<Material>());
            p->ToggleWings();
        }
        // The shirts nobody picked up: landed on the zones' grids, pickable.
        for (int i = 0; i < SHIRTS_IN_ZONES; ++i) {
            PrinterController& p = *printers[static_cast<size_t>(i) % printers.size()];
            const int n = i / static_cast<int>(printers.size());
            const auto& zone = p.shirtsZoneData;
            GameObject& copy = Instantiate(*preset->folded);
            auto* shirt = copy.GetComponent<StackableShirt>();
            const int x = n % zone.dimensions.x, y = (n / zone.dimensions.x) % zone.dimensions.y;
            const int layer = n / (zone.dimensions.x * zone.dimensions.y);
            copy.GetTransform().SetPosition(
                zone.firstPosition->Position() +
                glm::vec3(shirt->size.x * x, shirt->size.y * layer, shirt->size.z * y));
            copy.GetTransform().SetEulerAngles(zone.shirtEuler);
            shirt->parentPrinter = &p;
            if (Collider* c = shirt->collider.Get()) c->SetEnabled(true);
        }
        // Stocked shelves (customers come only while there is something to buy).
        for (auto* shelf : All<ShelfController>(world)) {
            if (!shelf->GetGameObject().ActiveInHierarchy()) continue;
            for (int k = 0; k < 20; ++k) {
                GameObject& copy = Instantiate(*preset->folded);
                auto* shirt = copy.GetComponent<StackableShirt>();
                shirt->parentPrinter = printers.front();
                shelf->AddToShelf(*shirt);
            }
        }
        // Customers arrive until the store is full; nobody serves them, so they stay.
        auto* generator =
            world.FindObjectOfType<Orvane::CustomerSystem::CustomersGenerationManager>();
        for (int i = 0; i < 60 * 120 && generator->LiveCustomers() < generator->maxCustomers; ++i)
            world.Step(DT);
        customers = generator->LiveCustomers();
        if (customers < generator->maxCustomers) {
            error = "the customer limit was not reached";
            return false;
        }
        Count();
        return true;
    }
    // Every helper hired, every helper upgrade at its top, and a minute for them to get to work
    // (the cashiers then serve the waiting customers, the stockers carry from the floor).
    void HireHelpers() {
        for (auto* u : All<Orvane::Staff::HelperUpgrade>(world))
            while (!u->Maxed()) u->LevelUp();
        for (auto* h : All<Orvane::Staff::StaffMember>(world)) h->GetGameObject().SetActive(true);
        for (int i = 0; i < 60 * 60; ++i) world.Step(DT);
        helpers = static_cast<int>(All<Orvane::Staff::StaffMember>(world).size());
    }
    int helpers = 0;
    void Count() {
        shirts = static_cast<int>(All<StackableShirt>(world).size());
        objects = world.Objects().size();
    }
    void Report(benchmark::State& state) {
        Count();
        state.counters["shirts"] = shirts;
        state.counters["customers"] = customers;
        state.counters["helpers"] = helpers;
        state.counters["objects"] = static_cast<double>(objects);
        state.counters["nproc"] = std::thread::hardware_concurrency();
    }
};

void BM_PeakHeadlessFrame(benchmark::State& state) {
    Log::SetSink([](LogLevel, std::string_view) {});  // store chatter out of the figures
    PeakStore store;
    std::string error;
    if (!store.Build(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) store.world.Step(DT);
    store.Report(state);
}
// A fixed count keeps the floor near its 5,000 shirts: the printers add 28 every 2.2 s cycle.
BENCHMARK(BM_PeakHeadlessFrame)->Unit(benchmark::kMillisecond)->Iterations(3000)->Repetitions(3);

// The same store with every helper hired at its top level: two cashiers serving, two stockers
// carrying from the crowded floor to the shelves.
void BM_PeakHeadlessFrameWithHelpers(benchmark::State& state) {
    Log::SetSink([](LogLevel, std::string_view) {});
    PeakStore store;
    std::string error;
    if (!store.Build(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    store.HireHelpers();
    for (auto _ : state) store.world.Step(DT);
    store.Report(state);
}
BENCHMARK(BM_PeakHeadlessFrameWithHelpers)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3000)
    ->Repetitions(3);

void BM_PeakRenderedFrame(benchmark::State& state) {
    std::string error;
    auto window = Window::CreateOffscreen({540, 960}, error);
    if (!window) {
        state.SkipWithError(("no GLES 3.0 context: " + error).c_str());
        return;
    }
    PeakStore store;
    auto& rs = store.world.GetService<RenderSystem>();
    if (!rs.InitializeGpu(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    rs.SetFramebufferSize(window->DrawableSize());
    if (!store.Build(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // First argument: shadow map size in texels (the game's is 2048); 0 draws without shadows.
    if (state.range(0) == 0)
        store.world.FindObjectOfType<Light>()->shadows = false;
    else
        rs.shadowMapSize = static_cast<int>(state.range(0));
    // Second argument 1: the player stands by the second room's door, with the room, its queue
    // and the store's left side in view (0: where the game starts).
    if (state.range(1) == 1)
        if (GameObject* player = store.world.FindByPath("Player")) {
            player->GetTransform().SetPosition({-7.5f, 0.0f, -1.8f});
            for (int i = 0; i < 180; ++i) store.world.Step(DT);  // the camera settles there
        }
    for (int i = 0; i < 5; ++i) {
        store.world.Step(DT);
        glFinish();
    }
    // PRINTSHOP_BENCH_SHOT=file.png keeps a picture of the first measured frame's scene, to see
    // what was drawn.
    if (const char* shot = std::getenv("PRINTSHOP_BENCH_SHOT"); shot && *shot) {
        store.world.Step(DT);
        std::vector<uint8_t> px;
        glm::ivec2 size;
        if (rs.ReadPixels(px, size)) WritePng(shot, px, size, error);
    }
    auto processCpu = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
    };
    std::vector<double> frames, cpu;
    int stillRedraws = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const double c0 = processCpu();
        store.world.Step(DT);
        glFinish();  // llvmpipe draws when flushed: wait so the frame's real cost is counted
        window->SwapBuffers();
        frames.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(processCpu() - c0);
        stillRedraws += rs.Stats().stillShadowRedraws;
    }
    std::sort(frames.begin(), frames.end());
    std::sort(cpu.begin(), cpu.end());
    const double median = frames.empty() ? 0 : frames[frames.size() / 2];
    state.counters["fps_median"] = median > 0 ? 1.0 / median : 0;
    state.counters["frame_ms_median"] = median * 1000.0;
    // CPU time of every thread (the rasteriser's too) per frame, steadier than the wall clock.
    state.counters["all_threads_cpu_ms"] = cpu.empty() ? 0 : cpu[cpu.size() / 2] * 1000.0;
    // How often the cached map of still shadow casters had to be drawn again, in per cent of
    // frames.
    state.counters["still_redraw_pct"] =
        frames.empty() ? 0 : 100.0 * stillRedraws / static_cast<double>(frames.size());
    state.counters["draw_calls"] = rs.Stats().drawCalls;
    store.Report(state);
    rs.ReleaseGpu();
}
BENCHMARK(BM_PeakRenderedFrame)
    ->Args({2048, 0})
    ->Args({2048, 1})
    ->Args({1024, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
