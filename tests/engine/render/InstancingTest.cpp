// Repeated mesh + material pairs are drawn in one instanced call, however many there are.
#include "GpuFixture.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace RenderTest {
namespace {

// Fills a scene with small boxes under a camera looking straight down, renders it, and checks
// batching through the renderer's statistics and, where placement or colour matters, through
// pixels read back. The draw-call test builds and tears down a world for each measurement; the
// others use the world the fixture made. Statistics and pixels both describe the latest Frame(),
// so each scene change needs another Frame() before its checks. The expandOnCpu switch picks how a
// batch is drawn and is set before the first frame.
class Instancing : public GpuFixture {
protected:
    // count objects on a grid in view, with `meshes` different box sizes and, when
    // ownColours, each with its own material instance of another colour.
    int DrawCallsFor(int count, int meshes, bool ownColours, bool expandOnCpu) {
        // One test calls this many times, so each measurement starts from a new world. The
        // TearDown below leaves no world behind, which the fixture's own TearDown tolerates.
        SetUp();
        Renderer().expandOnCpu = expandOnCpu;
        Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + "]}");
        auto shared = std::make_shared<Engine::Material>();
        for (int i = 0; i < count; ++i) {
            auto& go = World().CreateObject("Shirt " + std::to_string(i));
            // Rows of 20, 0.1 apart: object 399 lands at x = 0.9, z = 0.9, so even the largest
            // grid stays in view and nothing is culled.
            go.GetTransform().SetPosition({(i % 20) * 0.1f - 1.0f, 0, (i / 20) * 0.1f - 1.0f});
            auto& r = go.AddComponent<Engine::MeshRenderer>();
            Engine::MeshSpec shape;
            // With 3 meshes the sizes cycle through 0.05, 0.06 and 0.07. Each renderer gets its
            // own MeshSpec, so the expected call count also relies on equal specs batching
            // together.
            shape.size = glm::vec3(0.05f + 0.01f * (i % meshes));
            r.SetMesh(shape);
            r.SetSharedMaterial(shared);
            if (ownColours) r.GetMaterial().SetColor({(i % 7) / 7.0f, 0.5f, 0.5f, 1});
        }
        Frame();
        int calls = Renderer().Stats().drawCalls;
        // Without this, a low call count could come from objects that were never drawn.
        EXPECT_EQ(Renderer().Stats().instances, count);
        TearDown();
        return calls;
    }
};

TEST_F(Instancing, DrawCallsStayFlatAsIdenticalRenderersMultiply) {
    struct Case {
        int meshes;
        bool ownColours;
    };
    // Both ways of drawing a batch: GPU instances and copies baked on the CPU.
    for (bool expand : {false, true})
        for (Case c : {Case{1, false}, Case{1, true}, Case{3, false}}) {
            // Three objects per mesh, so even the small scene holds every size: 3 meshes give 9
            // objects.
            int few = DrawCallsFor(3 * c.meshes, c.meshes, c.ownColours, expand);
            int many = DrawCallsFor(400, c.meshes, c.ownColours, expand);
            EXPECT_EQ(few, many) << c.meshes << " meshes, own colours " << c.ownColours
                                 << ", baked " << expand;
            EXPECT_EQ(many, c.meshes) << "one call per distinct mesh (no light, so no shadow pass)";
        }
}

class InstancePlacement : public Instancing, public ::testing::WithParamInterface<bool> {};

TEST_P(InstancePlacement, EveryInstanceIsDrawnWhereItStandsInItsColour) {
    Renderer().expandOnCpu = GetParam();
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + "]}");
    auto mat = std::make_shared<Engine::Material>();
    mat->shader = Engine::ShaderKind::Unlit;
    std::vector<glm::vec3> spots;
    // A diagonal from (-1, -0.6) to (1, 0.6), so a swapped or mirrored axis would show.
    for (int i = 0; i < 5; ++i) spots.push_back({-1.0f + 0.5f * i, 0, 0.3f * (i - 2)});
    std::vector<Engine::Color> colours;
    for (size_t i = 0; i < spots.size(); ++i) {
        auto& go = World().CreateObject("Box");
        go.GetTransform().SetPosition(spots[i]);
        // Scales run from 1 to 2, so the instances differ in more than their position.
        go.GetTransform().SetLocalScale(glm::vec3(1.0f + 0.25f * i));
        auto& r = go.AddComponent<Engine::MeshRenderer>();
        Engine::MeshSpec shape;
        shape.size = glm::vec3(0.16f);
        r.SetMesh(shape);
        r.SetSharedMaterial(mat);
        // Blue is always 1, so no box can pass for the black background. The colours run blue,
        // white, cyan, magenta, cyan.
        colours.push_back({i % 2 ? 1.0f : 0.0f, i % 3 ? 1.0f : 0.0f, 1.0f, 1.0f});
        r.GetMaterial().SetColor(colours.back());  // own colour, still one batch
    }
    Frame();
    EXPECT_EQ(Renderer().Stats().drawCalls, 1);
    auto* cam = Engine::Camera::Main();
    ASSERT_NE(cam, nullptr);
    for (size_t i = 0; i < spots.size(); ++i) {
        // 0.08 is half the unscaled box height, the top face of box 0. For the larger boxes the
        // point lies inside, but the view ray still meets their top within about 0.01 of it.
        glm::vec3 s = cam->WorldToScreenPoint(spots[i] + glm::vec3(0, 0.08f, 0));
        EXPECT_LT(Distance(Pixel(glm::vec2(s)), colours[i]), 0.05f)
            << "box " << i << ": " << Pixel(glm::vec2(s));
    }
    // A spot clear of all five boxes must keep the black clear colour, which catches stray or
    // oversized copies.
    EXPECT_LT(Brightness(Pixel(glm::vec2(cam->WorldToScreenPoint({-0.75f, 0, 0.8f})))), 0.05f);
}

// A batch's copies start at another place of the frame's instances when a batch before it
// gains or loses copies: the next frame draws them from where they start now (a batch drawn
// from last frame's place shows its copies where they stood then).
TEST_P(InstancePlacement, ABatchWhoseInstancesMoveUpIsDrawnFromItsNewPlace) {
    Renderer().expandOnCpu = GetParam();
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + "]}");
    auto mat = std::make_shared<Engine::Material>();
    mat->shader = Engine::ShaderKind::Unlit;
    // Two batches of one material: "Before" (listed and so first drawn first: its mesh sorts
    // before the other's) and the batch under test.
    auto box = [&](const char* name, float size, glm::vec3 at, Engine::Color colour) {
        auto& go = World().CreateObject(name);
        go.GetTransform().SetPosition(at);
        auto& r = go.AddComponent<Engine::MeshRenderer>();
        Engine::MeshSpec shape;
        shape.size = glm::vec3(size);
        r.SetMesh(shape);
        r.SetSharedMaterial(mat);
        r.GetMaterial().SetColor(colour);
        return &go;
    };
    const Engine::Color green{0, 1, 0, 1}, blue{0, 0, 1, 1};
    Engine::GameObject* before = box("Before", 0.3f, {-1.0f, 0, -0.6f}, green);
    Engine::GameObject* moved = box("Moved", 0.2f, {0.5f, 0, 0.6f}, blue);
    auto* cam = Engine::Camera::Main();
    ASSERT_NE(cam, nullptr);
    auto colourAt = [&](glm::vec3 p) { return Pixel(glm::vec2(cam->WorldToScreenPoint(p))); };
    struct Step {
        bool beforeShown;
        glm::vec3 movedTo;
    };
    // Its instances start at 1, then 0 (the first batch hidden), then 1 again; it moves each
    // time, so where it stood a frame before is empty.
    const Step steps[] = {{true, {0.5f, 0, 0.6f}},
                          {false, {0.9f, 0, -0.2f}},
                          {true, {-0.3f, 0, 0.2f}},
                          {true, {-0.3f, 0, 0.2f}}};
    glm::vec3 last = steps[0].movedTo;
    for (const Step& step : steps) {
        before->SetActive(step.beforeShown);
        moved->GetTransform().SetPosition(step.movedTo);
        Frame();
        const glm::vec3 top(0, 0.1f, 0);
        EXPECT_LT(Distance(colourAt(step.movedTo + top), blue), 0.05f)
            << "the moved batch at its place now: " << colourAt(step.movedTo + top);
        if (last != step.movedTo) {
            EXPECT_LT(Brightness(colourAt(last + top)), 0.05f) << "nothing where it stood";
        }
        if (step.beforeShown) {
            EXPECT_LT(Distance(colourAt(glm::vec3{-1.0f, 0.15f, -0.6f}), green), 0.05f);
        }
        last = step.movedTo;
    }
}

INSTANTIATE_TEST_SUITE_P(BothWays, InstancePlacement, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "BakedOnCpu" : "GpuInstances";
                         });

// A batch baked on the CPU is drawn from its earlier bake while its copies are unchanged; any
// move, colour change or loss of a copy bakes it again, and the picture follows.
TEST_F(Instancing, BakedBatchesAreReusedOnlyWhileTheirCopiesAreUnchanged) {
    Renderer().expandOnCpu = true;
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + "]}");
    auto mat = std::make_shared<Engine::Material>();
    mat->shader = Engine::ShaderKind::Unlit;
    std::vector<Engine::MeshRenderer*> boxes;
    for (int i = 0; i < 4; ++i) {
        auto& go = World().CreateObject("Box");
        go.GetTransform().SetPosition({-0.9f + 0.6f * i, 0, 0});
        auto& r = go.AddComponent<Engine::MeshRenderer>();
        Engine::MeshSpec shape;
        shape.size = glm::vec3(0.3f);
        r.SetMesh(shape);
        r.SetSharedMaterial(mat);
        boxes.push_back(&r);
    }
    auto* cam = Engine::Camera::Main();
    ASSERT_NE(cam, nullptr);
    // Samples the middle of a box's top face, half of 0.3 above its centre, in the picture of the
    // last Frame().
    auto at = [&](glm::vec3 p) {
        return Pixel(glm::vec2(cam->WorldToScreenPoint(p + glm::vec3(0, 0.15f, 0))));
    };
    const Engine::Color white{1, 1, 1, 1}, red{1, 0, 0, 1};
    Frame();
    EXPECT_EQ(Renderer().Stats().batchesReused, 0) << "the first frame bakes";
    Frame();
    // All four boxes form one batch, so the count is 1 when it is reused and 0 as soon as any one
    // of them changes.
    EXPECT_EQ(Renderer().Stats().batchesReused, 1);
    EXPECT_LT(Distance(at({-0.9f, 0, 0}), white), 0.05f);

    boxes[0]->GetTransform().SetPosition({-0.9f, 0, 0.8f});
    Frame();
    EXPECT_EQ(Renderer().Stats().batchesReused, 0) << "a copy moved";
    EXPECT_LT(Distance(at({-0.9f, 0, 0.8f}), white), 0.05f) << "drawn where it went";
    EXPECT_LT(Brightness(at({-0.9f, 0, 0})), 0.05f) << "and gone from where it was";

    boxes[1]->GetMaterial().SetColor(red);  // its own instance: a copy with another tint
    Frame();
    EXPECT_EQ(Renderer().Stats().batchesReused, 0) << "a copy changed colour";
    EXPECT_LT(Distance(at({-0.3f, 0, 0}), red), 0.05f);

    // boxes[3] must not be used after this.
    World().Destroy(boxes[3]->GetGameObject());
    Frame();
    EXPECT_EQ(Renderer().Stats().batchesReused, 0) << "a copy is gone";
    EXPECT_LT(Brightness(at({0.9f, 0, 0})), 0.05f);
    // The three remaining boxes match the previous bake, so this frame reuses it and must still
    // show both the white and the red copy.
    Frame();
    EXPECT_EQ(Renderer().Stats().batchesReused, 1) << "unchanged again";
    EXPECT_LT(Distance(at({0.3f, 0, 0}), white), 0.05f);
    EXPECT_LT(Distance(at({-0.3f, 0, 0}), red), 0.05f);
}

// Covers three ways out of the picture: a disabled component, an inactive object and a destroyed
// one.
TEST_F(Instancing, DisabledAndDestroyedRenderersAreNotDrawn) {
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "A", "components": [{"type": "MeshRenderer"}]},
        {"name": "B", "position": [1, 0, 0], "components": [{"type": "MeshRenderer"}]},
        {"name": "C", "position": [-1, 0, 0], "components": [{"type": "MeshRenderer"}]}]})");
    Frame();
    // Shows that all three were drawn at first, so the later zero comes from the changes below.
    EXPECT_EQ(Renderer().Stats().instances, 3);
    Test().Find("A")->GetComponent<Engine::MeshRenderer>()->SetEnabled(false);
    Test().Find("B")->SetActive(false);
    World().Destroy(*Test().Find("C"));
    Frame();
    EXPECT_EQ(Renderer().Stats().instances, 0);
    // They must also leave the renderer's own count, not merely be skipped while drawing.
    EXPECT_EQ(Renderer().RendererCount(), 0u);
}

// A renderer's slot, once given back, is taken by the next one listed, which starts with none of
// the old one's history: the newcomer is drawn, and its shadow is drawn every frame until it
// has stood still itself.
TEST_F(Instancing, ASlotGivenBackStartsAfreshForTheNextRenderer) {
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "Sun", "euler": [60, 0, 0], "components": [{"type": "Light"}]},
        {"name": "A", "position": [0, 1, 0], "components": [{"type": "MeshRenderer"}]}]})");
    for (int i = 0; i < 40; ++i) Frame();
    ASSERT_EQ(Renderer().Stats().shadowCasters, 0) << "A stands still: its shadow is cached";
    Test().Find("A")->GetComponent<Engine::MeshRenderer>()->SetEnabled(false);
    auto& d = World().CreateObject("D");
    d.GetTransform().SetPosition({1, 1, 0});
    d.AddComponent<Engine::MeshRenderer>();
    Frame();
    EXPECT_EQ(Renderer().RendererCount(), 1u);
    EXPECT_EQ(Renderer().Stats().instances, 1);
    EXPECT_EQ(Renderer().Stats().shadowCasters, 1) << "the newcomer has not stood still yet";
    EXPECT_EQ(Renderer().Stats().stillShadowRedraws, 1) << "A's shadow left the cached map";
    Test().Find("A")->GetComponent<Engine::MeshRenderer>()->SetEnabled(true);
    Frame();
    EXPECT_EQ(Renderer().RendererCount(), 2u);
    EXPECT_EQ(Renderer().Stats().instances, 2);
    EXPECT_EQ(Renderer().Stats().shadowCasters, 2) << "listed again, A starts over too";
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(Renderer().Stats().shadowCasters, 0);
}

}  // namespace
}  // namespace RenderTest
