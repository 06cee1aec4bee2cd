// The draw list: order of canvases and elements, sliced sprites, procedural sprites, world-space
// sprites and text, and sprite descriptions in scene data.

#include <gtest/gtest.h>

#include <cstdio>

#include "UiTestSupport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/WorldDisplay.h"

using namespace Engine;
using UiTest::UiWorld;

namespace {

// Loads small scenes from JSON and checks the quads the UI produces for drawing: their order,
// corners, colours and textures. Build returns a screen list for canvases and a world list for
// sprites and text placed in the scene, and the tests read quads by index, so they depend on the
// drawing order. Procedural sprites are also made directly from descriptions and checked pixel by
// pixel, and wrong or too many descriptions must make the load fail with an exact location. The
// last tests take the list through the slot a renderer uses and follow the camera that billboards
// face. The sprite texture budget outlasts a single world, so the test that lowers it puts it
// back.
TEST(DrawList, CanvasesBySortOrderThenHierarchyParentsBeforeChildren) {
    UiWorld w({540, 960});
    w.LoadOk(R"({"objects": [
        {"name": "Top", "components": [{"type": "Canvas", "sortOrder": 1}], "children": [
            {"name": "Red", "components": [{"type": "RectTransform"}, {"type": "Image", "color": [1, 0, 0, 1]}]}]},
        {"name": "Bottom", "components": [{"type": "Canvas"}], "children": [
            {"name": "Parent", "components": [{"type": "RectTransform"}, {"type": "Image", "color": [0, 0, 1, 1]}], "children": [
                {"name": "Kid", "components": [{"type": "RectTransform"}, {"type": "Image", "color": [0, 1, 1, 1]}]}]},
            {"name": "Off", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image", "color": [1, 1, 0, 1]}]},
            {"name": "Sibling", "components": [{"type": "RectTransform", "sizeDelta": [400, 100]},
                {"type": "Image", "color": [0, 1, 0, 1]}, {"type": "Text", "text": "x", "color": [0.5, 0.5, 0.5, 1]}]},
            {"name": "Clear", "components": [{"type": "RectTransform"}, {"type": "Image", "color": [1, 1, 1, 0]}]}]}
    ]})");
    const auto& list = w.Build();
    // "Bottom" has no sort order and comes before "Top" with 1, although "Top" stands first in the
    // scene. Then follow the blue parent, its cyan child, the green sibling and that sibling's
    // grey text. The inactive and the fully transparent image give no quad.
    const std::vector<Color> want = {
        {0, 0, 1, 1}, {0, 1, 1, 1}, {0, 1, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 0, 0, 1}};
    ASSERT_EQ(list.screen.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(list.screen[i].color, want[i]) << "quad " << i;
    // Quad 3 is the single glyph "x", so it takes its picture from the font atlas.
    EXPECT_EQ(list.screen[3].texture, &w.ui.GetFont()->Atlas());

    // A disabled image leaves its children drawn; sortOrder changes take effect at once.
    w.Get<Image>("Bottom/Parent").SetEnabled(false);
    // An order of -1 moves the red quad from last to first. With the blue image disabled, four of
    // the five quads remain.
    w.Get<Canvas>("Top").sortOrder = -1;
    const auto& again = w.Build();
    ASSERT_EQ(again.screen.size(), 4u);
    EXPECT_EQ(again.screen[0].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(again.screen[1].color, (Color{0, 1, 1, 1}));
}

TEST(DrawList, SlicedSpritesKeepTheirCornersAtAnySize) {
    UiWorld w({540, 960});
    w.LoadOk(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "components": [{"type": "RectTransform", "sizeDelta": [600, 300]},
            {"type": "Image", "sprite": {"shape": "roundedRect", "radius": 24}}]},
        {"name": "Tiny", "components": [{"type": "RectTransform", "anchoredPosition": [0, 600], "sizeDelta": [30, 30]},
            {"type": "Image", "sprite": {"shape": "roundedRect", "radius": 24}}]}]}]})");
    const auto& list = w.Build();
    // The panel is cut into three by three slices; the tiny one keeps only its four corners. This
    // has to hold before the fixed indices below are read.
    ASSERT_EQ(list.screen.size(), 9u + 4u);
    // Panel: (120, 405)-(420, 555) on screen; corners 24 units = 12 pixels at scale 0.5.
    const UiQuad& corner = list.screen[0];
    // At scale 0.5 the panel is 300 x 150 pixels, centred on 540 x 960: (540 - 300) / 2 = 120 and
    // (960 - 150) / 2 = 405.
    EXPECT_EQ(corner.min, glm::vec2(120, 405));
    EXPECT_EQ(corner.max, glm::vec2(132, 417));
    const Sprite& sprite = *w.Get<Image>("Canvas/Panel").sprite;
    EXPECT_EQ(corner.texture, sprite.texture.get());
    // The corner slice ends, in texture coordinates, where the sprite's border ends, so the
    // rounded part is not stretched over the edges.
    EXPECT_NEAR(corner.uv.z, sprite.border.x / sprite.texture->Width(), 1e-6f);
    // Slices are listed row by row, so index 4 is the middle one. It runs from 120 + 12 to 420 -
    // 12 across and from 405 + 12 to 555 - 12 down.
    const UiQuad& centre = list.screen[4];
    EXPECT_EQ(centre.min, glm::vec2(132, 417));
    EXPECT_EQ(centre.max, glm::vec2(408, 543));
    EXPECT_EQ(list.screen[8].max, glm::vec2(420, 555));
    // Tiny (15 x 15 pixels) cannot hold two 12-pixel corners: four corners shrink to meet in
    // the middle and the empty middle slices are left out.
    float covered = 0;
    for (size_t i = 9; i < 13; ++i) {
        const UiQuad& q = list.screen[i];
        // Checked before the area is summed, because a negative width times a negative height
        // would pass as a positive area.
        EXPECT_GE(q.max.x - q.min.x, 0.0f);
        covered += (q.max.x - q.min.x) * (q.max.y - q.min.y);
    }
    // Four corners of 7.5 x 7.5 pixels add up to the whole 15 x 15.
    EXPECT_NEAR(covered, 15.0f * 15.0f, 1e-3f);
}

TEST(Sprites, ProceduralShapesAreDrawnAndShared) {
    // A point to look at and whether the shape covers it. The vertical fraction grows downwards,
    // so 0.15 is near the top.
    struct Probe {
        glm::vec2 at;  // fraction of the texture
        bool filled;
    };
    struct Case {
        const char* description;
        std::vector<Probe> probes;
    };
    // The points are placed so that a turned shape fails: the plain arrow is filled near the top,
    // the one to the right at 0.85 across and the one downwards at 0.85 down. The ring must be
    // empty in its middle, where the circle is filled.
    const Case cases[] = {
        {R"({"shape": "roundedRect", "radius": 24})",
         {{{0.5f, 0.5f}, true}, {{0.0f, 0.0f}, false}, {{0.5f, 0.01f}, true}}},
        {R"({"shape": "circle"})",
         {{{0.5f, 0.5f}, true}, {{0.03f, 0.03f}, false}, {{0.5f, 0.02f}, true}}},
        {R"({"shape": "ring", "thickness": 0.2})",
         {{{0.5f, 0.5f}, false}, {{0.5f, 0.05f}, true}, {{0.02f, 0.02f}, false}}},
        {R"({"shape": "arrow"})",
         {{{0.5f, 0.15f}, true},
          {{0.5f, 0.8f}, true},
          {{0.1f, 0.8f}, false},
          {{0.1f, 0.1f}, false}}},
        {R"({"shape": "arrow", "direction": "right"})",
         {{{0.85f, 0.5f}, true}, {{0.2f, 0.5f}, true}, {{0.2f, 0.1f}, false}}},
        {R"({"shape": "arrow", "direction": "down"})",
         {{{0.5f, 0.85f}, true}, {{0.1f, 0.2f}, false}}},
        // Fingertip near the top-left corner, palm in the middle, nothing in the far corners.
        {R"({"shape": "hand"})",
         {{{0.11f, 0.12f}, true},
          {{0.43f, 0.56f}, true},
          {{0.95f, 0.05f}, false},
          {{0.05f, 0.95f}, false}}},
        // Pressed, the finger is bent: its tip no longer reaches up there.
        {R"({"shape": "hand", "pose": "press"})",
         {{{0.11f, 0.12f}, false}, {{0.43f, 0.56f}, true}, {{0.95f, 0.05f}, false}}},
    };
    for (const Case& c : cases) {
        std::string why;
        auto sprite = Sprite::FromDescription(nlohmann::json::parse(c.description), why);
        ASSERT_NE(sprite, nullptr) << c.description << ": " << why;
        // Compares pointers: asking again for an equal description must hand back the same sprite
        // and not draw a second texture.
        EXPECT_EQ(sprite, Sprite::FromDescription(nlohmann::json::parse(c.description), why))
            << "shared";
        const Texture2D& t = *sprite->texture;
        for (const Probe& p : c.probes) {
            // Scaling by the size minus one keeps a fraction of 1 on the last pixel, inside the
            // texture.
            const Color px = t.GetPixel(static_cast<int>(p.at.x * (t.Width() - 1)),
                                        static_cast<int>(p.at.y * (t.Height() - 1)));
            // Edges may be partly transparent, so alpha above one half counts as filled.
            EXPECT_EQ(px.a > 0.5f, p.filled) << c.description << " at " << p.at.x << "," << p.at.y;
        }
    }
    std::string why;
    EXPECT_EQ(Sprite::RoundedRect(24),
              Sprite::FromDescription(nlohmann::json::parse(R"({"shape": "roundedRect"})"), why))
        << "the default radius is 24";
}

// The cursor hand reads on any background: a white hand with a dark outline all round, so the
// first covered pixel of every row, seen from either side, is dark.
TEST(Sprites, TheCursorHandIsWhiteInsideADarkOutline) {
    for (const char* pose : {"point", "press"}) {
        std::string why;
        auto sprite = Sprite::FromDescription({{"shape", "hand"}, {"pose", pose}}, why);
        ASSERT_NE(sprite, nullptr) << why;
        const Texture2D& t = *sprite->texture;
        // The same spot is covered in both poses, so one probe for white serves both.
        const Color palm =
            t.GetPixel(static_cast<int>(0.43f * t.Width()), static_cast<int>(0.56f * t.Height()));
        EXPECT_GT(palm.r, 0.9f) << pose;
        int rows = 0;
        // Every eighth row is enough to follow the outline and keeps the pixel reads few.
        for (int y = 0; y < t.Height(); y += 8) {
            // -1 stands for no covered pixel yet; a row that still has it after the scan lies
            // outside the hand and is skipped.
            int first = -1, last = -1;
            for (int x = 0; x < t.Width(); ++x)
                if (t.GetPixel(x, y).a > 0.9f) {
                    // Only pixels with alpha above 0.9 get here, so faint edge pixels are not
                    // mistaken for the outline. The first one stays, while last moves on with
                    // every hit.
                    if (first < 0) first = x;
                    last = x;
                }
            if (first < 0) continue;
            ++rows;
            EXPECT_LT(t.GetPixel(first, y).r, 0.3f) << pose << " row " << y;
            EXPECT_LT(t.GetPixel(last, y).r, 0.3f) << pose << " row " << y;
        }
        // Without a minimum the loop would also pass on a texture whose rows were almost all
        // skipped.
        EXPECT_GT(rows, 8) << pose;
    }
}

TEST(Sprites, WrongDescriptionsInSceneDataAreClearErrors) {
    // The sprite text is pasted into the scene as it stands, so a row may hold something other
    // than an object, as the last one does. The message is only a part of the expected error.
    struct Case {
        const char* sprite;
        const char* message;
    };
    const Case cases[] = {
        {R"({"shape": "hexagon"})", "unknown sprite shape \"hexagon\""},
        {R"({"shape": "ring", "thickness": 5})", "\"thickness\" of a ring sprite is a number from"},
        {R"({"shape": "circle", "radius": 3})", "unknown key \"radius\" for a circle sprite"},
        {R"({"shape": "arrow", "direction": "up-left"})", "\"direction\" of an arrow sprite"},
        {R"({"shape": "hand", "pose": "fist"})",
         "\"pose\" of a hand sprite is \"point\" or \"press\""},
        {R"("roundedRect")", "expected {\"shape\""},
    };
    for (const Case& c : cases) {
        // A fresh world for each row, so that the object count at the end speaks for this load
        // alone.
        UiWorld w;
        auto errors = w.Load(
            std::string(
                R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "I", "components": [{"type": "RectTransform"}, {"type": "Image", "sprite": )") +
            c.sprite + "}]}]}]}");
        // Stops the test here unless there is exactly one error, since errors[0] is read next.
        ASSERT_EQ(errors.size(), 1u) << c.sprite;
        EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].ToString();
        // The path leads to the faulty value: first object, first child, and component 1 because
        // the RectTransform is component 0.
        EXPECT_EQ(errors[0].pointer, "/objects/0/children/0/components/1/sprite");
        EXPECT_EQ(w.world.ObjectCount(), 0u) << "nothing of a broken scene is kept";
    }
}

// Every different sprite description is a texture of its own: a scene asking for more of them
// than the texture budget holds is refused at the sprite that would go over, before its pixels
// are made, and sprites no scene holds any more make room for the next scene.
TEST(Sprites, DifferentDescriptionsBeyondTheTextureBudgetAreRefused) {
    // Builds a canvas with count images whose radii grow by 0.5 from base. No two descriptions in
    // a scene are equal, so none of them can share a texture.
    auto scene = [](int count, double base) {
        std::string images;
        for (int i = 0; i < count; ++i) {
            // One entry comes to about 130 characters with these numbers. A longer one would be
            // cut off by snprintf and leave broken JSON.
            char image[200];
            std::snprintf(
                image, sizeof image,
                R"(%s{"name": "I%d", "components": [{"type": "RectTransform"}, {"type": "Image", "sprite": {"shape": "roundedRect", "radius": %.2f}}]})",
                i ? ", " : "", i, base + i * 0.5);
            images += image;
        }
        return R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)" +
               images + "]}]}";
    };
    // Radius 60: 244 px a side, 238,144 bytes; four fit in a megabyte, the fifth does not.
    Sprite::DropUnused();
    // The budget is set relative to the bytes still in use, so sprites held from elsewhere do not
    // change the outcome. Four sprites of 238,144 bytes take 952,576 of the added 1,048,576, which
    // leaves too little for a fifth. The call returns the old budget for the end of the test.
    const size_t before = Sprite::SetTextureBudget(Sprite::TextureBytes() + (size_t{1} << 20));
    {
        UiWorld w;
        auto errors = w.Load(scene(5, 60.0));
        ASSERT_EQ(errors.size(), 1u);
        // Child 4 is the fifth image, the first one that would go over.
        EXPECT_EQ(errors[0].pointer, "/objects/0/children/4/components/1/sprite");
        EXPECT_NE(errors[0].message.find("the procedural sprites would need more than 1.0 MB"),
                  std::string::npos)
            << errors[0].ToString();
        EXPECT_EQ(w.world.ObjectCount(), 0u);
    }
    {
        UiWorld w;
        // Radii 61 to 62.5 overlap with the refused scene. Had its first four sprites, 60 to 61.5,
        // been kept, 62 and 62.5 would come on top of them as the fifth and sixth and break the
        // budget.
        EXPECT_TRUE(w.Load(scene(4, 61.0)).empty()) << "the refused scene's sprites were kept";
    }
    // Reached even when an EXPECT above fails, so later tests get the old budget back; a failed
    // ASSERT would leave the test before this line.
    Sprite::SetTextureBudget(before);
}

TEST(WorldDisplay, SpritesLieInTheObjectPlaneOrFaceTheCamera) {
    UiWorld w;
    w.LoadOk(R"({"objects": [
        {"name": "Tag", "position": [1, 2, 3], "components": [{"type": "SpriteRenderer", "size": [2, 1], "color": [1, 0, 0, 1]}]},
        {"name": "Turned", "position": [0, 0, 5], "euler": [0, 90, 0], "components": [{"type": "SpriteRenderer", "faceCamera": true}]},
        {"name": "Price", "position": [0, 1, 0], "components": [{"type": "WorldText", "text": "$12", "fontSize": 0.5}]}]})");
    // Pitched and turned, so that a billboard facing along a world axis by chance would not pass.
    const glm::quat camera = Rotation::FromEuler({30, 45, 0});
    w.ui.SetViewCamera({0, 10, -10}, camera);
    const auto& list = w.Build();
    // Two sprites and the three glyphs of "$12"; the sprites are read by index below.
    ASSERT_GE(list.world.size(), 2u + 3u);
    const WorldQuad& tag = list.world[0];
    // The corners run from top left to top right, bottom right and bottom left. A size of 2 x 1
    // around (1, 2, 3) gives x from 0 to 2 and y from 1.5 to 2.5.
    const glm::vec3 want[4] = {{0, 2.5f, 3}, {2, 2.5f, 3}, {2, 1.5f, 3}, {0, 1.5f, 3}};
    for (int i = 0; i < 4; ++i)
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(tag.corners[i][a], want[i][a], 1e-5f) << "corner " << i;
    EXPECT_EQ(tag.color, (Color{1, 0, 0, 1}));

    // The billboard ignores the object's own turn: its edges are square to the view direction.
    const WorldQuad& board = list.world[1];
    // Edges 3 to 0 and 0 to 1 span the quad. If both are at right angles to the view direction,
    // the whole quad faces the camera.
    const glm::vec3 forward = camera * glm::vec3(0, 0, 1);
    EXPECT_NEAR(glm::dot(board.corners[1] - board.corners[0], forward), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(board.corners[0] - board.corners[3], forward), 0.0f, 1e-5f);
    // The scene gives this sprite no size, so its width of 1 is the default.
    EXPECT_NEAR(glm::length(board.corners[1] - board.corners[0]), 1.0f, 1e-5f);

    // The price tag: three glyph quads from the atlas, centred on the object.
    glm::vec3 sum(0.0f);
    size_t glyphs = 0;
    for (size_t i = 2; i < list.world.size(); ++i) {
        EXPECT_EQ(list.world[i].texture, &w.ui.GetFont()->Atlas());
        for (const glm::vec3& c : list.world[i].corners) sum += c;
        ++glyphs;
    }
    EXPECT_EQ(glyphs, 3u);
    // The mean of all corners, four for each of three glyphs. The tolerance of 0.2 is wide because
    // glyph boxes differ in size and need not balance exactly around the object.
    const glm::vec3 centre = sum / (4.0f * glyphs);
    EXPECT_NEAR(glm::distance(centre, glm::vec3(0, 1, 0)), 0.0f, 0.2f);

    // Disabled components leave the list.
    w.Find("Tag")->GetComponent<SpriteRenderer>()->SetEnabled(false);
    // One object loses its component and the other is switched off as a whole; both ways must
    // remove the quads and leave only the billboard.
    w.Find("Price")->SetActive(false);
    EXPECT_EQ(w.Build().world.size(), 1u);
}

}  // namespace

namespace {

TEST(DrawList, TheRendererGetsThisFramesListThroughTheDrawSlot) {
    UiWorld w({540, 960});
    w.LoadOk(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Full", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "Image"}]}]}]})");
    UiDrawSource* source = w.world.GetService<UiDrawSlot>().Get();
    // The slot must hold this world's UI before anything is drawn through it.
    ASSERT_EQ(source, &w.ui);
    w.Step();  // the render phase built the list at the input's screen size
    const UiDrawList& list = source->DrawList({540, 960});
    ASSERT_EQ(list.screen.size(), 1u);
    // The image is anchored to all four edges with no extra size, so its far corner equals the
    // screen size the list was built for.
    EXPECT_EQ(list.screen[0].max, glm::vec2(540, 960));
    // A drawable of another size (a window resized this frame) gets a list of its own size.
    const UiDrawList& resized = source->DrawList({1080, 1920});
    EXPECT_EQ(resized.screen[0].max, glm::vec2(1080, 1920));
}

}  // namespace

namespace {

TEST(WorldDisplay, BillboardsFaceTheObjectTaggedMainCameraUntilACameraIsSet) {
    UiWorld w;
    w.LoadOk(R"({"objects": [
        {"name": "Camera", "tag": "MainCamera", "euler": [40, 30, 0]},
        {"name": "Board", "components": [{"type": "SpriteRenderer", "faceCamera": true}]}]})");
    // Builds the list anew on each call, so a camera change made just before is seen. It returns a
    // bool instead of checking, because the last use expects a mismatch.
    auto edgesSquareTo = [&](const glm::quat& camera) {
        const WorldQuad& q = w.Build().world.at(0);
        const glm::vec3 forward = camera * glm::vec3(0, 0, 1);
        return std::abs(glm::dot(q.corners[1] - q.corners[0], forward)) < 1e-5f &&
               std::abs(glm::dot(q.corners[0] - q.corners[3], forward)) < 1e-5f;
    };
    EXPECT_TRUE(edgesSquareTo(Rotation::FromEuler({40, 30, 0})));
    // Turning the tagged object is enough; nothing has to be told to the UI.
    w.Find("Camera")->GetTransform().SetEulerAngles({10, 200, 0});
    EXPECT_TRUE(edgesSquareTo(Rotation::FromEuler({10, 200, 0})));
    const glm::quat set = Rotation::FromEuler({60, 0, 0});
    // From here on the camera given by hand wins over the tagged object, which still exists and
    // still has its old turn.
    w.ui.SetViewCamera({0, 5, 0}, set);
    EXPECT_TRUE(edgesSquareTo(set));
    // Shows that the two directions really differ for this check, so the line above could not have
    // passed with the tagged camera.
    EXPECT_FALSE(edgesSquareTo(Rotation::FromEuler({10, 200, 0})));
}

}  // namespace
