// Text: the font is found from the project settings, glyphs land in the atlas, and layout
// honours alignment, wrapping and the element's scale.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "UiTestSupport.h"
#include "engine/data/AssetDatabase.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using namespace Engine;
using UiTest::UiWorld;

namespace {

// The fields string is pasted in as raw JSON after the component's type, so it must hold one or
// more whole key and value pairs and no trailing comma. The size is in canvas units, and the scale
// is applied to x and y alike.
std::string TextScene(const std::string& fields, glm::vec2 size = {600, 200}, float scale = 1) {
    return R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Label", "scale": [)" +
           std::to_string(scale) + ", " + std::to_string(scale) + R"(, 1], "components": [
            {"type": "RectTransform", "sizeDelta": [)" +
           std::to_string(size.x) + ", " + std::to_string(size.y) + R"(]},
            {"type": "Text", )" +
           fields + "}]}]}]}";
}

struct Bounds {
    // The box starts inside out so the first quad sets both corners. With no matching quad it
    // stays at 1e9 and -1e9, so check the count before trusting a width.
    glm::vec2 min{1e9f}, max{-1e9f};
    size_t count = 0;
    std::set<float> rows;  // distinct glyph baselines, roughly: the bottoms of letters
};

Bounds GlyphBounds(const UiDrawList& list, const Texture2D* atlas) {
    Bounds b;
    for (const UiQuad& q : list.screen) {
        // Quads are told apart by texture address, so anything not drawn from this very atlas
        // object is left out of the bounds and the count.
        if (q.texture != atlas) continue;
        b.min = glm::min(b.min, q.min);
        b.max = glm::max(b.max, q.max);
        // Rows are 20 px buckets of a quad's min.y: 905 gives 45 but 911 gives 46. Letters of
        // different heights on one line can therefore fall in two buckets, and an exact row count
        // is only dependable with one letter per line.
        b.rows.insert(std::round(q.min.y / 20.0f));
        ++b.count;
    }
    return b;
}

TEST(Text, FindsTheProjectFontAndRasterisesGlyphsIntoTheAtlas) {
    UiWorld w({1080, 1920});
    w.LoadOk(TextScene(R"("text": "Hello World", "fontSize": 60, "color": [0, 0, 0, 1])"));
    const auto& list = w.Build();
    Font* font = w.ui.GetFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->PrimaryFile(), w.assets.Project().fonts.at(0));
    EXPECT_NE(font->PrimaryFile().find("Comfortaa"), std::string::npos);

    // One quad per visible letter, all from the atlas, with covered pixels under their uv.
    ASSERT_EQ(list.screen.size(), 10u);
    for (const UiQuad& q : list.screen) {
        ASSERT_EQ(q.texture, &font->Atlas());
        EXPECT_EQ(q.color, (Color{0, 0, 0, 1}));
        const Texture2D& atlas = font->Atlas();
        float covered = 0;
        // The uv holds left, top, right and bottom as fractions of the atlas, so multiplying by
        // its size gives the block of pixels to sum.
        for (int y = static_cast<int>(q.uv.y * atlas.Height()); y < q.uv.w * atlas.Height(); ++y)
            for (int x = static_cast<int>(q.uv.x * atlas.Width()); x < q.uv.z * atlas.Width(); ++x)
                covered += atlas.GetPixel(x, y).a;
        EXPECT_GT(covered, 1.0f);
        // Screen width over uv width equals the atlas width only when one atlas pixel covers one
        // screen pixel: 40 px drawn from 40/1024 of the atlas gives 1024.
        EXPECT_NEAR((q.max.x - q.min.x) / (q.uv.z - q.uv.x), atlas.Width(), 0.5f) << "drawn 1:1";
    }
}

TEST(Text, FallsBackToTheNextFontWhenTheFirstIsMissing) {
    UiWorld w({1080, 1920});
    // The list is replaced before the scene is loaded and built, so the font lookup sees it. The
    // second entry is a system path, and the test needs that font installed there.
    w.assets.MutableProject().fonts = {"/nonexistent/Nothing.ttf",
                                       "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    w.LoadOk(TextScene(R"("text": "Ok")"));
    w.Build();
    ASSERT_NE(w.ui.GetFont(), nullptr);
    EXPECT_EQ(w.ui.GetFont()->PrimaryFile(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_EQ(w.ui.DrawList().screen.size(), 2u);
}

TEST(Text, NoUsableFontIsReportedOnceAndDrawsNothing) {
    UiWorld w({1080, 1920});
    w.assets.MutableProject().fonts = {"/nonexistent/Nothing.ttf"};
    w.LoadOk(TextScene(R"("text": "Ok")"));
    UiTest::LogCapture log;
    w.Build();
    // The second build is what proves the message is not repeated: a report on each build would
    // leave two lines in the log.
    w.Build();
    EXPECT_TRUE(w.ui.DrawList().screen.empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("/nonexistent/Nothing.ttf"), std::string::npos);
}

TEST(Text, AlignmentPlacesTheLinesInTheRectangle) {
    // The label's rectangle at 1080 x 1920 is (240, 860)-(840, 1060).
    struct Case {
        const char* alignment;
        // The y part runs downwards like the screen rectangles, so Upper is 0 and Lower is 1.
        glm::vec2 anchor;  // 0..1 across the rectangle where the text block should sit
    };
    const Case cases[] = {{"UpperLeft", {0, 0}},     {"MiddleCenter", {0.5f, 0.5f}},
                          {"LowerRight", {1, 1}},    {"UpperRight", {1, 0}},
                          {"MiddleLeft", {0, 0.5f}}, {"LowerCenter", {0.5f, 1}}};
    for (const Case& c : cases) {
        UiWorld w({1080, 1920});
        w.LoadOk(TextScene(std::string(R"("text": "Money", "fontSize": 50, "alignment": ")") +
                           c.alignment + "\""));
        const Bounds b = GlyphBounds(w.Build(), &w.ui.GetFont()->Atlas());
        ASSERT_EQ(b.count, 5u) << c.alignment;
        const glm::vec2 rectMin{240, 860}, rectMax{840, 1060};
        EXPECT_GE(b.min.x, rectMin.x - 1) << c.alignment;
        EXPECT_LE(b.max.x, rectMax.x + 1) << c.alignment;
        EXPECT_GE(b.min.y, rectMin.y - 1) << c.alignment;
        EXPECT_LE(b.max.y, rectMax.y + 1) << c.alignment;
        // The slack on either side splits as the alignment says (within a few pixels of bearing).
        const glm::vec2 before = b.min - rectMin, after = rectMax - b.max;
        // A text 200 px wide in the 600 px rectangle has 400 px of slack: all of it should lie
        // after the text for Left, 200 on each side for Center, and all before it for Right.
        const glm::vec2 slack = before + after;
        for (int axis = 0; axis < 2; ++axis)
            EXPECT_NEAR(before[axis], slack[axis] * c.anchor[axis], axis == 0 ? 6.0f : 16.0f)
                << c.alignment << " axis " << axis;
    }
}

TEST(Text, WrapsAtSpacesToFitTheWidthUnlessToldNotTo) {
    const std::string text = R"("text": "one two three four five six", "fontSize": 50)";
    UiWorld wrapped({1080, 1920});
    wrapped.LoadOk(TextScene(text, {260, 600}));
    const Bounds a = GlyphBounds(wrapped.Build(), &wrapped.ui.GetFont()->Atlas());
    // The six words have 3 + 3 + 5 + 4 + 4 + 3 = 22 letters; spaces draw no quad, so the count is
    // the same wrapped or not.
    EXPECT_EQ(a.count, 22u);
    EXPECT_GE(a.rows.size(), 3u);
    EXPECT_LE(a.max.x - a.min.x, 261.0f);

    UiWorld single({1080, 1920});
    single.LoadOk(TextScene(text + R"(, "wrap": false)", {260, 600}));
    const Bounds b = GlyphBounds(single.Build(), &single.ui.GetFont()->Atlas());
    EXPECT_EQ(b.count, 22u);
    // Without wrapping the line runs past the 260-unit rectangle, and its letters are still all
    // drawn.
    EXPECT_GT(b.max.x - b.min.x, 400.0f);

    UiWorld lines({1080, 1920});
    // In the raw string \n stays two characters, which the JSON parser turns into a line break.
    // Explicit breaks must still work with wrapping off.
    lines.LoadOk(TextScene(R"("text": "a\nb\nc", "fontSize": 50, "wrap": false)", {260, 600}));
    EXPECT_EQ(GlyphBounds(lines.Build(), &lines.ui.GetFont()->Atlas()).rows.size(), 3u);
}

TEST(Text, ScalesWithTheCanvasAndTheElementWithoutNewGlyphSizes) {
    UiWorld reference({1080, 1920});
    reference.LoadOk(TextScene(R"("text": "Shop", "fontSize": 80)"));
    const Bounds r = GlyphBounds(reference.Build(), &reference.ui.GetFont()->Atlas());

    UiWorld half({540, 960});
    half.LoadOk(TextScene(R"("text": "Shop", "fontSize": 80)"));
    const Bounds h = GlyphBounds(half.Build(), &half.ui.GetFont()->Atlas());
    // A 540 x 960 screen gives a canvas scale of 0.5, so the same label should come out half as
    // wide.
    EXPECT_NEAR(h.max.x - h.min.x, (r.max.x - r.min.x) * 0.5f, 3.0f);

    UiWorld punched({1080, 1920});
    punched.LoadOk(TextScene(R"("text": "Shop", "fontSize": 80)", {600, 200}, 1.1f));
    const Bounds p = GlyphBounds(punched.Build(), &punched.ui.GetFont()->Atlas());
    EXPECT_NEAR(p.max.x - p.min.x, (r.max.x - r.min.x) * 1.1f, 1.0f);
    // A changed text is laid out again.
    punched.Get<Text>("Canvas/Label").SetText("Shop 2");
    // Five visible characters instead of four show that this build did not reuse the old layout.
    EXPECT_EQ(GlyphBounds(punched.Build(), &punched.ui.GetFont()->Atlas()).count, 5u);
}

TEST(Text, DecodesUtf8AndReplacesBrokenBytes) {
    struct Case {
        std::string bytes;
        std::vector<uint32_t> codepoints;
    };
    // C3 A9 carries the bits 0x03 and 0x29, and 0x03 * 64 + 0x29 = 0xE9. A sequence cut short
    // gives one 0xFFFD, and a stray continuation byte is replaced alone so the x after it
    // survives.
    const Case cases[] = {{"A\xC3\xA9", {'A', 0xE9}},
                          {"\xE2\x82\xAC!", {0x20AC, '!'}},
                          {"\xF0\x9F\x98\x80", {0x1F600}},
                          {"\xC3", {0xFFFD}},
                          {"\x80x", {0xFFFD, 'x'}}};
    for (const Case& c : cases) {
        std::vector<uint32_t> got;
        // The loop has no step of its own: DecodeUtf8 moves pos forward, and must do so even on
        // broken bytes or this never ends.
        for (size_t pos = 0; pos < c.bytes.size();) got.push_back(DecodeUtf8(c.bytes, pos));
        EXPECT_EQ(got, c.codepoints);
    }
}

}  // namespace

// A text whose glyphs at its size on screen do not fit the atlas together is drawn as nothing,
// never with glyphs drawn over by its own later letters, and the scene stops with the text named.
// The same letters at a size that fits draw one quad each, and a few huge letters fit as well.
TEST(Text, GlyphsThatDoNotFitTheAtlasTogetherStopTheSceneInsteadOfDrawingWrongLetters) {
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const struct {
        // Two cases point into letters, which must outlive the table and stay unchanged.
        const char* text;
        int fontSize;
        bool fits;
    } cases[] = {
        {letters.c_str(), 100, false},
        {letters.c_str(), 15, true},
        {"AB", 100, true},
        {"A", 128, true},
    };
    // Files keep font sizes small; a big screen scales them up: 4 x the reference canvas here.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fontSize) + " at 4 x: " + c.text);
        // The canvas scale is 4, so size 100 becomes 400 px and 62 such letters need far more than
        // a 1024 x 1024 atlas, while size 15 becomes 60 px and fits.
        UiWorld w({4320, 7680});
        w.LoadOk(TextScene(std::string(R"("text": ")") + c.text + R"(", "fontSize": )" +
                               std::to_string(c.fontSize) + R"(, "color": [0, 0, 0, 1])",
                           {4000, 4000}));
        UiTest::LogCapture log;
        const auto& list = w.Build();
        const size_t glyphs = GlyphBounds(list, &w.ui.GetFont()->Atlas()).count;
        // The scene has already loaded by now; the failure is raised while the text is being
        // built.
        EXPECT_EQ(w.world.SceneLoadFailed(), !c.fits);
        if (c.fits) {
            // The fitting texts contain no spaces, so the quad count must equal the string length.
            EXPECT_EQ(glyphs, std::string(c.text).size());
            EXPECT_TRUE(log.lines.empty());
        } else {
            EXPECT_EQ(glyphs, 0u);
            EXPECT_TRUE(
                log.Contains("Text on \"Canvas/Label\": its glyphs at 400 px (fontSize 100) do not "
                             "fit the 1024 x 1024 font atlas"));
        }
    }
}
