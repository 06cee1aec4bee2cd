// The floating thumb-stick: it appears under a press the UI did not take, its axes follow the
// drag with a dead zone and clamping, it feeds the input's stick axes and draws while held.

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"

using namespace Engine;
using UiTest::UiWorld;

namespace {

// At 540 x 960 the canvas scale is 0.5, so a radius of 150 units is 75 pixels.
const char* SCENE =
    R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Stick", "components": [{"type": "RectTransform"}, {"type": "Joystick", "radius": 150, "deadZone": 0.2}]},
    {"name": "Shop", "components": [{"type": "RectTransform", "anchoredPosition": [0, 700], "sizeDelta": [300, 150]},
        {"type": "Image"}, {"type": "Button"}]}]}]})";

// Window pixels with y counted down. Shop is centred at pixel (270, 480 - 700 * 0.5) = (270, 130)
// and measures 150 x 75 pixels, so this point lies far below it and a press here is left for the
// stick.
const glm::vec2 START{200, 600};

// Each case presses at START, drags once and releases. The first pointer-down fixes the origin,
// and a second one at another place counts as a drag of the same press, not a new one.
TEST(Joystick, AxesFollowTheDragWithDeadZoneAndClamping) {
    struct Case {
        const char* name;
        // The dead zone is 0.2 * 75 = 15 pixels. A drag of (10, -5) is 11.2 pixels long and reads
        // as zero, while 16 pixels reads 16 / 75 = 0.213: the value is not stretched to start from
        // zero at the edge of the zone.
        glm::vec2 drag;  // pixels from the press, y down
        glm::vec2 axes;  // y up
        glm::vec2 knob;  // knob offset from the origin, pixels
    };
    // One over the square root of two. Clamping shortens the drag vector as a whole, so (300, 300)
    // ends with length 1 and both axes at 0.707, not at 1 each.
    const float d = 0.70710678f;
    const Case cases[] = {
        {"half right", {37.5f, 0}, {0.5f, 0}, {37.5f, 0}},
        {"full up", {0, -75}, {0, 1}, {0, -75}},
        {"far left is clamped", {-300, 0}, {-1, 0}, {-75, 0}},
        {"far down-right keeps its direction", {300, 300}, {d, -d}, {75 * d, 75 * d}},
        {"inside the dead zone", {10, -5}, {0, 0}, {10, -5}},
        {"just outside the dead zone", {0, 16}, {0, -16.0f / 75}, {0, 16}},
    };
    for (const Case& c : cases) {
        // A new world per case, so no held press or axis value carries over from the case before.
        UiWorld w;
        w.LoadOk(SCENE);
        auto& stick = w.Get<Joystick>("Canvas/Stick");
        w.Pointer(true, START);
        EXPECT_TRUE(stick.IsHeld()) << c.name;
        EXPECT_EQ(stick.Origin(), START) << c.name;
        w.Pointer(true, START + c.drag);
        EXPECT_NEAR(stick.Horizontal(), c.axes.x, 1e-5f) << c.name;
        EXPECT_NEAR(stick.Vertical(), c.axes.y, 1e-5f) << c.name;
        EXPECT_NEAR(w.input.StickAxes().x, c.axes.x, 1e-5f) << c.name;
        EXPECT_NEAR(w.input.StickAxes().y, c.axes.y, 1e-5f) << c.name;
        // The knob is clamped to the radius but ignores the dead zone: for the (10, -5) drag it
        // moves with the finger although both axes stay zero.
        EXPECT_NEAR(stick.KnobPosition().x - START.x, c.knob.x, 1e-3f) << c.name;
        EXPECT_NEAR(stick.KnobPosition().y - START.y, c.knob.y, 1e-3f) << c.name;
        // Releasing must clear the component's axes and the input's copy as well, or the game
        // would go on reading the last drag.
        w.Pointer(false, START + c.drag);
        EXPECT_FALSE(stick.IsHeld()) << c.name;
        EXPECT_EQ(stick.Axes(), glm::vec2(0.0f)) << c.name;
        EXPECT_EQ(w.input.StickAxes(), glm::vec2(0.0f)) << c.name;
    }
}

TEST(Joystick, APressTakenByAButtonDoesNotStartTheStick) {
    UiWorld w;
    w.LoadOk(SCENE);
    auto& stick = w.Get<Joystick>("Canvas/Stick");
    int clicks = 0;
    w.Get<Button>("Canvas/Shop").onClick.AddListener([&] { ++clicks; });
    w.Pointer(true, {270, 130});  // on Shop
    EXPECT_TRUE(w.input.PressTakenByUi());
    // Shop ends at x = 345, so 420 is outside it. The pointer never went up, so this is still the
    // press the button took; who owns a press is settled when it begins.
    w.Pointer(true, {420, 130});  // dragged off the button: still no stick
    EXPECT_FALSE(stick.IsHeld());
    EXPECT_EQ(w.input.StickAxes(), glm::vec2(0.0f));
    w.Pointer(false, {420, 130});
    EXPECT_EQ(clicks, 0) << "released off the button";
    // The next press elsewhere starts it.
    w.Pointer(true, START);
    EXPECT_TRUE(stick.IsHeld());
    EXPECT_FALSE(w.input.PressTakenByUi());
}

TEST(Joystick, KeysAndScriptsFeedTheSameAxesAndAnIdleStickLeavesThemAlone) {
    UiWorld w;
    w.LoadOk(SCENE);
    // Keys reach StickAxes through a step: the value is read only after Step has run.
    w.input.FeedKey(Key::A, true);
    w.Step();
    EXPECT_EQ(w.input.StickAxes(), glm::vec2(-1, 0));
    w.input.FeedKey(Key::A, false);
    w.input.FeedKey(Key::Up, true);
    w.input.FeedKey(Key::D, true);
    w.Step();
    // The two key axes are independent and not normalised, so a diagonal reads (1, 1), longer than
    // the 1 a dragged stick is clamped to.
    EXPECT_EQ(w.input.StickAxes(), glm::vec2(1, 1));
    w.input.FeedKey(Key::Up, false);
    w.input.FeedKey(Key::D, false);

    // A script's stick value holds while the on-screen stick is idle.
    w.input.FeedStick({0.3f, -0.4f});
    // Several steps, because an idle stick that wrote its own zero each frame would wipe the
    // script's value here. The keys were let go first so that they add nothing.
    w.Step(3);
    EXPECT_EQ(w.input.StickAxes(), glm::vec2(0.3f, -0.4f));
}

TEST(Joystick, DrawsBaseAndKnobOnTopWhileHeldAndStopsWhenDisabled) {
    UiWorld w;
    w.LoadOk(SCENE);
    auto& stick = w.Get<Joystick>("Canvas/Stick");
    // The count is copied before the press. The held stick's quads are then expected right after
    // the ones the idle scene draws, base first and knob second.
    const size_t idle = w.Build().screen.size();
    w.Pointer(true, START);
    w.Pointer(true, START + glm::vec2(30, 0));
    const auto& list = w.Build();
    // Fatal on purpose: the next lines index past the idle quads and would read outside the list
    // if the two were missing.
    ASSERT_EQ(list.screen.size(), idle + 2);
    const UiQuad& base = list.screen[idle];
    const UiQuad& knob = list.screen[idle + 1];
    EXPECT_EQ(base.color, stick.baseColor);
    EXPECT_EQ((base.min + base.max) * 0.5f, START);
    // The base is as wide as the stick's reach: twice the 75 pixel radius.
    EXPECT_NEAR(base.max.x - base.min.x, 150.0f, 1e-3f);
    EXPECT_EQ(knob.color, stick.knobColor);
    EXPECT_EQ((knob.min + knob.max) * 0.5f, START + glm::vec2(30, 0));
    EXPECT_NE(base.texture, nullptr);

    // Disabled in the middle of a drag. The axes must drop to zero at once, before another step,
    // and the moves of the still-pressed pointer must not bring the stick back.
    stick.SetEnabled(false);
    EXPECT_EQ(w.input.StickAxes(), glm::vec2(0.0f));
    w.Pointer(true, START + glm::vec2(60, 0));
    EXPECT_EQ(w.Build().screen.size(), idle);
    EXPECT_EQ(w.input.StickAxes(), glm::vec2(0.0f));
}

// With an outline colour, a rim lies behind the base and another behind the knob, each wider
// than its disc by the outline's width, so the stick shows on a floor as pale as itself.
TEST(Joystick, AnOutlineDrawsARimBehindTheBaseAndTheKnob) {
    UiWorld w;
    w.LoadOk(SCENE);
    auto& stick = w.Get<Joystick>("Canvas/Stick");
    stick.outlineColor = Color{0.2f, 0.2f, 0.3f, 0.4f};
    stick.outlineWidth = 5.0f;
    const size_t idle = w.Build().screen.size();
    w.Pointer(true, START);
    w.Pointer(true, START + glm::vec2(30, 0));
    const auto& list = w.Build();
    ASSERT_EQ(list.screen.size(), idle + 4);
    const UiQuad& baseRim = list.screen[idle];
    const UiQuad& knobRim = list.screen[idle + 1];
    const UiQuad& base = list.screen[idle + 2];
    const UiQuad& knob = list.screen[idle + 3];
    EXPECT_EQ(baseRim.color, stick.outlineColor);
    EXPECT_EQ(knobRim.color, stick.outlineColor);
    EXPECT_EQ(base.color, stick.baseColor);
    EXPECT_EQ(knob.color, stick.knobColor);
    const float scale =
        (base.max.x - base.min.x) / (2.0f * stick.radius);  // canvas units to pixels
    EXPECT_NEAR((baseRim.max.x - baseRim.min.x) - (base.max.x - base.min.x), 2 * 5.0f * scale,
                1e-3f);
    EXPECT_NEAR((knobRim.max.x - knobRim.min.x) - (knob.max.x - knob.min.x), 2 * 5.0f * scale,
                1e-3f);
    EXPECT_EQ((knobRim.min + knobRim.max) * 0.5f, (knob.min + knob.max) * 0.5f);
}

}  // namespace

namespace {

// A held stick is drawn with its canvas: over that canvas's elements, under canvases sorted above
// it (a fade, a software cursor) and over those below.
TEST(Joystick, IsDrawnWithItsCanvasInTheCanvasOrder) {
    UiWorld w;
    // The canvases are listed from top to bottom, the reverse of their sort order, and the stick
    // comes before Panel. Neither listing order could give the expected result, so it must come
    // from sortOrder and from the stick being drawn last in its canvas.
    w.LoadOk(R"({"objects": [
        {"name": "Over", "components": [{"type": "Canvas", "sortOrder": 10}], "children": [
            {"name": "Cover", "components": [{"type": "RectTransform", "sizeDelta": [40, 40]}, {"type": "Image", "color": [1, 0, 0, 1]}]}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Stick", "components": [{"type": "RectTransform"}, {"type": "Joystick", "radius": 150}]},
            {"name": "Panel", "components": [{"type": "RectTransform", "sizeDelta": [40, 40]}, {"type": "Image", "color": [0, 1, 0, 1]}]}]},
        {"name": "Under", "components": [{"type": "Canvas", "sortOrder": -10}], "children": [
            {"name": "Floor", "components": [{"type": "RectTransform", "sizeDelta": [40, 40]}, {"type": "Image", "color": [0, 0, 1, 1]}]}]}]})");
    w.Pointer(true, START);
    ASSERT_TRUE(w.Get<Joystick>("Canvas/Stick").IsHeld());
    const auto& quads = w.Build().screen;
    std::vector<std::string> order;
    const Color stick = w.Get<Joystick>("Canvas/Stick").baseColor;
    // Quads are told apart by colour alone, so the three images use pure colours that differ from
    // the stick's base. Quads of other colours, such as the knob's, are passed over.
    for (const UiQuad& q : quads) {
        if (q.color == Color{0, 0, 1, 1})
            order.push_back("under");
        else if (q.color == Color{0, 1, 0, 1})
            order.push_back("panel");
        else if (q.color == stick)
            order.push_back("stick");
        else if (q.color == Color{1, 0, 0, 1})
            order.push_back("over");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"under", "panel", "stick", "over"}));
}

}  // namespace
