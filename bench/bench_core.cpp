// Scene loading, Instantiate and the cost of idle objects.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "engine/core/World.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Codecs.h"
#include "engine/data/Instantiate.h"

using namespace Engine;
using Json = nlohmann::json;

namespace {

// A component with the kinds of fields game components have.
class BenchPart : public Component {
    ENGINE_TYPE(BenchPart)
public:
    float speed = 1;
    int count = 0;
    glm::vec3 offset{0.0f};
    Color tint;
    Ref<GameObject> target;
    std::vector<Ref<GameObject>> others;
    EventList onDone;
    // Empty on purpose: it gives the onDone entries written by Part a method to name, without
    // adding work of its own.
    void Ping() {}
};

// The names given here are the keys that Part writes into the scene file, and "Ping" is its "call"
// value, so a rename has to be made in both places.
ENGINE_REGISTER(BenchPart) {
    t.Field("speed", &BenchPart::speed);
    t.Field("count", &BenchPart::count);
    t.Field("offset", &BenchPart::offset);
    t.Field("tint", &BenchPart::tint);
    t.Field("target", &BenchPart::target);
    t.Field("others", &BenchPart::others);
    t.Field("onDone", &BenchPart::onDone);
    t.Method("Ping", &BenchPart::Ping);
}

// Builds the JSON of one component, varied by i: Part(3) has speed 4.5, count 3 and offset (3, 0,
// 1). The references are the same for every i and name the ids o0 and o1, which
// WriteGeneratedScene gives to its first two groups.
Json Part(int i) {
    return Json{{"type", "BenchPart"},
                {"speed", 1.5 + i},
                {"count", i},
                {"offset", {i, 0, 1}},
                {"tint", {1, 0.5, 0.2, 1}},
                {"target", "#o0"},
                {"others", {"#o0", "#o1"}},
                {"onDone", {{{"target", "#o0:BenchPart"}, {"call", "Ping"}}}}};
}

// About the size of the full game scene: 2,000 objects in groups of ten, one part each.
std::filesystem::path WriteGeneratedScene() {
    Json objects = Json::array();
    for (int g = 0; g < 200; ++g) {
        Json group = {{"name", "Group" + std::to_string(g)},
                      {"position", {g, 0, 0}},
                      {"children", Json::array()}};
        // Only these two groups carry ids. The parts of group 0 already refer to o1, which comes
        // later in the file, so loading also covers a forward reference.
        if (g == 0) group["id"] = "o0";
        if (g == 1) group["id"] = "o1";
        // Json::array keeps this a one-element list; plain braces around a single Json value can
        // be taken as a copy of that value.
        group["components"] = Json::array({Part(g)});
        for (int c = 0; c < 9; ++c)
            group["children"].push_back({{"name", "Item" + std::to_string(c)},
                                         {"position", {0, c, 0}},
                                         {"euler", {0, 10 * c, 0}},
                                         {"components", Json::array({Part(c)})}});
        objects.push_back(std::move(group));
    }
    auto path = std::filesystem::temp_directory_path() / "printshop-bench-scene.json";
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. The fixed name means that each call overwrites the last scene.
    std::ofstream(path) << Json{{"objects", objects}}.dump();
    return path;
}

void BM_LoadScene2000Objects(benchmark::State& state) {
    auto path = WriteGeneratedScene();
    for (auto _ : state) {
        // A new world for each iteration, so the time covers loading the project and tearing the
        // world down as well as building the scene. Writing the file stays outside the loop.
        World world(1);
        auto& db = world.GetService<AssetDatabase>();
        db.SetRoots({PRINTSHOP_ASSETS_DIR});
        std::vector<LoadError> errors;
        db.LoadProject("project.json", errors);
        std::vector<GameObject*> roots;
        if (!db.BuildScene(path, "generated.json", roots, errors))
            state.SkipWithError("load failed");
        world.Adopt(roots);
        benchmark::DoNotOptimize(world.ObjectCount());
    }
    // A constant, not a count: 200 groups of 1 + 9 objects. Change it together with the loops in
    // WriteGeneratedScene.
    state.counters["objects"] = 2000;
}
BENCHMARK(BM_LoadScene2000Objects)->Unit(benchmark::kMillisecond);

// A template of 20 objects with 40 components (two parts each).
void BM_Instantiate20Objects40Components(benchmark::State& state) {
    World world(1);
    GameObject& proto = world.CreateDetachedObject("Proto");
    Transform* parent = &proto.GetTransform();
    std::vector<GameObject*> all{&proto};
    for (int i = 1; i < 20; ++i) {
        // Every fourth child hangs from the root and the others from the object made just before,
        // which gives five branches: 1-3, 4-7, 8-11, 12-15 and 16-19, at most four levels below
        // the root.
        GameObject& go = world.CreateDetachedObject("Child" + std::to_string(i),
                                                    i % 4 == 0 ? &proto.GetTransform() : parent);
        parent = &go.GetTransform();
        all.push_back(&go);
    }
    // A second pass, because the parts refer to objects such as all[5] that must exist first.
    for (GameObject* go : all)
        for (int k = 0; k < 2; ++k) {
            auto& part = static_cast<BenchPart&>(go->AttachComponent(
                TypeOf<BenchPart>().createComponent(), &TypeOf<BenchPart>(), "BenchPart", 0));
            // The first part targets all[0] and the second all[7], so every reference stays inside
            // the template.
            part.target = all[(k * 7) % all.size()];
            part.others = {all[0], all[5]};
        }
    std::vector<GameObject*> made;
    // Room for a whole batch, so push_back never reallocates while the clock runs; clear() below
    // keeps the capacity.
    made.reserve(1024);
    for (auto _ : state) {
        made.push_back(&Instantiate(proto));
        if (made.size() == 1024) {
            // Copies are destroyed in batches of 1,024 with the clock stopped, which bounds the
            // world's size and keeps the clean-up, with its Step, out of the figure.
            state.PauseTiming();
            for (GameObject* m : made) world.Destroy(*m);
            world.Step(0.016f);
            made.clear();
            state.ResumeTiming();
        }
    }
    state.counters["objects"] = 20;
    state.counters["components"] = 40;
}
BENCHMARK(BM_Instantiate20Objects40Components)->Unit(benchmark::kMicrosecond);

// A frame over 10,000 objects none of whose components ticks.
void BM_FrameWith10000IdleObjects(benchmark::State& state) {
    World world(1);
    for (int i = 0; i < 10000; ++i) {
        GameObject& go = world.CreateObject("Idle" + std::to_string(i));
        go.AttachComponent(TypeOf<BenchPart>().createComponent(), &TypeOf<BenchPart>(), "BenchPart",
                           TypeOf<BenchPart>().tickFlags);
    }
    // One step before timing, so that work done only on the objects' first frame is not measured.
    world.Step(0.016f);
    for (auto _ : state) world.Step(1.0f / 60.0f);
    state.counters["objects"] = 10000;
}
BENCHMARK(BM_FrameWith10000IdleObjects)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main, so a program can link only one file that has this line.
BENCHMARK_MAIN();
