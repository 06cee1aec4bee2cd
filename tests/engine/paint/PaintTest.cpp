// The painting kit: strokes without gaps, masks, the reach of the tool, the slot lookup.

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/paint/DecalPainter.h"
#include "engine/paint/PaintableTexture.h"
#include "engine/render/Renderer.h"
#include "support/TestScene.h"

using namespace Engine;

namespace {

const Color WHITE{1, 1, 1, 1};
const Color RED{1, 0, 0, 1};

class PaintTest : public testing::Test {
protected:
    void SetUp() override {
        GameObject& shirt = world.CreateObject("Shirt");
        surface = &shirt.AddComponent<PaintableTexture>();
        surface->size = {2.0f, 2.0f};  // 2 x 2 m, centred on the object
        texture = std::make_shared<Texture2D>(64, 64, WHITE);
        surface->SetTarget(texture);
        GameObject& tool = world.CreateObject("Tool");
        decal = &tool.AddComponent<DecalPainter>();
        decal->color = RED;
        decal->radius = 0.1f;  // about 3 pixels
        MoveTool({-5, 0, 0});  // off the surface
    }
    void MoveTool(const glm::vec3& p) { decal->GetTransform().SetPosition(p); }
    bool IsRed(int x, int y) const { return texture->GetPixel(x, y).g < 0.2f; }
    int RedCount() const {
        int n = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) n += IsRed(x, y);
        return n;
    }
    World world{1};
    PaintableTexture* surface = nullptr;
    DecalPainter* decal = nullptr;
    std::shared_ptr<Texture2D> texture;
};

TEST_F(PaintTest, AFastSweepLeavesNoGaps) {
    world.Step(0.016f);
    MoveTool({-0.9f, 0.05f, 0});
    world.Step(0.016f);
    uint32_t version = texture->Version();
    MoveTool({0.9f, 0.05f, 0});  // across the whole shirt in one frame
    world.Step(0.016f);
    EXPECT_NE(texture->Version(), version);  // the renderer is told to upload
    // Along the middle row every pixel between the two ends is painted.
    for (int x = 4; x <= 59; ++x) EXPECT_TRUE(IsRed(x, 32)) << "gap at column " << x;
    EXPECT_FALSE(IsRed(32, 10));  // far from the stroke stays white
}

TEST_F(PaintTest, PaintLandsOnlyWhereTheMaskAllows) {
    // Left half allowed, right half not.
    auto mask = std::make_shared<Texture2D>(16, 16, Color{0, 0, 0, 0});
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) mask->SetPixel(x, y, WHITE);
    surface->SetLocalMask(mask);
    MoveTool({-0.9f, 0, 0});
    world.Step(0.016f);
    MoveTool({0.9f, 0, 0});
    world.Step(0.016f);
    EXPECT_TRUE(IsRed(10, 32));
    for (int x = 33; x < 64; ++x) EXPECT_FALSE(IsRed(x, 32)) << x;
}

TEST_F(PaintTest, TheToolPaintsOnlyWithinReachOfTheSurface) {
    struct Case {
        glm::vec3 at;
        bool paints;
    };
    const Case cases[] = {
        {{0, 0.2f, 0}, true}, {{0, -0.2f, 0}, true}, {{0, 0.3f, 0}, false}, {{1.2f, 0, 0}, false}};
    for (const Case& c : cases) {
        texture->Resize(64, 64, WHITE);
        MoveTool({-5, 0, 0});
        world.Step(0.016f);
        MoveTool(c.at);
        world.Step(0.016f);
        EXPECT_EQ(RedCount() > 0, c.paints) << c.at.x << "," << c.at.y;
    }
}

TEST_F(PaintTest, SurfaceFollowsItsObject) {
    surface->GetTransform().SetPosition({10, 0, 0});
    surface->GetTransform().SetEulerAngles({0, 90, 0});
    // Turned a quarter, the surface's +Z (the top rows) faces world +X: a tool at x = 10.5 paints a
    // quarter of the way down from the top.
    MoveTool({10.5f, 0, 0});
    world.Step(0.016f);
    EXPECT_TRUE(IsRed(32, 16));
    EXPECT_FALSE(IsRed(32, 48));
}

TEST_F(PaintTest, DisabledToolDoesNotPaintAndDoesNotStrokeFromAStalePoint) {
    MoveTool({-0.9f, 0, 0});
    world.Step(0.016f);
    int before = RedCount();
    decal->SetEnabled(false);
    MoveTool({0.9f, 0, 0});
    world.Step(0.016f);
    EXPECT_EQ(RedCount(), before);
    decal->SetEnabled(true);
    world.Step(0.016f);
    EXPECT_FALSE(IsRed(32, 32));  // no stroke joined the two far-apart points
}

TEST_F(PaintTest, ABarToolPaintsABandThatGrowsAlongItsSweep) {
    // A bar 1 m long along Z, 0.1 m in radius, swept along X over the 2 x 2 m surface: each
    // frame adds a band; afterwards the rows the bar spans are painted from end to end and the
    // rows beyond its ends are not. The surface's 64 pixels span 2 m: 32 per metre.
    decal->length = 1.0f;
    decal->radius = 0.1f;
    MoveTool({-0.9f, 0.05f, 0});
    world.Step(0.016f);
    const int first = RedCount();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 64 * 64 / 8) << "the first frame paints a thin band, not the surface";
    int previous = first;
    for (int i = 1; i <= 6; ++i) {
        MoveTool({-0.9f + 0.3f * static_cast<float>(i), 0.05f, 0});
        world.Step(0.016f);
        EXPECT_GT(RedCount(), previous) << "step " << i;
        previous = RedCount();
    }
    for (int x = 3; x <= 60; ++x) {
        EXPECT_TRUE(IsRed(x, 32)) << "gap at column " << x;
        EXPECT_TRUE(IsRed(x, 32 - 14)) << "the bar's far half, column " << x;
        EXPECT_TRUE(IsRed(x, 32 + 14)) << "the bar's near half, column " << x;
        EXPECT_FALSE(IsRed(x, 32 - 22)) << "beyond the bar's end, column " << x;
        EXPECT_FALSE(IsRed(x, 32 + 22)) << "beyond the bar's end, column " << x;
    }
}

TEST_F(PaintTest, ABarToolTurnsWithItsObject) {
    // Turned a quarter about Y, the bar lies along X: a stamp at the centre paints a row.
    decal->length = 1.0f;
    decal->GetTransform().SetEulerAngles({0, 90, 0});
    MoveTool({0, 0, 0});
    world.Step(0.016f);
    EXPECT_TRUE(IsRed(32 - 14, 32));
    EXPECT_TRUE(IsRed(32 + 14, 32));
    EXPECT_FALSE(IsRed(32, 32 - 14));
    EXPECT_FALSE(IsRed(32, 32 + 14));
}

TEST_F(PaintTest, AToolWithoutRadiusPaintsNothing) {
    // Refused at load; set at run time it must neither paint nor divide by zero.
    for (float radius : {0.0f, -0.1f}) {
        texture->Resize(64, 64, WHITE);
        decal->radius = radius;
        MoveTool({-0.5f, 0, 0});
        world.Step(0.016f);
        MoveTool({0.5f, 0, 0});
        world.Step(0.016f);
        surface->Stamp({0.5f, 0.5f}, radius, RED);
        surface->Stroke({0.2f, 0.5f}, {0.8f, 0.5f}, radius, RED);
        EXPECT_EQ(RedCount(), 0) << radius;
    }
}

TEST(PaintLoad, ARadiusOfZeroOrLessOrANegativeLengthIsALoadErrorNamingItsPointer) {
    struct Case {
        const char* fields;
        const char* pointer;  // empty: loads
    };
    const Case cases[] = {
        {R"("radius": 0)", "/objects/0/components/0/radius"},
        {R"("radius": -0.2)", "/objects/0/components/0/radius"},
        {R"("radius": 0.1, "length": -1)", "/objects/0/components/0/length"},
        {R"("radius": 0.01, "length": 0)", ""},
        {R"("radius": 0.05, "length": 1.3)", ""},
    };
    for (const Case& c : cases) {
        TestSupport::TestWorld w;
        const auto errors = w.Load(
            std::string(
                R"({"objects": [{"name": "Tool", "components": [{"type": "DecalPainter", )") +
            c.fields + "}]}]}");
        if (!*c.pointer) {
            EXPECT_TRUE(errors.empty())
                << c.fields << ": " << (errors.empty() ? "" : errors[0].ToString());
            continue;
        }
        ASSERT_EQ(errors.size(), 1u) << c.fields;
        const std::string text = errors[0].ToString();
        EXPECT_NE(text.find("scene.json"), std::string::npos) << text;
        EXPECT_NE(text.find(c.pointer), std::string::npos) << text;
        // Zero is refused by the set-up check, a negative value by the declared range.
        EXPECT_TRUE(text.find("must be") != std::string::npos ||
                    text.find("expected a value from") != std::string::npos)
            << text;
    }
}

std::shared_ptr<Texture2D> g_slotTexture;
std::string g_askedSlot;
std::shared_ptr<Texture2D> LookUp(GameObject&, const std::string& slot) {
    g_askedSlot = slot;
    return g_slotTexture;
}

TEST_F(PaintTest, WithoutATargetTheRenderersSlotTextureIsPainted) {
    surface->SetTarget(nullptr);
    g_slotTexture = std::make_shared<Texture2D>(32, 32, WHITE);
    PaintableTexture::SetSlotLookup(&LookUp);
    MoveTool({0, 0, 0});
    world.Step(0.016f);
    PaintableTexture::SetSlotLookup(nullptr);
    EXPECT_EQ(g_askedSlot, "_MainTex");
    EXPECT_LT(g_slotTexture->GetPixel(16, 16).g, 0.2f);
}

}  // namespace

namespace {

TEST(PaintOnRenderer, PaintsTheTextureOfTheRenderersOwnMaterial) {
    World world{1};
    GameObject& shirt = world.CreateObject("Shirt");
    auto& renderer = shirt.AddComponent<MeshRenderer>();
    auto shared = std::make_shared<Material>();
    renderer.SetSharedMaterial(shared);
    auto texture = std::make_shared<Texture2D>(32, 32, WHITE);
    renderer.GetMaterial().SetTexture("_MainTex",
                                      texture);  // as a game would after making the shirt
    shirt.AddComponent<PaintableTexture>();
    GameObject& tool = world.CreateObject("Tool");
    tool.AddComponent<DecalPainter>().color = RED;
    world.Step(0.016f);
    EXPECT_LT(texture->GetPixel(16, 16).g, 0.2f);
    EXPECT_EQ(shared->GetTexture("_MainTex"), nullptr);  // the shared material is untouched
}

}  // namespace
