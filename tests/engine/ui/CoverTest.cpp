// An image over the screen that takes presses (a panel, a fade while it shows) keeps them from
// the buttons under it and from the world; a press on a button is still a tap for the world.

#include <gtest/gtest.h>

#include <string>

#include "UiTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

using namespace Engine;
using UiTest::UiWorld;

namespace {

// "Cover" fills the screen above "Play"; each case sets the cover up differently. "Top" is a
// button drawn above the cover.
std::string Scene(const std::string& coverActive, const std::string& coverImage) {
    return R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Play", "components": [{"type": "RectTransform", "sizeDelta": [400, 200]},
            {"type": "Image"}, {"type": "Button"}]},
        {"name": "Cover", "active": )" +
           coverActive + R"(, "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
            {"type": "Image", )" +
           coverImage + R"(}]},
        {"name": "Top", "components": [{"type": "RectTransform", "anchoredPosition": [0, 600], "sizeDelta": [400, 200]},
            {"type": "Image"}, {"type": "Button"}]}
    ]}]})";
}

const glm::vec2 ON_PLAY{270, 480}, ON_TOP{270, 180}, ON_NOTHING{40, 900};

TEST(Cover, AShownRaycastTargetKeepsPressesFromButtonsAndTheWorld) {
    struct Case {
        const char* name;
        std::string active, image;
        bool blocks;
    };
    const Case cases[] = {
        {"shown raycast target", "true", R"("color": [1, 1, 1, 0.5], "raycastTarget": true)", true},
        {"opaque raycast target", "true", R"("color": [0, 0, 0, 1], "raycastTarget": true)", true},
        {"fully transparent raycast target", "true",
         R"("color": [1, 1, 1, 0], "raycastTarget": true)", false},
        {"raycast target on a hidden object", "false",
         R"("color": [1, 1, 1, 1], "raycastTarget": true)", false},
        {"raycast target with its image disabled", "true",
         R"("enabled": false, "color": [1, 1, 1, 1], "raycastTarget": true)", false},
        {"shown image that is no raycast target", "true", R"("color": [1, 1, 1, 1])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiWorld w;
        w.LoadOk(Scene(c.active, c.image));
        int play = 0, top = 0;
        w.Get<Button>("Canvas/Play").onClick.AddListener([&] { ++play; });
        w.Get<Button>("Canvas/Top").onClick.AddListener([&] { ++top; });
        w.Step();

        // On the button under the cover.
        w.Pointer(true, ON_PLAY);
        EXPECT_TRUE(w.input.PointerPressed());
        EXPECT_EQ(w.input.PressBlockedByUi(), c.blocks);
        EXPECT_EQ(w.input.WorldPointerPressed(), !c.blocks);
        EXPECT_TRUE(w.input.PressTakenByUi());  // the cover or the button had it
        w.Pointer(false, ON_PLAY);
        EXPECT_EQ(play, c.blocks ? 0 : 1);
        w.Step();
        EXPECT_FALSE(w.input.PressBlockedByUi()) << "after the release";

        // Where no button is: the cover takes the press, or the world gets it.
        w.Pointer(true, ON_NOTHING);
        EXPECT_EQ(w.input.WorldPointerPressed(), !c.blocks);
        EXPECT_EQ(w.input.PressTakenByUi(), c.blocks);
        w.Pointer(false, ON_NOTHING);

        // A script click on the covered button lands on the cover.
        EXPECT_EQ(w.ui.ClickPath("Canvas/Play"), !c.blocks);
        EXPECT_EQ(play, c.blocks ? 0 : 2);

        // A button drawn above the cover is pressed as ever, and its press is a world tap.
        w.Pointer(true, ON_TOP);
        EXPECT_FALSE(w.input.PressBlockedByUi());
        EXPECT_TRUE(w.input.WorldPointerPressed());
        w.Pointer(false, ON_TOP);
        EXPECT_EQ(top, 1);
    }
}

TEST(Cover, ACoverThatFadesOutLetsPressesThroughOnceItIsClear) {
    UiWorld w;
    w.LoadOk(Scene("true", R"("color": [1, 1, 1, 1], "raycastTarget": true)"));
    int play = 0;
    w.Get<Button>("Canvas/Play").onClick.AddListener([&] { ++play; });
    Image& cover = w.Get<Image>("Canvas/Cover");
    w.Step();
    // Pressed while covered, released once clear: the press never reached the button.
    w.Pointer(true, ON_PLAY);
    cover.SetColor({1, 1, 1, 0});
    w.Pointer(false, ON_PLAY);
    EXPECT_EQ(play, 0);
    w.Tap(ON_PLAY);
    EXPECT_EQ(play, 1);
    // Pressed while clear, the cover back before the release: the release lands on the cover.
    w.Pointer(true, ON_PLAY);
    cover.SetColor({1, 1, 1, 0.2f});
    w.Pointer(false, ON_PLAY);
    EXPECT_EQ(play, 1);
}

}  // namespace
