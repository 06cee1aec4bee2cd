// Repeated mesh + material pairs are drawn in one instanced call, however many there are.
#include "GpuFixture.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace RenderTest {
namespace {

class Instancing : public GpuFixture {
protected:
    // count objects on a grid in view, with `meshes` different box sizes and, when
    // ownColours, each with its own material instance of another colour.
    int DrawCallsFor(int count, int meshes, bool ownColours) {
        SetUp();
        Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + "]}");
        auto shared = std::make_shared<Engine::Material>();
        for (int i = 0; i < count; ++i) {
            auto& go = World().CreateObject("Shirt " + std::to_string(i));
            go.GetTransform().SetPosition({(i % 20) * 0.1f - 1.0f, 0, (i / 20) * 0.1f - 1.0f});
            auto& r = go.AddComponent<Engine::MeshRenderer>();
            Engine::MeshSpec spec;
            spec.size = glm::vec3(0.05f + 0.01f * (i % meshes));
            r.SetMesh(spec);
            r.SetSharedMaterial(shared);
            if (ownColours) r.GetMaterial().SetColor({(i % 7) / 7.0f, 0.5f, 0.5f, 1});
        }
        Frame();
        int calls = Renderer().Stats().drawCalls;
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
    for (Case c : {Case{1, false}, Case{1, true}, Case{3, false}}) {
        int few = DrawCallsFor(3 * c.meshes, c.meshes, c.ownColours);
        int many = DrawCallsFor(400, c.meshes, c.ownColours);
        EXPECT_EQ(few, many) << c.meshes << " meshes, own colours " << c.ownColours;
        EXPECT_EQ(many, c.meshes) << "one call per distinct mesh (no light, so no shadow pass)";
    }
}

TEST_F(Instancing, EveryInstanceIsDrawnWhereItStands) {
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + "]}");
    auto mat = std::make_shared<Engine::Material>();
    mat->shader = Engine::ShaderKind::Unlit;
    std::vector<glm::vec3> spots;
    for (int i = 0; i < 5; ++i) spots.push_back({-1.0f + 0.5f * i, 0, 0.3f * (i - 2)});
    for (auto& p : spots) {
        auto& go = World().CreateObject("Box");
        go.GetTransform().SetPosition(p);
        auto& r = go.AddComponent<Engine::MeshRenderer>();
        Engine::MeshSpec spec;
        spec.size = glm::vec3(0.2f);
        r.SetMesh(spec);
        r.SetSharedMaterial(mat);
    }
    Frame();
    auto* cam = Engine::Camera::Main();
    ASSERT_NE(cam, nullptr);
    for (auto& p : spots) {
        glm::vec3 s = cam->WorldToScreenPoint(p + glm::vec3(0, 0.1f, 0));
        EXPECT_GT(Brightness(Pixel(glm::vec2(s))), 0.9f) << p.x << ", " << p.z;
    }
    EXPECT_LT(Brightness(Pixel(glm::vec2(cam->WorldToScreenPoint({-0.75f, 0, 0.8f})))), 0.05f);
}

TEST_F(Instancing, DisabledAndDestroyedRenderersAreNotDrawn) {
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "A", "components": [{"type": "MeshRenderer"}]},
        {"name": "B", "position": [1, 0, 0], "components": [{"type": "MeshRenderer"}]},
        {"name": "C", "position": [-1, 0, 0], "components": [{"type": "MeshRenderer"}]}]})");
    Frame();
    EXPECT_EQ(Renderer().Stats().instances, 3);
    Test().Find("A")->GetComponent<Engine::MeshRenderer>()->SetEnabled(false);
    Test().Find("B")->SetActive(false);
    World().Destroy(*Test().Find("C"));
    Frame();
    EXPECT_EQ(Renderer().Stats().instances, 0);
    EXPECT_EQ(Renderer().RendererCount(), 0u);
}

}  // namespace
}  // namespace RenderTest
