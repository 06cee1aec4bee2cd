// Rect transforms: anchors, pivot, position, size and scaling under a canvas at several screens.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "UiTestSupport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

using namespace Engine;
using nlohmann::json;
using UiTest::ExpectRect;
using UiTest::UiWorld;

namespace {

// Checks where the layout puts UI elements on screen against pixel values worked out by hand. A
// table of cases is turned into scene JSON, loaded into a new world, laid out for a screen size
// and read back as a rectangle. The other tests cover nested scaling, the canvas scale on screens
// of another shape, and the two-way link between an element's Transform and its anchoredPosition.
// Results are read after a layout or a frame step, which is what carries a changed value across.
struct RectCase {
    const char* name;
    glm::vec2 anchorMin, anchorMax, pivot, position, size;
    float scale;
    // Held as left, top, right, bottom. The bottom-left case shows the flip of y: 20 units up on a
    // screen 1920 high puts the lower edge at 1900, and a height of 50 puts the upper edge at
    // 1850.
    glm::vec4 atReference;  // screen rect at 1080 x 1920 (canvas scale 1)
};

// Screen rects are pixels from the top left (y down); RectTransform values are y up.
const RectCase CASES[] = {
    {"centred",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {200, 100},
     1,
     {440, 910, 640, 1010}},
    {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, 1, {10, 1850, 110, 1900}},
    {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-30, -30}, {120, 80}, 1, {930, 30, 1050, 110}},
    {"stretched with inset",
     {0, 0},
     {1, 1},
     {0.5f, 0.5f},
     {0, 0},
     {-40, -40},
     1,
     {20, 20, 1060, 1900}},
    {"stretched across the top",
     {0, 1},
     {1, 1},
     {0.5f, 1},
     {0, -10},
     {0, 200},
     1,
     {0, 10, 1080, 210}},
    {"scaled around a corner pivot",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {0, 0},
     {100, 100},
     1.5f,
     {540, 810, 690, 960}},
    {"scaled around the centre",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {100, 0},
     {100, 100},
     2,
     {540, 860, 740, 1060}},
};

std::string SceneFor(const RectCase& c) {
    // The JSON library reads a braced list of pairs that start with a string as an object, and
    // other lists as arrays. The extra braces after "components" therefore make an array with one
    // component in it.
    json element = {{"name", "E"},
                    {"scale", {c.scale, c.scale, 1}},
                    {"components",
                     {{{"type", "RectTransform"},
                       {"anchorMin", {c.anchorMin.x, c.anchorMin.y}},
                       {"anchorMax", {c.anchorMax.x, c.anchorMax.y}},
                       {"pivot", {c.pivot.x, c.pivot.y}},
                       {"anchoredPosition", {c.position.x, c.position.y}},
                       {"sizeDelta", {c.size.x, c.size.y}}}}}};
    json canvas = {{"name", "Canvas"},
                   {"components", {{{"type", "Canvas"}}, {{"type", "RectTransform"}}}},
                   {"children", {element}}};
    return json{{"objects", {canvas}}}.dump();
}

TEST(RectTransform, RectsFollowAnchorsPivotAndScaleAtTwoScreenSizes) {
    for (const RectCase& c : CASES) {
        for (int half = 0; half < 2; ++half) {
            // Halving both sides gives a canvas scale of 0.5 whichever side the canvas matches, so
            // the expected rectangle is the reference one times k.
            const glm::ivec2 screen = half ? glm::ivec2(540, 960) : glm::ivec2(1080, 1920);
            UiWorld w(screen);
            w.LoadOk(SceneFor(c));
            w.ui.Layout(screen);
            const float k = half ? 0.5f : 1.0f;
            ExpectRect(w.Get<RectTransform>("Canvas/E").ScreenRect(), c.atReference * k,
                       std::string(c.name) + (half ? " at 540x960" : " at 1080x1920"));
        }
    }
}

TEST(RectTransform, ChildrenOfAScaledParentScaleWithIt) {
    // A 200 x 200 parent scaled 2x about its centre; a 50 x 50 child in its top-left corner.
    const char* scene =
        R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Parent", "scale": [2, 2, 1], "components": [{"type": "RectTransform", "sizeDelta": [200, 200]}],
         "children": [{"name": "Child", "components": [{"type": "RectTransform", "anchorMin": [0, 1],
             "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [50, 50]}]}]}]}]})";
    for (glm::ivec2 screen : {glm::ivec2(1080, 1920), glm::ivec2(540, 960)}) {
        UiWorld w(screen);
        w.LoadOk(scene);
        w.ui.Layout(screen);
        const float k = screen.x / 1080.0f;
        // The parent is 200 x 2 = 400 pixels wide around (540, 960), so it runs from 340 to 740
        // across and 760 to 1160 down. The child starts at the same corner and is 50 x 2 = 100
        // pixels wide.
        ExpectRect(w.Get<RectTransform>("Canvas/Parent").ScreenRect(),
                   glm::vec4(340, 760, 740, 1160) * k, "parent");
        ExpectRect(w.Get<RectTransform>("Canvas/Parent/Child").ScreenRect(),
                   glm::vec4(340, 760, 440, 860) * k, "child");
    }
}

TEST(RectTransform, CanvasScaleMatchesWidthHeightOrABlend) {
    struct ScaleCase {
        glm::ivec2 screen;
        float match, scale;
    };
    // Against the reference, a 1080 x 1080 screen has a width ratio of 1 and a height ratio of
    // 0.5625. Match 0 takes the first and match 1 the second. At 0.5 the expected value is the
    // geometric mean, sqrt(0.5625) = 0.75, where a plain average would give 0.78125.
    const ScaleCase cases[] = {{{1080, 1920}, 0.5f, 1.0f},  {{540, 960}, 0.0f, 0.5f},
                               {{1080, 1080}, 0.0f, 1.0f},  {{1080, 1080}, 1.0f, 0.5625f},
                               {{1080, 1080}, 0.5f, 0.75f}, {{2160, 1920}, 0.5f, 1.41421f}};
    for (const ScaleCase& c : cases)
        EXPECT_NEAR(Canvas::ScaleFor({1080, 1920}, c.match, c.screen), c.scale, 1e-4f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;

    // The same layout on a square screen keeps a 20-unit inset at the blended scale.
    UiWorld w({1080, 1080});
    w.LoadOk(
        R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas", "matchWidthOrHeight": 0.5}], "children": [
        {"name": "Panel", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, -40]}]}]}]})");
    w.ui.Layout({1080, 1080});
    // A size of -40 takes 20 units off each side, and 20 x 0.75 = 15 pixels.
    ExpectRect(w.Get<RectTransform>("Canvas/Panel").ScreenRect(), {15, 15, 1065, 1065},
               "square screen");
}

TEST(RectTransform, TransformFollowsTheElementAndMovingItMovesTheElement) {
    UiWorld w({540, 960});
    w.LoadOk(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "components": [{"type": "RectTransform", "anchoredPosition": [0, -300], "sizeDelta": [200, 100]}]}]}]})");
    w.Step();
    auto& rt = w.Get<RectTransform>("Canvas/Panel");
    auto& t = rt.GetTransform();
    // World position: the pivot in screen pixels from the bottom left.
    EXPECT_NEAR(t.Position().x, 270.0f, 1e-3f);
    EXPECT_NEAR(t.Position().y, 480.0f - 150.0f, 1e-3f);

    // Placing the object at a pointer position moves its rectangle there.
    t.SetPosition(w.ui.ScreenToUiWorld({100, 200}));
    w.ui.Layout({540, 960});
    EXPECT_NEAR(rt.ScreenRect().Center().x, 100.0f, 1e-3f);
    EXPECT_NEAR(rt.ScreenRect().Center().y, 200.0f, 1e-3f);
    // The layout has turned the new place back into canvas units, two to a pixel here: x is -170
    // pixels from the middle, so -340, and y is 280 pixels above it, so 560.
    EXPECT_NEAR(rt.anchoredPosition.x, (100.0f - 270.0f) * 2.0f, 1e-2f);
    EXPECT_NEAR(rt.anchoredPosition.y, (480.0f - 200.0f) * 2.0f, 1e-2f);

    // And a change of anchoredPosition shows in the Transform at the next layout.
    rt.anchoredPosition = {0, 300};
    w.ui.Layout({540, 960});
    EXPECT_NEAR(t.Position().y, 480.0f + 150.0f, 1e-3f);
    // Transform y counts up and the screen rectangle counts down, so the same move reads as 630 in
    // one and 330 in the other.
    EXPECT_NEAR(rt.ScreenRect().Center().y, 480.0f - 150.0f, 1e-3f);
}

}  // namespace

// A fitted canvas on a landscape screen keeps the reference's scale (the height decides); it
// lays out in a centred column of the reference's width, or across the whole screen when it
// spans the width, so what is anchored to a corner sits in the screen's corner.
TEST(RectTransform, AFittedCanvasOnAWideScreenSpansItsWidthOnlyWhenAsked) {
    struct WideCase {
        bool span;
        glm::vec4 topLeft, topRight;  // screen rects of a 100 x 100 corner element at 960x540
    };
    // Scale 540 / 1920 = 0.28125: the element is 28.125 px; the column is 303.75 px wide.
    const float k = 0.28125f, column = 1080 * k, left = (960 - column) * 0.5f;
    const WideCase cases[] = {{false,
                               {left, 0, left + 100 * k, 100 * k},
                               {left + column - 100 * k, 0, left + column, 100 * k}},
                              {true, {0, 0, 100 * k, 100 * k}, {960 - 100 * k, 0, 960, 100 * k}}};
    for (const WideCase& c : cases) {
        UiWorld w({960, 540});
        w.LoadOk(std::string(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas",
            "fitReference": true, "spanWidth": )") +
                 (c.span ? "true" : "false") + R"(}], "children": [
            {"name": "TopLeft", "components": [{"type": "RectTransform", "anchorMin": [0, 1],
              "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [100, 100]}]},
            {"name": "TopRight", "components": [{"type": "RectTransform", "anchorMin": [1, 1],
              "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [100, 100]}]}]}]})");
        w.ui.Layout({960, 540});
        const std::string what = c.span ? "spanning the width" : "in the column";
        ExpectRect(w.Get<RectTransform>("Canvas/TopLeft").ScreenRect(), c.topLeft, what);
        ExpectRect(w.Get<RectTransform>("Canvas/TopRight").ScreenRect(), c.topRight, what);
    }
}
