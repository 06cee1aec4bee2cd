// The UI layer's draw list reaches the screen: quads at their pixels, in order, clipped, and
// world quads in the scene.
#include "GpuFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/render/UiDrawSource.h"

namespace RenderTest {
namespace {

using Engine::Color;

class FakeUi : public Engine::UiDrawSource {
public:
    const Engine::UiDrawList& DrawList(glm::ivec2 size) override {
        askedSize = size;
        return list;
    }
    Engine::UiDrawList list;
    glm::ivec2 askedSize{0};
};

class UiDraw : public GpuFixture {
protected:
    void SetUp() override {
        GpuFixture::SetUp();
        // A skip in the base set-up only leaves that function, so it has to be asked for here
        // before the world is used.
        if (IsSkipped()) return;
        World().GetService<Engine::UiDrawSlot>().Set(&ui);
        Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + "]}");
    }
    void TearDown() override {
        // The slot refers to a member of this fixture, so it is emptied while the world still
        // exists.
        if (!IsSkipped()) World().GetService<Engine::UiDrawSlot>().Clear(&ui);
        GpuFixture::TearDown();
    }
    static Engine::UiQuad Quad(glm::vec2 min, glm::vec2 max, Color c) {
        Engine::UiQuad q;
        q.min = min;
        q.max = max;
        q.color = c;
        return q;
    }
    FakeUi ui;
};

TEST_F(UiDraw, ScreenQuadsCoverTheirPixelsFromTheTopLeft) {
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    ui.list.screen.push_back(Quad({10, 20}, {50, 60}, red));
    ui.list.screen.push_back(Quad({40, 50}, {80, 100}, blue));  // later: drawn on top
    Frame();
    EXPECT_EQ(ui.askedSize, m_size);
    struct Probe {
        int x, y;
        Color expected;
    };
    const Color clear{0, 0, 0, 1};
    // The probes sit just inside and just outside the edges. (45, 55) lies where both quads
    // overlap, so it must show the later, blue one.
    for (Probe p : {Probe{11, 21, red}, Probe{30, 40, red}, Probe{49, 45, red}, Probe{45, 55, blue},
                    Probe{79, 99, blue}, Probe{9, 21, clear}, Probe{11, 19, clear},
                    Probe{30, 61, clear}, Probe{81, 90, clear}, Probe{45, 101, clear}})
        EXPECT_LT(Distance(Pixel(p.x, p.y), p.expected), 0.05f)
            << "at " << p.x << ", " << p.y << ": " << Pixel(p.x, p.y);
}

TEST_F(UiDraw, ClipRectanglesCutQuadsAndAlphaBlends) {
    auto clipped = Quad({0, 0}, {100, 100}, {0, 1, 0, 1});
    // The values are the left, top, right and bottom edges, not a size: y = 80 is already outside.
    clipped.clip = {20, 30, 60, 70};
    ui.list.screen.push_back(clipped);
    ui.list.screen.push_back(Quad({100, 100}, {140, 140}, {1, 1, 1, 0.5f}));
    Frame();
    EXPECT_GT(Pixel(40, 50).g, 0.95f);
    EXPECT_LT(Pixel(10, 50).g, 0.05f);
    EXPECT_LT(Pixel(40, 80).g, 0.05f);
    // White at half alpha over black: 1 * 0.5 + 0 * 0.5.
    EXPECT_NEAR(Pixel(120, 120).r, 0.5f, 0.03f);
}

TEST_F(UiDraw, TexturedQuadsSampleTheirUvRange) {
    auto tex = std::make_shared<Engine::Texture2D>(2, 2, Color{0, 0, 0, 1});
    tex->SetPixel(1, 0, {1, 1, 0, 1});  // top right texel
    tex->filter = Engine::Texture2D::Filter::Nearest;
    tex->MarkChanged();
    auto q = Quad({0, 0}, {80, 80}, {1, 1, 1, 1});
    // The quad holds a plain pointer, so the texture has to live until the frame is drawn.
    q.texture = tex.get();
    ui.list.screen.push_back(q);
    Frame();
    EXPECT_GT(Pixel(60, 20).r, 0.95f);  // top right
    EXPECT_LT(Pixel(20, 60).r, 0.05f);  // bottom left
}

TEST_F(UiDraw, WorldQuadsStandInTheScene) {
    Engine::WorldQuad w;
    // The corners run around a square of side 1 on the ground, so x = 0.8 lies outside its edge at
    // 0.5.
    w.corners[0] = {-0.5f, 0, 0.5f};
    w.corners[1] = {0.5f, 0, 0.5f};
    w.corners[2] = {0.5f, 0, -0.5f};
    w.corners[3] = {-0.5f, 0, -0.5f};
    w.color = {1, 0.5f, 0, 1};
    ui.list.world.push_back(w);
    Frame();
    auto* cam = Engine::Camera::Main();
    ASSERT_NE(cam, nullptr);
    glm::vec3 centre = cam->WorldToScreenPoint({0, 0, 0});
    glm::vec3 outside = cam->WorldToScreenPoint({0.8f, 0, 0});
    EXPECT_LT(Distance(Pixel(glm::vec2(centre)), w.color), 0.05f) << Pixel(glm::vec2(centre));
    EXPECT_LT(Brightness(Pixel(glm::vec2(outside))), 0.05f);
}

}  // namespace
}  // namespace RenderTest
