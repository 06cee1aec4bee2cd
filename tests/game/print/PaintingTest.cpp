// Colour stage and painting: colour buttons, the colour in force, the painter's sweeps and the
// paint the decal tool lays down through the pattern's mask.

#include <gtest/gtest.h>

#include "PrintTestSupport.h"
#include "engine/paint/DecalPainter.h"
#include "engine/paint/PaintableTexture.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "game/print/ButtonUI.h"
#include "game/print/PaintingManager.h"
#include "game/print/PatternColorSelectionManager.h"
#include "game/print/PatternMask.h"
#include "game/print/SolidPainter.h"

using namespace Orvane::PrintSystem;
using TestSupport::TestWorld;

namespace {

// One pass is a stroke of PAINT and a return of BACK, 0.5 s together. The scene and the expected
// times both use these, so they change together.
constexpr float PAINT = 0.3f;
constexpr float BACK = 0.2f;

// The painter starts inactive at Start, and its path runs from x = -0.49 to 0.49 over a shirt 1
// wide. The decal radius of 0.75 is more than half the shirt's width, so one sweep along the
// middle reaches both edges. paintCount is handed on as given, zero included.
std::string PaintingScene(int paintCount) {
    return R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"id": "fade", "name": "Fade", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
    {"id": "content", "name": "Colors", "components": [{"type": "RectTransform"}]}]},
  {"id": "shirt", "name": "Shirt", "components": [
    {"type": "MeshRenderer", "mesh": {"shape": "plane", "size": [1, 0, 1]}},
    {"type": "PaintableTexture", "size": [1, 1], "depth": 0.3}]},
  {"id": "pts", "name": "Points", "children": [{"name": "Start", "position": [-0.49, 0.1, 0]}, {"name": "End", "position": [0.49, 0.1, 0]}]},
  {"id": "painter", "name": "Painter", "active": false, "position": [-0.49, 0.1, 0], "components": [
    {"type": "PainterMovementController", "paintCount": )" +
           std::to_string(paintCount) + R"(, "start": "#pts/Start", "end": "#pts/End",
     "paintDuration": )" +
           std::to_string(PAINT) + R"(, "returnDuration": )" + std::to_string(BACK) + R"(},
    {"type": "DecalPainter", "radius": 0.75}], "children": [
    {"id": "ingot", "name": "Ingot", "components": [{"type": "MeshRenderer", "mesh": {"shape": "box"}, "material": "asset:print/merch_material.json"}]}]},
  {"name": "Colors", "components": [{"type": "PatternColorSelectionManager",
    "colors": [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1]],
    "colorButtonTemplate": "template:templates/print/color_button.json", "colorsContent": "#content",
    "ingotPainterMesh": "#ingot:MeshRenderer", "ingotPainterDecal": "#painter:DecalPainter",
    "fadeToPainting": {"image": "#fade:Image", "duration": 0.1}}]},
  {"name": "Painting", "components": [{"type": "PaintingManager", "painterMovementController": "#painter:PainterMovementController",
    "goToMachineTurning": {"image": "#fade:Image", "duration": 0.1}}]}
]})";
}

// Loads the scene, hooks counters to the two transitions and gives short ways to press colours and
// read them back. The listeners hold this object's address, so a stage is not to be copied or
// moved.
struct PaintingStage {
    TestWorld t;
    Patterns::PatternColorSelectionManager* colors = nullptr;
    Painting::PaintingManager* painting = nullptr;
    int turns = 0, paintings = 0;

    explicit PaintingStage(int paintCount = 3) {
        t.LoadOk(PaintingScene(paintCount));
        // Two objects are called Colors: this one at the root has the manager, and Canvas/Colors
        // holds the buttons.
        colors = t.Find("Colors")->GetComponent<Patterns::PatternColorSelectionManager>();
        painting = Painting::PaintingManager::Instance.Get();
        painting->goToMachineTurning.onStart.AddListener([this] { ++turns; });
        colors->fadeToPainting.onStart.AddListener([this] { ++paintings; });
        t.Step(1);
    }
    // Used before the painter is shown and after it hides, so Find has to reach inactive objects
    // too.
    Engine::GameObject& Painter() { return *t.Find("Painter"); }
    Engine::Color IngotColor() {
        return t.Find("Painter/Ingot")
            ->GetComponent<Engine::Renderer>()
            ->GetMaterial()
            .GetColor("_Color");
    }
    Engine::Color DecalColor() { return Painter().GetComponent<Engine::DecalPainter>()->color; }
    // Invokes the button's event directly, with no pointer or hit test involved. Child i is taken
    // to be the button of colour i, which the first test checks.
    void Click(int i) {
        t.Find("Canvas/Colors")
            ->GetTransform()
            .GetChild(static_cast<size_t>(i))
            ->GetGameObject()
            .GetComponent<Engine::Button>()
            ->onClick.Invoke();
    }
};

TEST(ColourStage, ButtonsPerColourAndTheColourInForceCarriesOver) {
    PaintingStage p;
    Engine::Transform& content = p.t.Find("Canvas/Colors")->GetTransform();
    ASSERT_EQ(content.ChildCount(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(
            content.GetChild(i)->GetGameObject().GetComponent<Patterns::ButtonUI>()->image->color,
            p.colors->colors[i]);
    // Before any tap colour 0 is in force, on the painter's own material and on the decal tool.
    EXPECT_EQ(p.IngotColor(), Engine::Color(1, 0, 0, 1));
    EXPECT_EQ(p.DecalColor(), Engine::Color(1, 0, 0, 1));
    auto shared = p.t.Find("Painter/Ingot")->GetComponent<Engine::Renderer>()->SharedMaterial();
    p.Click(2);
    EXPECT_EQ(p.IngotColor(), Engine::Color(0, 0, 1, 1));
    EXPECT_EQ(p.DecalColor(), Engine::Color(0, 0, 1, 1));
    // The transition's onStart fires within this call: the count is read with no step between.
    p.colors->FinishedColorSelection();
    EXPECT_EQ(p.paintings, 1);
    // Next turn, no tap: still blue.
    p.t.Step(30);
    p.colors->FinishedColorSelection();
    EXPECT_EQ(p.paintings, 2);
    EXPECT_EQ(p.DecalColor(), Engine::Color(0, 0, 1, 1));
    p.Click(1);
    EXPECT_EQ(p.DecalColor(), Engine::Color(0, 1, 0, 1));
}

TEST(Painter, SweepsTheSetNumberOfTimesThenHidesAndStartsTheTurn) {
    // A count of 0 still gives one sweep, hence the floor of 1 below.
    for (int count : {1, 3, 0}) {
        SCOPED_TRACE(count);
        PaintingStage p(count);
        const int passes = std::max(count, 1);
        p.painting->StartPainting();
        EXPECT_TRUE(p.Painter().ActiveSelf());
        int arrivals = 0, returns = 0;
        bool atEnd = false, atStart = true;
        const float dt = 0.005f;
        float doneAt = -1;
        // The extra 0.3 s is a whole stroke, so a sweep too many would still reach the end and be
        // counted.
        for (float time = 0; time < passes * (PAINT + BACK) + 0.3f; time += dt) {
            p.t.Step(1, dt);
            float x = p.Painter().GetTransform().Position().x;
            // The two flags alternate, so a painter that stays near an end for several frames is
            // counted once. atStart is true from the outset because the painter begins at x =
            // -0.49, which must not pass for a return.
            if (!atEnd && x > 0.485f) {
                atEnd = true;
                atStart = false;
                ++arrivals;
            }
            if (!atStart && x < -0.485f) {
                atStart = true;
                atEnd = false;
                ++returns;
            }
            // Time is advanced only after the body of the loop, so the step just taken ends at
            // time + dt.
            if (doneAt < 0 && p.turns > 0) doneAt = time + dt;
        }
        EXPECT_EQ(arrivals, passes);
        EXPECT_EQ(returns, passes);
        EXPECT_EQ(p.turns, 1);  // once, after the last return
        EXPECT_NEAR(doneAt, passes * (PAINT + BACK), 0.012f);
        EXPECT_FALSE(p.Painter().ActiveSelf());
    }
}

TEST(Painter, PaintLandsOnlyWhereThePatternMaskAllows) {
    PaintingStage p(1);
    Engine::GameObject& shirt = *p.t.Find("Shirt");
    auto& material = shirt.GetComponent<Engine::Renderer>()->GetMaterial();
    // A known white base gives the masked pixels an exact value to be compared with, and blue
    // differs from it in red.
    SolidPainter::Paint(material, {1, 1, 1, 1});
    Patterns::PatternMaskDescription stripes;
    stripes.shape = Patterns::MaskShape::Stripes;
    stripes.count = 4;
    stripes.size = 0.5f;
    stripes.resolution = 256;
    auto mask = Patterns::MakeMaskTexture(stripes);
    shirt.GetComponent<Engine::PaintableTexture>()->SetLocalMask(mask);
    p.Click(2);  // blue
    p.painting->StartPainting();
    // The 0.5 s pass is about 50 steps; the cast drops any fraction, and the ten extra steps more
    // than cover that.
    p.t.Step(static_cast<int>((PAINT + BACK) / 0.01f) + 10, 0.01f);
    auto tex = material.GetTexture("_MainTex");
    int painted = 0, free = 0;
    // Every eighth pixel is sampled, 30 rows by 31 columns, which makes 930. Mask and painted
    // texture are read at the same x and y, so they need the same resolution.
    for (int y = 8; y < 248; y += 8)
        for (int x = 4; x < 252; x += 8) {
            float m = mask->GetPixel(x, y).r;
            Engine::Color c = tex->GetPixel(x, y);
            // Pixels with a mask value between 0 and 1 match neither branch and are left out, as
            // neither plain colour is due there.
            if (m == 0.0f) {
                ASSERT_EQ(c, Engine::Color(1, 1, 1, 1)) << x << "," << y;
                ++free;
            } else if (m == 1.0f) {
                ASSERT_LT(c.r, 0.05f) << x << "," << y;
                ASSERT_GT(c.b, 0.95f) << x << "," << y;
                ++painted;
            }
        }
    // Both groups have to be well filled out of the 930 samples, or the loop could pass with
    // nothing compared.
    EXPECT_GT(painted, 200);
    EXPECT_GT(free, 200);
}

}  // namespace
