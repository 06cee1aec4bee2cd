// A steady frame of the renderer allocates nothing on the C++ heap: every working list keeps its
// capacity from frame to frame. The address sanitizer owns operator new in its builds, so there
// nothing is counted and the file is left out.
#ifndef __SANITIZE_ADDRESS__
#include "GpuFixture.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "engine/render/UiDrawSource.h"
#include "support/CountingNew.h"

namespace RenderTest {
namespace {

class StaticUi : public Engine::UiDrawSource {
public:
    const Engine::UiDrawList& DrawList(glm::ivec2) override { return list; }
    Engine::UiDrawList list;
};

class FrameAllocations : public GpuFixture {};

TEST_F(FrameAllocations, SteadyFramesAllocateNothing) {
    StaticUi ui;
    Engine::UiQuad q;
    q.max = {40, 40};
    auto tex = std::make_shared<Engine::Texture2D>(4, 4);
    q.texture = tex.get();
    ui.list.screen.assign(20, q);
    World().GetService<Engine::UiDrawSlot>().Set(&ui);
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "Sun", "euler": [60, 20, 0], "components": [{"type": "Light"}]},
        {"name": "Floor", "components": [{"type": "MeshRenderer", "mesh": {"shape": "plane", "size": [10, 0, 10]},
          "material": {"type": "Material"}}]},
        {"name": "A", "position": [-0.5, 0.5, 0], "components": [{"type": "MeshRenderer",
          "material": {"type": "Material", "color": [1, 0, 0, 1]}}]},
        {"name": "B", "position": [0.5, 0.5, 0], "components": [{"type": "MeshRenderer",
          "material": {"type": "Material", "color": [0, 1, 0, 1]}}]},
        {"name": "Ring", "components": [{"type": "MeshRenderer", "mesh": {"shape": "plane", "size": [1, 0, 1]},
          "material": {"type": "Material", "shader": "Arc", "properties": [["_Arc1", 200]]}}]},
        {"name": "Fx", "components": [{"type": "ParticleSystem", "rate": 20, "lifetime": 0.5, "maxParticles": 50}]}]})");
    // Warm up: uploads, shader variants, list capacities, a full particle population.
    for (int i = 0; i < 90; ++i) Frame();
    long long before = TestSupport::Allocations();
    auto probe = std::make_unique<int>(1);  // the counter is live
    ASSERT_EQ(TestSupport::Allocations() - before, 1);
    before = TestSupport::Allocations();
    for (int i = 0; i < 10; ++i) {
        World().Step(1.0f / 60.0f);
    }
    EXPECT_EQ(TestSupport::Allocations() - before, 0);
    World().GetService<Engine::UiDrawSlot>().Clear(&ui);
}

}  // namespace
}  // namespace RenderTest

#endif  // __SANITIZE_ADDRESS__
