// Buttons through the pointer path: press and release on the button click it, the topmost
// element takes the press, the interactable flag blocks clicks, script clicks by object path.

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/data/Instantiate.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace Engine;
using UiTest::LogCapture;
using UiTest::UiWorld;

namespace {

// At 540 x 960 the canvas scale is 0.5: "Play" covers (170, 430)-(370, 530) on screen.
const char* SCENE =
    R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Play", "components": [{"type": "RectTransform", "sizeDelta": [400, 200]},
        {"type": "Image", "color": [0.5, 1, 1, 1]}, {"type": "Button"}]},
    {"name": "Locked", "components": [{"type": "RectTransform", "anchoredPosition": [0, 600], "sizeDelta": [400, 200]},
        {"type": "Image"}, {"type": "Button", "interactable": false}]},
    {"name": "Hidden", "active": false, "components": [{"type": "RectTransform", "anchoredPosition": [0, -600], "sizeDelta": [400, 200]},
        {"type": "Image"}, {"type": "Button"}]},
    {"name": "Label", "components": [{"type": "RectTransform", "anchoredPosition": [0, -800]}, {"type": "Text", "text": "hi"}]}
]}]})";

// Counts the clicks on the three buttons of SCENE. The listeners hold a pointer to this object, so
// it must not be moved, and must stay alive for as long as clicks can arrive.
struct Clicks {
    int play = 0, locked = 0, hidden = 0;
    void Hook(UiWorld& w) {
        w.Get<Button>("Canvas/Play").onClick.AddListener([this] { ++play; });
        w.Get<Button>("Canvas/Locked").onClick.AddListener([this] { ++locked; });
        w.Find("Canvas/Hidden")->GetComponent<Button>()->onClick.AddListener([this] { ++hidden; });
    }
};

// Screen pixels, with y growing downwards while anchoredPosition grows upwards. Play is centred at
// (270, 480). Locked sits 600 units higher, which is 300 pixels at scale 0.5, so its centre is at
// y = 180. OFF lies outside all of the elements.
const glm::vec2 ON_PLAY{270, 480}, ON_LOCKED{270, 180}, OFF{20, 20};

TEST(Button, ClickNeedsPressAndReleaseOnAnInteractableButton) {
    struct Case {
        const char* name;
        glm::vec2 press, release;
        // Whether the UI claims the press. This depends on where the press began and not on
        // whether a click follows, so a locked button claims it too.
        bool taken;
        int play, locked;
    };
    const Case cases[] = {
        {"press and release on it", ON_PLAY, ON_PLAY, true, 1, 0},
        {"dragged off before release", ON_PLAY, OFF, true, 0, 0},
        {"pressed elsewhere, released on it", OFF, ON_PLAY, false, 0, 0},
        {"pressed on a button that is not interactable", ON_LOCKED, ON_LOCKED, true, 0, 0},
        {"pressed on one button, released on another", ON_PLAY, ON_LOCKED, true, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh world for each case keeps a press or a count from leaking into the next one.
        UiWorld w;
        w.LoadOk(SCENE);
        Clicks clicks;
        clicks.Hook(w);
        w.Step();
        w.Pointer(true, c.press);
        // Still a press for the world, and the UI says whether it had it.
        EXPECT_TRUE(w.input.PointerPressed()) << c.name;
        EXPECT_EQ(w.ui.PressTakenByUi(), c.taken) << c.name;
        EXPECT_EQ(w.input.PressTakenByUi(), c.taken) << c.name;
        // The pointer moves to the release point while still held and lets go there, so a drag is
        // seen as a move first and a release afterwards.
        w.Pointer(true, c.release);
        w.Pointer(false, c.release);
        // The claim has to last through the frame of the release, so game code that reacts to
        // releases can still tell that this one belongs to the UI. It is dropped one frame later.
        EXPECT_EQ(w.ui.PressTakenByUi(), c.taken) << c.name << " (release frame)";
        EXPECT_EQ(clicks.play, c.play) << c.name;
        EXPECT_EQ(clicks.locked, c.locked) << c.name;
        w.Step();
        EXPECT_FALSE(w.ui.PressTakenByUi()) << c.name << " (after release)";
    }
}

TEST(Button, BecomingInteractableLetsClicksThrough) {
    UiWorld w;
    w.LoadOk(SCENE);
    Clicks clicks;
    clicks.Hook(w);
    // The same tap is made before and after the switch, so the flag is the one thing that can
    // account for the different counts.
    w.Tap(ON_LOCKED);
    EXPECT_EQ(clicks.locked, 0);
    w.Get<Button>("Canvas/Locked").SetInteractable(true);
    w.Tap(ON_LOCKED);
    EXPECT_EQ(clicks.locked, 1);
}

TEST(Button, TheTopmostElementUnderThePointerTakesThePress) {
    // Front is drawn after Back and overlaps its right half; Shield (an image that takes presses)
    // covers Guarded; Glass (an image that does not) covers Open.
    UiWorld w;
    w.LoadOk(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Back", "components": [{"type": "RectTransform", "sizeDelta": [400, 200]}, {"type": "Button"}]},
        {"name": "Front", "components": [{"type": "RectTransform", "anchoredPosition": [200, 0], "sizeDelta": [400, 200]}, {"type": "Button"}]},
        {"name": "Guarded", "components": [{"type": "RectTransform", "anchoredPosition": [0, 500], "sizeDelta": [400, 200]}, {"type": "Button"}]},
        {"name": "Shield", "components": [{"type": "RectTransform", "anchoredPosition": [0, 500], "sizeDelta": [600, 300]}, {"type": "Image", "raycastTarget": true}]},
        {"name": "Open", "components": [{"type": "RectTransform", "anchoredPosition": [0, -500], "sizeDelta": [400, 200]}, {"type": "Button"}]},
        {"name": "Glass", "components": [{"type": "RectTransform", "anchoredPosition": [0, -500], "sizeDelta": [600, 300]}, {"type": "Image"}]}
    ]}]})");
    int back = 0, front = 0, guarded = 0, open = 0;
    w.Get<Button>("Canvas/Back").onClick.AddListener([&] { ++back; });
    w.Get<Button>("Canvas/Front").onClick.AddListener([&] { ++front; });
    w.Get<Button>("Canvas/Guarded").onClick.AddListener([&] { ++guarded; });
    w.Get<Button>("Canvas/Open").onClick.AddListener([&] { ++open; });
    w.Step();

    // At scale 0.5 Back spans x from 170 to 370, and Front, moved by 200 units, spans 270 to 470.
    // So x = 200 meets Back alone and x = 330 meets both. An offset of 500 units is 250 pixels,
    // which puts the other two pairs at y = 230 and y = 730.
    w.Tap({200, 480});  // Back only
    w.Tap({330, 480});  // both: Front is on top
    w.Tap({270, 230});  // Guarded under Shield
    w.Tap({270, 730});  // Open under Glass
    EXPECT_EQ(back, 1);
    EXPECT_EQ(front, 1);
    EXPECT_EQ(guarded, 0);
    EXPECT_EQ(open, 1);
    // Asks for the hit element directly. This shows that the shield was found at that point, and
    // not merely that the button below failed to click.
    EXPECT_EQ(w.ui.HitTest({270, 230}), &w.Get<RectTransform>("Canvas/Shield"));

    // The shield hidden: the button below it gets presses again.
    w.Get<Image>("Canvas/Shield").SetEnabled(false);
    // The same point as before. Switching off the image component is enough to take it out of the
    // hit test, while its object stays active.
    w.Tap({270, 230});
    EXPECT_EQ(guarded, 1);
}

TEST(Button, TintsItsImageWhilePressedAndWhenNotInteractable) {
    UiWorld w;
    w.LoadOk(SCENE);
    w.Step();
    auto& button = w.Get<Button>("Canvas/Play");
    auto& image = w.Get<Image>("Canvas/Play");
    // Builds the draw list anew on each call, so the colour reflects the current state, and
    // returns the first quad that contains the point. The upper bounds are exclusive, so a point
    // on a shared edge belongs to one quad. If nothing is drawn there, the test fails and a
    // default colour keeps the lambda returning.
    auto quadColour = [&](glm::vec2 at) {
        const auto& list = w.Build();
        for (const UiQuad& q : list.screen)
            if (at.x >= q.min.x && at.x < q.max.x && at.y >= q.min.y && at.y < q.max.y)
                return q.color;
        ADD_FAILURE() << "no quad at " << at.x << "," << at.y;
        return Color{};
    };
    EXPECT_EQ(quadColour(ON_PLAY), (Color{0.5f, 1, 1, 1}));
    w.Pointer(true, ON_PLAY);
    EXPECT_TRUE(button.IsPressed());
    const Color p = button.pressedColor;
    // The tint multiplies the image's own colour. Red is 0.5 * p.r, and the other channels are 1,
    // so they equal the tint. Reading the tint from the button keeps the test independent of its
    // default.
    EXPECT_EQ(quadColour(ON_PLAY), (Color{0.5f * p.r, p.g, p.b, p.a}));
    w.Pointer(true, OFF);  // dragged off: back to normal until it returns
    EXPECT_FALSE(button.IsPressed());
    EXPECT_EQ(image.DrawColor(), (Color{0.5f, 1, 1, 1}));
    // Ends the press before the button is disabled, so the colour checked next comes from the
    // disabled state alone.
    w.Pointer(false, OFF);
    button.SetInteractable(false);
    const Color d = button.disabledColor;
    EXPECT_EQ(quadColour(ON_PLAY), (Color{0.5f * d.r, d.g, d.b, d.a}));
}

TEST(Button, ScriptClicksByPathGoThroughThePointerPath) {
    struct Case {
        const char* path;
        int play, locked;
        // Part of the text expected in the log.
        const char* warning;  // nullptr: none expected
    };
    const Case cases[] = {
        {"Canvas/Play", 1, 0, nullptr},
        {"Canvas/Locked", 0, 0, nullptr},  // not interactable: nothing happens, as on screen
        {"Canvas/Nowhere", 0, 0, "no object has this path"},
        {"Canvas/Label", 0, 0, "has no Button"},
        {"Canvas/Hidden", 0, 0, "inactive"},
    };
    for (const Case& c : cases) {
        UiWorld w;
        w.LoadOk(SCENE);
        Clicks clicks;
        clicks.Hook(w);
        // Starts after the scene is loaded, so the lines it holds come from the steps and the
        // click.
        LogCapture log;
        w.Step();
        // The feeder keeps its own flag and feeds the click once. Without the flag, a feeder
        // called in every frame would click again in the last step and raise the count to 2.
        w.input.SetFeeder([&c, fed = false](Input& in) mutable {
            if (!fed) in.FeedClick(c.path);
            fed = true;
        });
        w.Step();
        EXPECT_EQ(clicks.play, c.play) << c.path;
        EXPECT_EQ(clicks.locked, c.locked) << c.path;
        EXPECT_EQ(clicks.hidden, 0) << c.path;
        if (c.warning) {
            EXPECT_TRUE(log.Contains(c.warning))
                << c.path << ": " << (log.lines.empty() ? "no warning" : log.lines[0]);
            // The warning has to name the path as well, so that the author of a script can find
            // the line that caused it.
            EXPECT_TRUE(log.Contains(c.path)) << c.path;
        } else {
            // The message is built when the check fails, and then there is at least one line, so
            // reading the first one is within range.
            EXPECT_TRUE(log.lines.empty()) << c.path << ": " << log.lines[0];
        }
        // A script click is no pointer press.
        EXPECT_FALSE(w.input.PointerPressed()) << c.path;
        w.Step();
        EXPECT_EQ(clicks.play, c.play) << c.path << " (clicked once only)";
    }
}

TEST(Button, AScriptClickOnACoveredButtonLandsOnWhatCoversIt) {
    UiWorld w;
    w.LoadOk(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Under", "components": [{"type": "RectTransform", "sizeDelta": [400, 200]}, {"type": "Button"}]},
        {"name": "Over", "components": [{"type": "RectTransform", "sizeDelta": [600, 300]}, {"type": "Button"}]}]}]})");
    int under = 0, over = 0;
    w.Get<Button>("Canvas/Under").onClick.AddListener([&] { ++under; });
    w.Get<Button>("Canvas/Over").onClick.AddListener([&] { ++over; });
    LogCapture log;
    // Over is larger and is drawn later, so it covers Under completely. The click goes to what a
    // real pointer would hit: Over is clicked, the call returns false because the named button was
    // not reached, and the warning names the button that got in the way.
    EXPECT_FALSE(w.ui.ClickPath("Canvas/Under"));
    EXPECT_EQ(under, 0);
    EXPECT_EQ(over, 1);
    EXPECT_TRUE(log.Contains("Canvas/Over")) << (log.lines.empty() ? "no warning" : log.lines[0]);
    // Nothing covers Over, so naming it succeeds and brings its count to 2.
    EXPECT_TRUE(w.ui.ClickPath("Canvas/Over"));
    EXPECT_EQ(over, 2);
}

}  // namespace

namespace {

TEST(Button, CopiesOfAButtonAreLaidOutTintedAndClickedOnTheirOwn) {
    UiWorld w;
    w.LoadOk(SCENE);
    GameObject& original = *w.Find("Canvas/Play");
    GameObject& copy = Instantiate(original, &w.Find("Canvas")->GetTransform());
    copy.SetName("Copy");
    copy.GetComponent<RectTransform>()->anchoredPosition = {0, -400};  // 200 pixels lower
    // Each button gets its own listener after the copy is made, so a click that reached the wrong
    // one would show up in the other count.
    int originalClicks = 0, copyClicks = 0;
    original.GetComponent<Button>()->onClick.AddListener([&] { ++originalClicks; });
    copy.GetComponent<Button>()->onClick.AddListener([&] { ++copyClicks; });
    // If the reference still pointed at the original's image, pressing the copy would tint the
    // wrong button. The last check of this test looks for the same fault from the drawing side.
    EXPECT_EQ(copy.GetComponent<Button>()->targetGraphic.Get(), copy.GetComponent<Image>())
        << "the copy tints its own image";
    w.Step();
    // 400 units are 200 pixels, so the copy is centred at y = 480 + 200 = 680 and spans 630 to
    // 730, clear of the original, which ends at 530.
    w.Tap({270, 680});
    EXPECT_EQ(copyClicks, 1);
    EXPECT_EQ(originalClicks, 0);
    // Holds the press this time, because the tint can be seen only while the button is down.
    w.Pointer(true, {270, 680});
    EXPECT_TRUE(copy.GetComponent<Button>()->IsPressed());
    EXPECT_EQ(original.GetComponent<Image>()->DrawColor(), (Color{0.5f, 1, 1, 1}));
}

}  // namespace
