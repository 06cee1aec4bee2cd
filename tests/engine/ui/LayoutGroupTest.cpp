// Row and grid layout groups place their active children in slots.

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/RectTransform.h"

using namespace Engine;
using UiTest::ExpectRect;
using UiTest::UiWorld;

namespace {

// A 400 x 300 group at the centre of a 1080 x 1920 canvas: its rect is (340, 810)-(740, 1110).
std::string GroupScene(const std::string& group, const std::string& children) {
    // `group` is the JSON of the layout component, which sits next to the RectTransform.
    // `children` is a comma-separated list of objects and goes in unchanged.
    return R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Group", "components": [{"type": "RectTransform", "sizeDelta": [400, 300]}, )" +
           group + R"(], "children": [)" + children + "]}]}]}";
}

// `extra` lands before "components", so it must be whole JSON members with a comma at the end,
// such as "active": false followed by a comma.
std::string Child(const std::string& name, int w, int h, const std::string& extra = "") {
    return R"({"name": ")" + name + R"(", )" + extra +
           R"("components": [{"type": "RectTransform", "sizeDelta": [)" + std::to_string(w) + ", " +
           std::to_string(h) + "]}]}";
}

struct LayoutCase {
    const char* name;
    std::string group;
    // Left, top, right and bottom in pixels, with y growing downwards.
    std::vector<glm::vec4> rects;  // of children A, B, C at 1080 x 1920
};

TEST(LayoutGroups, PlaceChildrenInRowsColumnsAndGrids) {
    // B is narrower and taller than the others, so alignment across the row and along the column
    // shows in the numbers.
    const std::string children =
        Child("A", 100, 40) + "," + Child("B", 50, 60) + "," + Child("C", 100, 40);
    // Centred row: 100 + 50 + 100 and two gaps of 10 make 270, so A starts at 340 + (400 - 270) /
    // 2 = 405, and the children centre on y = 960. Column at the bottom right: 140 and two gaps of
    // 5 make 150, so it starts at 1110 - 150 = 960. Fitted grid: three cells take 380 of the 400,
    // a fourth would need 510. Grid cells replace the children's own sizes; with two columns, C
    // wraps to the second row.
    const LayoutCase cases[] = {
        {"row from the top left with padding",
         R"({"type": "RowLayout", "spacing": 10, "padding": [5, 0, 5, 0]})",
         {{345, 815, 445, 855}, {455, 815, 505, 875}, {515, 815, 615, 855}}},
        {"row centred in both axes",
         R"({"type": "RowLayout", "spacing": 10, "childAlignment": "MiddleCenter"})",
         {{405, 940, 505, 980}, {515, 930, 565, 990}, {575, 940, 675, 980}}},
        {"row stretching its children across",
         R"({"type": "RowLayout", "expandChildren": true, "childAlignment": "UpperRight"})",
         {{490, 810, 590, 1110}, {590, 810, 640, 1110}, {640, 810, 740, 1110}}},
        {"vertical column at the bottom right",
         R"({"type": "RowLayout", "vertical": true, "spacing": 5, "childAlignment": "LowerRight"})",
         {{640, 960, 740, 1000}, {690, 1005, 740, 1065}, {640, 1070, 740, 1110}}},
        {"grid of fitted columns",
         R"({"type": "GridLayout", "cellSize": [120, 100], "spacing": [10, 20]})",
         {{340, 810, 460, 910}, {470, 810, 590, 910}, {600, 810, 720, 910}}},
        {"grid of two columns, centred",
         R"({"type": "GridLayout", "cellSize": [100, 100], "columns": 2, "childAlignment": "MiddleCenter"})",
         {{440, 860, 540, 960}, {540, 860, 640, 960}, {440, 960, 540, 1060}}},
    };
    for (const LayoutCase& c : cases) {
        UiWorld w({1080, 1920});
        w.LoadOk(GroupScene(c.group, children));
        // Layout runs on its own here, with no frame step, at the size the scene's numbers are
        // worked out for.
        w.ui.Layout({1080, 1920});
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i)
            ExpectRect(w.Get<RectTransform>(std::string("Canvas/Group/") + names[i]).ScreenRect(),
                       c.rects[i], std::string(c.name) + ", child " + names[i]);
    }
}

// Hidden and Free stand between A and B, so a slot or a gap wrongly kept for either would push B
// to the right.
TEST(LayoutGroups, SkipInactiveAndIgnoredChildrenAndReflowWhenOneComesBack) {
    const std::string children =
        Child("A", 100, 40) + "," + Child("Hidden", 100, 40, R"("active": false, )") + "," +
        R"({"name": "Free", "components": [{"type": "RectTransform", "ignoreLayout": true, "anchoredPosition": [0, 0], "sizeDelta": [10, 10]}]},)" +
        Child("B", 100, 40);
    UiWorld w({1080, 1920});
    w.LoadOk(GroupScene(R"({"type": "RowLayout", "spacing": 10})", children));
    w.ui.Layout({1080, 1920});
    ExpectRect(w.Get<RectTransform>("Canvas/Group/A").ScreenRect(), {340, 810, 440, 850}, "A");
    // A ends at 440 and one gap of 10 follows, so B starts at 450.
    ExpectRect(w.Get<RectTransform>("Canvas/Group/B").ScreenRect(), {450, 810, 550, 850},
               "B after the gap");
    // Free keeps its own anchors: 10 x 10 around the group's centre (540, 960).
    ExpectRect(w.Get<RectTransform>("Canvas/Group/Free").ScreenRect(), {535, 955, 545, 965},
               "ignored child");

    w.Find("Canvas/Group/Hidden")->SetActive(true);
    // The screen size is the same as before, so the new layout has to come from the changed child
    // and not from a resize.
    w.ui.Layout({1080, 1920});
    ExpectRect(w.Get<RectTransform>("Canvas/Group/Hidden").ScreenRect(), {450, 810, 550, 850},
               "shown child");
    // Hidden now fills 450 to 550, and B follows after the gap at 560. Free still takes no slot.
    ExpectRect(w.Get<RectTransform>("Canvas/Group/B").ScreenRect(), {560, 810, 660, 850},
               "B moves on");
}

}  // namespace
