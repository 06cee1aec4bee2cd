// A frame of the store at its busiest on the software rasteriser: 5,000 folded shirts, hoodies
// and totes copied from the game's own merchandise templates and stacked as the printers' zones
// stack them, 40 animated characters with their own colours and the store furniture, drawn at
// 540 x 960 with the shadow map. Reports frames per second (median over frames), draw calls and
// the core count.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <time.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/input/Input.h"
#include "engine/platform/Png.h"
#include "engine/platform/Window.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

using namespace Engine;

namespace {

MeshSpec Box(glm::vec3 size) {
    MeshSpec s;
    s.size = size;
    return s;
}

std::shared_ptr<Material> Mat(Color c) {
    auto m = std::make_shared<Material>();
    m->color = c;
    return m;
}

MeshRenderer& Put(World& w, const std::string& name, const MeshSpec& mesh,
                  std::shared_ptr<Material> mat, glm::vec3 pos, Transform* parent = nullptr) {
    auto& go = w.CreateObject(name, parent);
    go.GetTransform().SetLocalPosition(pos);
    auto& r = go.AddComponent<MeshRenderer>();
    r.SetMesh(mesh);
    r.SetSharedMaterial(std::move(mat));
    return r;
}

// A template of the game's assets; the benchmark stops when it does not load.
const GameObject* Template(World& w, const char* path) {
    std::vector<LoadError> errors;
    const GameObject* t = w.GetService<AssetDatabase>().Template(path, errors);
    if (!t) {
        std::fprintf(stderr, "bench_render: %s\n",
                     errors.empty() ? path : errors[0].ToString().c_str());
        std::exit(2);
    }
    return t;
}

void BuildStore(World& w) {
    auto& assets = w.GetService<AssetDatabase>();
    assets.AddRoot(PRINTSHOP_ASSETS_DIR);
    std::vector<LoadError> errors;
    if (!assets.LoadProject("project.json", errors)) {
        std::fprintf(stderr, "bench_render: %s\n",
                     errors.empty() ? "project.json" : errors[0].ToString().c_str());
        std::exit(2);
    }

    auto& cam = w.CreateObject("Camera");
    cam.GetTransform().SetPosition({0, 16, -14});
    cam.GetTransform().SetEulerAngles({48, 0, 0});
    cam.AddComponent<Camera>().fieldOfView = 55;
    auto& sun = w.CreateObject("Sun");
    sun.GetTransform().SetEulerAngles({50, -30, 0});
    sun.AddComponent<Light>();

    // Floor, walls, shelves, counters and printers.
    MeshSpec floor;
    floor.shape = MeshShape::Plane;
    floor.size = {24, 0, 24};
    Put(w, "Floor", floor, Mat({0.98f, 0.88f, 0.8f, 1}), {0, 0, 0});
    auto wall = Mat({0.8f, 0.85f, 0.98f, 1});
    Put(w, "WallN", Box({24, 3, 0.4f}), wall, {0, 1.5f, 12});
    Put(w, "WallW", Box({0.4f, 3, 24}), wall, {-12, 1.5f, 0});
    Put(w, "WallE", Box({0.4f, 3, 24}), wall, {12, 1.5f, 0});
    MeshSpec shelf;
    shelf.shape = MeshShape::RoundedBox;
    shelf.size = {3, 1.2f, 0.8f};
    shelf.bevel = 0.08f;
    auto wood = Mat({0.95f, 0.8f, 0.6f, 1});
    for (int i = 0; i < 10; ++i) Put(w, "Shelf", shelf, wood, {-9.0f + 2.0f * i, 0.6f, 6});
    MeshSpec printer;
    printer.shape = MeshShape::Compound;
    printer.parts = {Box({1.6f, 1, 1.2f}), [] {
                         MeshSpec p;
                         p.shape = MeshShape::Cylinder;
                         p.radius = 0.4f;
                         p.height = 0.3f;
                         p.offset = {0, 0.65f, 0};
                         p.color = {0.7f, 0.9f, 1, 1};
                         return p;
                     }()};
    for (int i = 0; i < 4; ++i)
        Put(w, "Printer", printer, Mat({0.7f, 0.75f, 0.9f, 1}), {-8.0f + 5.0f * i, 0.5f, -6});
    for (int i = 0; i < 2; ++i)
        Put(w, "Counter", shelf, Mat({0.6f, 0.9f, 0.75f, 1}), {-4.0f + 8.0f * i, 0.6f, -1});

    // 5,000 folded pieces in stacks on the floor, one material per printer, each quarter of the
    // floor one kind of merchandise, stacked by its own layer height as the printers' zones do.
    std::shared_ptr<Material> designs[4] = {Mat({1, 0.6f, 0.7f, 1}), Mat({0.6f, 0.8f, 1, 1}),
                                            Mat({1, 0.9f, 0.5f, 1}), Mat({0.7f, 1, 0.7f, 1})};
    const GameObject* folded[4] = {Template(w, "templates/store/folded_tshirt.json"),
                                   Template(w, "templates/print/folded_hoodie.json"),
                                   Template(w, "templates/print/folded_tote.json"),
                                   Template(w, "templates/store/folded_tshirt.json")};
    for (int i = 0; i < 5000; ++i) {
        int col = i % 40, row = (i / 40) % 25, layer = i / 1000;
        const GameObject& kind = *folded[col / 10];
        const float height = kind.GetComponent<MeshRenderer>()->mesh.size.y;
        GameObject& copy = Instantiate(kind);
        copy.GetTransform().SetPosition(
            {-9.8f + col * 0.5f, height * (0.5f + layer), -11 + row * 0.42f});
        copy.GetComponent<MeshRenderer>()->SetSharedMaterial(designs[i % 4]);
    }

    // 40 characters of six parts, each with its own colours, walking.
    MeshSpec body;
    body.shape = MeshShape::Capsule;
    body.radius = 0.3f;
    body.height = 1.0f;
    MeshSpec head;
    head.shape = MeshShape::Sphere;
    head.radius = 0.25f;
    MeshSpec limb = Box({0.14f, 0.5f, 0.14f});
    const char* limbs[4] = {"LeftLeg", "RightLeg", "LeftArm", "RightArm"};
    const glm::vec3 at[4] = {
        {-0.12f, 0.3f, 0}, {0.12f, 0.3f, 0}, {-0.38f, 0.9f, 0}, {0.38f, 0.9f, 0}};
    for (int i = 0; i < 40; ++i) {
        auto& c = w.CreateObject("Customer");
        c.GetTransform().SetPosition({-8.0f + (i % 10) * 1.8f, 0, 1.5f + (i / 10) * 1.2f});
        Color tint = Color::FromHSV((i % 10) / 10.0f, 0.35f, 1.0f);
        auto& b = Put(w, "Body", body, Mat(tint), {0, 1.0f, 0}, &c.GetTransform());
        b.GetMaterial().SetColor(tint);
        Put(w, "Head", head, Mat({1, 0.85f, 0.75f, 1}), {0, 1.75f, 0}, &c.GetTransform());
        for (int k = 0; k < 4; ++k) {
            auto& l = Put(w, limbs[k], limb, Mat(tint), at[k], &c.GetTransform());
            l.GetMaterial().SetColor(Color::FromHSV((i % 7) / 7.0f, 0.3f, 0.9f));
        }
        auto& anim = c.AddComponent<Animator>();
        anim.SetBool("Walking", true);
    }
    auto& fx = w.CreateObject("Sparkles");
    fx.GetTransform().SetPosition({0, 0.2f, -1});
    fx.AddComponent<ParticleSystem>().rate = 40;
}

void BM_StoreFrame(benchmark::State& state) {
    std::string error;
    auto window = Window::CreateOffscreen({540, 960}, error);
    if (!window) {
        state.SkipWithError(("no GLES 3.0 context: " + error).c_str());
        return;
    }
    World world(1);
    auto& rs = world.GetService<RenderSystem>();
    if (!rs.InitializeGpu(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    rs.SetFramebufferSize(window->DrawableSize());
    world.GetService<Input>().SetScreenSize(window->DrawableSize());
    BuildStore(world);
    // Argument: shadow map size in texels, 0 for no shadows.
    if (state.range(0) == 0)
        world.FindObjectOfType<Light>()->shadows = false;
    else
        rs.shadowMapSize = static_cast<int>(state.range(0));
    // Uploads and first-frame work out of the measurement, and long enough for the furniture and
    // the piles to count as standing still, as they do in every measured frame.
    for (int i = 0; i < 40; ++i) {
        world.Step(1.0f / 60);
        glFinish();
    }
    // PRINTSHOP_BENCH_SHOT=file.png keeps a picture of the scene as measured, to see what was
    // drawn: always the same frame after the warm-up, so pictures of two builds can be compared
    // pixel by pixel.
    if (const char* shot = std::getenv("PRINTSHOP_BENCH_SHOT"); shot && *shot) {
        world.Step(1.0f / 60);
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
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        double c0 = processCpu();
        world.Step(1.0f / 60);
        glFinish();  // llvmpipe draws when flushed: wait so the frame's real cost is counted
        window->SwapBuffers();
        frames.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(processCpu() - c0);
    }
    std::sort(frames.begin(), frames.end());
    std::sort(cpu.begin(), cpu.end());
    double median = frames.empty() ? 0 : frames[frames.size() / 2];
    const RenderStats& s = rs.Stats();
    state.counters["fps_median"] = median > 0 ? 1.0 / median : 0;
    state.counters["frame_ms_median"] = median * 1000.0;
    // CPU time of every thread of the process (the rasteriser's workers too) per frame: the work
    // a frame costs, steadier than the wall clock on a shared machine.
    state.counters["all_threads_cpu_ms"] = cpu.empty() ? 0 : cpu[cpu.size() / 2] * 1000.0;
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["instances"] = s.instances;
    state.counters["shadow_casters"] = s.shadowCasters;
    state.counters["moving_shadow_receivers"] = s.movingShadowReceivers;
    state.counters["flushes"] = s.flushes;
    state.counters["batches_reused"] = s.batchesReused;
    state.counters["triangles"] = s.triangles;
    state.counters["nproc"] = std::thread::hardware_concurrency();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    state.SetLabel(renderer ? renderer : "?");
    rs.ReleaseGpu();
}
BENCHMARK(BM_StoreFrame)->Arg(2048)->Arg(1024)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
