// Material properties as they show on screen: own instances, the rim highlight, the filled arc,
// shadows and the main texture.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "GpuFixture.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"

namespace RenderTest {
namespace {

using Engine::Color;

class MaterialRender : public GpuFixture {
protected:
    glm::vec2 ScreenOf(glm::vec3 world) {
        Engine::Camera* cam = Engine::Camera::Main();
        EXPECT_NE(cam, nullptr);
        glm::vec3 s = cam ? cam->WorldToScreenPoint(world) : glm::vec3(0);
        return {s.x, s.y};
    }
    Engine::MeshRenderer& RendererOf(const std::string& path) {
        auto* go = Test().Find(path);
        EXPECT_NE(go, nullptr) << path;
        return *go->GetComponent<Engine::MeshRenderer>();
    }
};

// Two unlit boxes share one material file; the table says which edit is made and which box
// should show it.
struct InstanceCase {
    const char* name;
    bool editOwnInstance;  // through GetMaterial() (own copy) or the shared material itself
    bool leftChanges;
    bool rightChanges;
};

class OwnInstance : public MaterialRender, public ::testing::WithParamInterface<InstanceCase> {};

TEST_P(OwnInstance, EditsReachOnlyTheRenderersThatShareTheEditedMaterial) {
    const InstanceCase& c = GetParam();
    Test().temp.Write("data/white.json",
                      R"({"type": "Material", "shader": "Unlit", "color": [1, 1, 1, 1]})");
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "Left", "position": [-0.8, 0, 0], "components": [{"type": "MeshRenderer",
          "mesh": {"shape": "box", "size": [1, 1, 1]}, "material": "asset:data/white.json"}]},
        {"name": "Right", "position": [0.8, 0, 0], "components": [{"type": "MeshRenderer",
          "mesh": {"shape": "box", "size": [1, 1, 1]}, "material": "asset:data/white.json"}]}]})");
    auto& left = RendererOf("Left");
    auto& right = RendererOf("Right");
    ASSERT_EQ(left.SharedMaterial(), right.SharedMaterial());
    const Color red{1, 0, 0, 1};
    if (c.editOwnInstance)
        left.GetMaterial().SetColor("_Color", red);
    else
        left.SharedMaterial()->SetColor("_Color", red);
    Frame();
    Color l = Pixel(ScreenOf({-0.8f, 0.5f, 0})), r = Pixel(ScreenOf({0.8f, 0.5f, 0}));
    EXPECT_NEAR(Distance(l, red), 0.0f, 0.05f)
        << "left " << l << (c.leftChanges ? "" : " (should be white)");
    EXPECT_EQ(Distance(r, red) < 0.05f, c.rightChanges) << "right " << r;
    EXPECT_EQ(Distance(r, Color{1, 1, 1, 1}) < 0.05f, !c.rightChanges) << "right " << r;
    EXPECT_EQ(left.SharedMaterial() == right.SharedMaterial(), !c.editOwnInstance);
}

INSTANTIATE_TEST_SUITE_P(Edits, OwnInstance,
                         ::testing::Values(InstanceCase{"OwnInstance", true, true, false},
                                           InstanceCase{"SharedMaterial", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MaterialRender, OwnInstanceIsMadeOnceAndKeptAcrossCalls) {
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "A", "components": [{"type": "MeshRenderer", "material": {"type": "Material"}}]}]})");
    auto& r = RendererOf("A");
    auto shared = r.SharedMaterial();
    Engine::Material* first = &r.GetMaterial();
    EXPECT_NE(first, shared.get());
    EXPECT_EQ(&r.GetMaterial(), first);
    EXPECT_TRUE(r.HasOwnMaterial());
}

// A lit sphere seen from above: the rim switch brightens the silhouette and leaves the middle.
TEST_F(MaterialRender, ActiveFresnelLightsTheRimOnlyWhenOn) {
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "Sun", "euler": [90, 0, 0], "components": [{"type": "Light", "shadows": false}]},
        {"name": "Ball", "components": [{"type": "MeshRenderer",
          "mesh": {"shape": "sphere", "radius": 1, "segments": 48},
          "material": {"type": "Material", "color": [0.2, 0.3, 0.8, 1], "rimColor": [1, 1, 0, 1]}}]}]})");
    auto& ball = RendererOf("Ball");
    glm::vec2 centre = ScreenOf({0, 1, 0});
    glm::vec2 rim = ScreenOf({0.97f, 0.1f, 0});
    Color offCentre, offRim, onCentre, onRim;
    for (int value : {0, 1, 0}) {
        ball.GetMaterial().SetInt("_ActiveFresnel", value);
        Frame();
        (value ? onCentre : offCentre) = Pixel(centre);
        (value ? onRim : offRim) = Pixel(rim);
    }
    EXPECT_GT(onRim.g - offRim.g, 0.3f) << "rim off " << offRim << " on " << onRim;
    EXPECT_LT(Distance(onCentre, offCentre), 0.08f) << offCentre << " vs " << onCentre;
    EXPECT_EQ(ball.GetMaterial().GetInt("_ActiveFresnel"), 0);
}

// The arc fills clockwise from twelve o'clock: sample points around the disc at known angles.
struct ArcCase {
    int arc;
    float angle;  // degrees clockwise from twelve o'clock
    bool filled;
};

class ArcFill : public MaterialRender, public ::testing::WithParamInterface<ArcCase> {};

TEST_P(ArcFill, FillsExactlyTheGivenDegrees) {
    const ArcCase& c = GetParam();
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "Disc", "components": [{"type": "MeshRenderer",
          "mesh": {"shape": "plane", "size": [2, 0, 2]},
          "material": {"type": "Material", "shader": "Arc", "color": [0, 1, 0, 1]}}]}]})");
    RendererOf("Disc").GetMaterial().SetInt("_Arc1", c.arc);
    Frame();
    float a = glm::radians(c.angle);
    // Twelve o'clock is +Z (up on screen); clockwise turns towards +X.
    glm::vec2 p = ScreenOf({0.6f * std::sin(a), 0, 0.6f * std::cos(a)});
    Color got = Pixel(p);
    EXPECT_EQ(got.g > 0.5f, c.filled)
        << "arc " << c.arc << " at " << c.angle << " degrees: " << got;
    // Outside the disc nothing is drawn whatever the arc.
    EXPECT_LT(Pixel(ScreenOf({0.95f, 0, 0.95f})).g, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Angles, ArcFill,
                         ::testing::Values(ArcCase{0, 10, false}, ArcCase{90, 45, true},
                                           ArcCase{90, 135, false}, ArcCase{180, 170, true},
                                           ArcCase{180, 190, false}, ArcCase{270, 260, true},
                                           ArcCase{270, 300, false}, ArcCase{360, 350, true},
                                           ArcCase{100, 95, true}, ArcCase{100, 105, false}));

// A box floats over a floor under a slanted light. The table sets the light's shadow settings
// and says how much of the darkening a full-strength shadow gives the floor under the box should
// show, measured against that full shadow in the same scene; `frames` lets the box stand still
// long enough for its shadow to come from the cached map of still casters.
struct ShadowCase {
    const char* name;
    bool shadows;
    float strength;
    float distance;  // metres from the camera that receive shadows
    int frames;
    float darkening;  // of a full-strength shadow's
};
void PrintTo(const ShadowCase& c, std::ostream* os) {
    *os << c.name;
}

class LightShadows : public MaterialRender, public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(LightShadows, DarkenTheFloorUnderAnObjectAsTheLightSays) {
    const ShadowCase& c = GetParam();
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "Sun", "euler": [60, 0, 0], "components": [{"type": "Light", "shadowStrength": 1}]},
        {"name": "Floor", "components": [{"type": "MeshRenderer", "mesh": {"shape": "plane", "size": [10, 0, 10]},
          "material": {"type": "Material", "color": [0.9, 0.9, 0.9, 1]}}]},
        {"name": "Box", "position": [0, 1, 0], "components": [{"type": "MeshRenderer",
          "mesh": {"shape": "box", "size": [0.6, 0.2, 0.6]}, "material": {"type": "Material"}}]}]})");
    // The light travels towards +Z and down at 60 degrees: the shadow of the box (0.9 to 1.1 m
    // up) falls from z = 0.22 to 0.93, past what the box hides from the camera.
    auto darkening = [&] {
        return Brightness(Pixel(ScreenOf({1.5f, 0, 1.5f}))) -
               Brightness(Pixel(ScreenOf({0, 0, 0.7f})));
    };
    for (int i = 0; i < c.frames; ++i) Frame();
    const float full = darkening();
    ASSERT_GT(full, 0.3f) << "a full shadow darkens the floor";
    auto* light = World().FindObjectOfType<Engine::Light>();
    ASSERT_NE(light, nullptr);
    light->shadows = c.shadows;
    light->shadowStrength = c.strength;
    light->shadowDistance = c.distance;
    Frame();
    EXPECT_NEAR(darkening(), c.darkening * full, 0.03f) << "a full shadow darkens by " << full;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LightShadows,
    ::testing::Values(ShadowCase{"Off", false, 1, 30, 1, 0},
                      ShadowCase{"NoStrength", true, 0, 30, 1, 0},
                      ShadowCase{"QuarterStrength", true, 0.25f, 30, 1, 0.25f},
                      ShadowCase{"HalfStrength", true, 0.5f, 30, 1, 0.5f},
                      ShadowCase{"HalfStrengthFromTheStillMap", true, 0.5f, 30, 40, 0.5f},
                      ShadowCase{"OffWhileStill", false, 1, 30, 40, 0},
                      ShadowCase{"FloorBeyondTheShadowDistance", true, 1, 1, 1, 0},
                      ShadowCase{"FloorWithinTheShadowDistance", true, 1, 12, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A caster that stands still for a while is drawn once into the cached map of still casters:
// its shadow stays, the map is not drawn again while nothing changes, and it is drawn again (the
// shadow following at once, in the moving casters' map) when the caster moves, the old shadow
// gone as soon as the new map, drawn a band a frame, is in place; and once more when it has
// stood still again.
TEST_F(MaterialRender, StillCastersKeepTheirShadowInTheCachedMapUntilTheyMove) {
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "Sun", "euler": [60, 0, 0], "components": [{"type": "Light", "shadowStrength": 0.8}]},
        {"name": "Floor", "components": [{"type": "MeshRenderer", "mesh": {"shape": "plane", "size": [10, 0, 10]},
          "material": {"type": "Material", "color": [0.9, 0.9, 0.9, 1]}}]},
        {"name": "Box", "position": [0, 1, 0], "components": [{"type": "MeshRenderer",
          "mesh": {"shape": "box", "size": [0.6, 0.2, 0.6]}, "material": {"type": "Material"}}]},
        {"name": "Twin", "position": [1, 1, -2], "components": [{"type": "MeshRenderer",
          "mesh": {"shape": "box", "size": [0.6, 0.2, 0.6]}, "material": {"type": "Material"}}]}]})");
    // Darkness under the shadow of a box standing 1 m up at (x, z) (see
    // ShadowsDarkenTheFloorUnderAnObject) against open floor beside it.
    auto shadowAt = [&](float x, float z) {
        float under = Brightness(Pixel(ScreenOf({x, 0, z + 0.7f})));
        float beside = Brightness(Pixel(ScreenOf({x + 1.0f, 0, z + 0.7f})));
        return beside - under;
    };
    int redraws = 0;
    for (int i = 0; i < 40; ++i) {
        Frame();
        redraws += Renderer().Stats().stillShadowRedraws;
    }
    EXPECT_EQ(Renderer().Stats().shadowCasters, 0) << "both stand still: nothing drawn per frame";
    EXPECT_GT(shadowAt(0, 0), 0.15f) << "the cached map holds the shadow";
    EXPECT_GT(shadowAt(1, -2), 0.15f) << "and its twin's (one batch of two)";
    EXPECT_LE(redraws, 2) << "drawn once when the casters became still (and the first frame)";
    Frame();
    EXPECT_EQ(Renderer().Stats().stillShadowRedraws, 0);
    // The box moves: it leaves the cached map, which is drawn again without it.
    Test().Find("Box")->GetTransform().SetPosition({-0.5f, 1, -1.6f});
    Frame();
    EXPECT_EQ(Renderer().Stats().stillShadowRedraws, 1);
    EXPECT_GT(Renderer().Stats().shadowCasters, 0) << "the moving box is drawn every frame";
    EXPECT_GT(shadowAt(-0.5f, -1.6f), 0.15f) << "the shadow went with it";
    for (int i = 1; i < Renderer().stillShadowBands; ++i) {
        Frame();
        EXPECT_EQ(Renderer().Stats().stillShadowRedraws, 0) << "the same redraw, band " << i;
    }
    EXPECT_LT(shadowAt(0, 0), 0.05f) << "and is gone from where it was";
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_GT(shadowAt(-0.5f, -1.6f), 0.15f) << "still again, in the cached map";
    EXPECT_LT(shadowAt(0, 0), 0.05f);
    EXPECT_EQ(Renderer().Stats().shadowCasters, 0);
}

// A still map drawn anew goes into a second map a band of rows a frame, the one before shown
// meanwhile. Whatever the bands, the finished map is the one drawn whole: each caster is drawn
// into every band its box reaches (the tall pole and the floor into all of them), and the
// shadows on the screen are the same.
TEST_F(MaterialRender, AStillMapDrawnInBandsShowsWhatOneDrawnWholeShows) {
    const std::string scene = std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "Sun", "euler": [50, 20, 0], "components": [{"type": "Light", "shadowStrength": 0.8}]},
        {"name": "Floor", "components": [{"type": "MeshRenderer", "mesh": {"shape": "plane", "size": [10, 0, 10]},
          "material": {"type": "Material", "color": [0.9, 0.9, 0.9, 1]}}]},
        {"name": "Pole", "position": [-0.8, 1.5, 0.4], "components": [{"type": "MeshRenderer",
          "mesh": {"shape": "box", "size": [0.2, 3, 0.2]}, "material": {"type": "Material"}}]},
        {"name": "Near", "position": [0.5, 0.6, -1.4], "components": [{"type": "MeshRenderer",
          "mesh": {"shape": "box", "size": [0.6, 0.2, 0.6]}, "material": {"type": "Material"}}]},
        {"name": "Ball", "position": [0.7, 0.8, 1.2], "components": [{"type": "MeshRenderer",
          "mesh": {"shape": "sphere", "radius": 0.3}, "material": {"type": "Material"}}]}]})";
    auto picture = [&](int bands) {
        Renderer().stillShadowBands = bands;
        Test().LoadOk(scene);
        int redraws = 0;
        for (int i = 0; i < 45; ++i) {
            Frame();
            redraws += Renderer().Stats().stillShadowRedraws;
        }
        EXPECT_EQ(Renderer().Stats().shadowCasters, 0) << bands << " bands: all in the still map";
        EXPECT_LE(redraws, 2) << bands << " bands";
        return m_pixels;
    };
    const std::vector<uint8_t> whole = picture(1);
    // Along the pole's shadow, 2.5 m long towards +Z (turned 20 degrees), against open floor.
    const float shadow = Brightness(Pixel(ScreenOf({-1.3f, 0, 1.6f}))) -
                         Brightness(Pixel(ScreenOf({-0.37f, 0, 1.6f})));
    ASSERT_GT(shadow, 0.2f) << "the pole throws a long shadow";
    for (int bands : {2, 3, 4, 7}) {
        const std::vector<uint8_t> banded = picture(bands);
        ASSERT_EQ(banded.size(), whole.size());
        int differing = 0;
        for (size_t i = 0; i < whole.size(); ++i)
            differing += std::abs(int(banded[i]) - int(whole[i])) > 2;
        EXPECT_EQ(differing, 0) << "channels differ from the whole map's with " << bands
                                << " bands";
    }
}

// The bands of a still map share its triangles, not its rows: casters crowded at one end (a
// cluster of balls far from the rest) are split over all the bands, so no frame of the redraw
// carries most of it.
TEST_F(MaterialRender, TheBandsOfAStillMapShareItsTriangles) {
    std::string scene = std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "Sun", "euler": [50, 20, 0], "components": [{"type": "Light", "shadowStrength": 0.8}]},
        {"name": "Floor", "components": [{"type": "MeshRenderer", "mesh": {"shape": "plane", "size": [10, 0, 10]},
          "material": {"type": "Material", "color": [0.9, 0.9, 0.9, 1]}}]},
        {"name": "Far", "position": [0, 0.5, -4], "components": [{"type": "MeshRenderer",
          "mesh": {"shape": "box", "size": [0.5, 1, 0.5]}, "material": {"type": "Material"}}]})";
    for (int i = 0; i < 12; ++i)
        scene += R"(, {"name": "Ball)" + std::to_string(i) + R"(", "position": [)" +
                 std::to_string(-1.0f + 0.4f * static_cast<float>(i % 6)) + ", 0.3, " +
                 std::to_string(3.8f + 0.5f * static_cast<float>(i / 6)) + R"(],
            "components": [{"type": "MeshRenderer", "mesh": {"shape": "sphere", "radius": 0.2},
            "material": {"type": "Material"}}]})";
    scene += "]}";
    Renderer().stillShadowBands = 4;
    Test().LoadOk(scene);
    // The casters come to rest and the map is drawn; the bands of its last redraw are counted.
    std::vector<int> bandTriangles;
    for (int i = 0; i < 45; ++i) {
        Frame();
        if (Renderer().Stats().stillShadowRedraws) bandTriangles.clear();
        if (Renderer().Stats().stillBandTriangles)
            bandTriangles.push_back(Renderer().Stats().stillBandTriangles);
    }
    ASSERT_EQ(bandTriangles.size(), 4u);
    int total = 0, most = 0;
    for (int t : bandTriangles) total += t, most = std::max(most, t);
    EXPECT_LT(most * 10, total * 4)
        << "one band of four drew " << most << " of " << total << " triangles";
}

// A caster coming to rest moves from the moving casters' map to the still one: while the still
// map is drawn, band by band, it is still drawn with the moving ones, so its shadow is there in
// every frame, and it is drawn every frame only until the new map is in place.
TEST_F(MaterialRender, ACasterComingToRestKeepsItsShadowWhileTheStillMapIsDrawn) {
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "Sun", "euler": [60, 0, 0], "components": [{"type": "Light", "shadowStrength": 0.8}]},
        {"name": "Floor", "components": [{"type": "MeshRenderer", "mesh": {"shape": "plane", "size": [10, 0, 10]},
          "material": {"type": "Material", "color": [0.9, 0.9, 0.9, 1]}}]},
        {"name": "Box", "position": [0, 1, 0], "components": [{"type": "MeshRenderer",
          "mesh": {"shape": "box", "size": [0.6, 0.2, 0.6]}, "material": {"type": "Material"}}]}]})");
    auto shadowAt = [&](float x, float z) {
        return Brightness(Pixel(ScreenOf({x + 1.0f, 0, z + 0.7f}))) -
               Brightness(Pixel(ScreenOf({x, 0, z + 0.7f})));
    };
    int firstStill = 0, lastMoving = 0;
    for (int i = 1; i <= 45; ++i) {
        Frame();
        EXPECT_GT(shadowAt(0, 0), 0.15f) << "frame " << i;
        if (Renderer().Stats().shadowCasters > 0) lastMoving = i;
        if (!firstStill && Renderer().Stats().stillShadowRedraws && i > 1) firstStill = i;
    }
    ASSERT_GT(firstStill, 0) << "the box came to rest";
    EXPECT_EQ(lastMoving, firstStill + Renderer().stillShadowBands - 1)
        << "drawn with the moving casters until the last band is in";
}

// A round mesh small on the screen is drawn with fewer facets, and with all of them again only
// once it is clearly larger, so one at the border does not switch every frame. Its shadow keeps
// its caster: coming nearer does not draw the still map again.
TEST_F(MaterialRender, SmallRoundMeshesAreDrawnWithFewerFacets) {
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "Sun", "euler": [60, 0, 0], "components": [{"type": "Light", "shadowStrength": 0.8}]},
        {"name": "Ball", "components": [{"type": "MeshRenderer",
          "mesh": {"shape": "sphere", "radius": 0.5, "segments": 16}, "material": {"type": "Material"}}]}]})");
    Engine::Transform& camera = Test().Find("Camera")->GetTransform();
    // The 240-pixel-high view spans 30 degrees: the ball's radius is 447.8 / height pixels.
    auto trianglesAt = [&](float height) {
        camera.SetPosition({0, height, 0});
        Frame();
        return Renderer().Stats().triangles;
    };
    for (int i = 0; i < 40; ++i) Frame();  // the ball stands still: its shadow is in the still map
    const int far = trianglesAt(10.0f);    // 22 px
    const int near = trianglesAt(4.0f);    // 56 px
    EXPECT_GT(far, 0);
    EXPECT_LT(far, near * 3 / 4) << "far " << far << ", near " << near;
    EXPECT_EQ(trianglesAt(6.5f), near) << "34 px, coming from nearer: still the full mesh";
    EXPECT_EQ(trianglesAt(10.0f), far);
    EXPECT_EQ(trianglesAt(6.5f), far) << "34 px, coming from farther: still the coarse one";
    int redraws = 0;
    for (float h : {10.0f, 4.0f, 10.0f, 4.0f}) {
        trianglesAt(h);
        redraws += Renderer().Stats().stillShadowRedraws;
    }
    EXPECT_EQ(redraws, 0) << "switching meshes in the view leaves the still map as it is";
    EXPECT_EQ(Renderer().Stats().shadowCasters, 0);
}

// Objects out of view cast into it when their shadow can reach it, and are left out otherwise.
TEST_F(MaterialRender, OffScreenCastersCountOnlyWhenTheirShadowReachesTheView) {
    // The camera sees the floor within about z = +-2.7 m (less higher up). The light travels
    // towards +Z and down at 45 degrees, so a pole 3 m tall standing at z = -4.5, itself out of
    // view, throws its shadow onto the floor from z = -4.5 to -1.5.
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "Sun", "euler": [45, 0, 0], "components": [{"type": "Light", "shadowStrength": 0.8}]},
        {"name": "Floor", "components": [{"type": "MeshRenderer", "mesh": {"shape": "plane", "size": [20, 0, 20]},
          "material": {"type": "Material", "color": [0.9, 0.9, 0.9, 1]}}]},
        {"name": "Pole", "position": [0, 1.5, -4.5], "components": [{"type": "MeshRenderer",
          "mesh": {"shape": "box", "size": [0.4, 3, 0.4]}, "material": {"type": "Material"}}]},
        {"name": "Far", "position": [6, 0.2, 6], "components": [{"type": "MeshRenderer",
          "mesh": {"shape": "box", "size": [0.4, 0.4, 0.4]}, "material": {"type": "Material"}}]}]})");
    Frame();
    EXPECT_EQ(Renderer().Stats().shadowCasters, 2)
        << "the floor and the pole; the far box cannot reach";
    EXPECT_EQ(Renderer().Stats().culled, 2) << "neither box is in view";
    float shaded = Brightness(Pixel(ScreenOf({0, 0, -2.2f})));
    float lit = Brightness(Pixel(ScreenOf({1.0f, 0, -2.2f})));
    EXPECT_LT(shaded, lit - 0.15f)
        << "shadow of the pole " << shaded << ", floor beside it " << lit;
}

// Casters at rest far off (another room, a studio elsewhere in the world) leave the cached map
// as fine as it is without them, so shadows in view keep their edges: the picture is the same
// with the far group there or gone.
TEST_F(MaterialRender, FarStillCastersDoNotCoarsenTheShadowsInView) {
    // The box's shadow edge runs across the light's texel grid (the light turned 30 degrees), so
    // coarser texels show as steps along it.
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "Sun", "euler": [60, 30, 0], "components": [{"type": "Light", "shadowStrength": 0.8}]},
        {"name": "Floor", "components": [{"type": "MeshRenderer", "mesh": {"shape": "plane", "size": [10, 0, 10]},
          "material": {"type": "Material", "color": [0.9, 0.9, 0.9, 1]}}]},
        {"name": "Box", "position": [0, 1, 0], "components": [{"type": "MeshRenderer",
          "mesh": {"shape": "box", "size": [1.2, 0.2, 1.2]}, "material": {"type": "Material"}}]},
        {"name": "Far", "position": [300, 0, 0], "children": [
          {"name": "Floor", "components": [{"type": "MeshRenderer", "mesh": {"shape": "plane", "size": [10, 0, 10]},
            "material": {"type": "Material"}}]},
          {"name": "Box", "position": [0, 1, 0], "components": [{"type": "MeshRenderer",
            "mesh": {"shape": "box", "size": [1.2, 0.2, 1.2]}, "material": {"type": "Material"}}]}]}]})");
    for (int i = 0; i < 40; ++i) Frame();
    ASSERT_EQ(Renderer().Stats().shadowCasters, 0) << "everything is in the cached map";
    const std::vector<uint8_t> withFar = m_pixels;
    Test().Find("Far")->SetActive(false);
    for (int i = 0; i < 40; ++i) Frame();
    const float shadow = Brightness(Pixel(ScreenOf({1.5f, 0, -1.5f}))) -
                         Brightness(Pixel(ScreenOf({0.3f, 0, 0.9f})));
    ASSERT_GT(shadow, 0.2f) << "the box throws a shadow on the floor";
    int differing = 0;
    for (size_t i = 0; i < m_pixels.size(); ++i)
        differing += std::abs(int(m_pixels[i]) - int(withFar[i])) > 12;
    EXPECT_EQ(differing, 0) << "channels changed by the far group's going";
}

// Only surfaces a moving caster's shadow can reach read the moving casters' map; the test of
// which ones follows the light, so a long evening shadow still reaches a tile far from its pole.
TEST_F(MaterialRender, MovingShadowsReachEverySurfaceUnderThemAndOnlyThose) {
    // The light travels towards +Z and down at 30 degrees: the pole, 4 m tall at z = -5 and
    // out of view, throws its shadow up to z = +1.9. Of two equal tiles at z = 1.2 it covers
    // the one in line with it.
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "Sun", "euler": [30, 0, 0], "components": [{"type": "Light", "shadowStrength": 0.8}]},
        {"name": "Floor", "components": [{"type": "MeshRenderer", "mesh": {"shape": "plane", "size": [20, 0, 20]},
          "material": {"type": "Material", "color": [0.9, 0.9, 0.9, 1]}}]},
        {"name": "Pole", "position": [0, 2, -5], "components": [{"type": "MeshRenderer",
          "mesh": {"shape": "box", "size": [0.4, 4, 0.4]}, "material": {"type": "Material"}}]},
        {"name": "Shaded", "position": [0, 0.05, 1.2], "components": [{"type": "MeshRenderer",
          "mesh": {"shape": "box", "size": [0.8, 0.1, 0.8]}, "material": {"type": "Material"}}]},
        {"name": "Lit", "position": [1.6, 0.05, 1.2], "components": [{"type": "MeshRenderer",
          "mesh": {"shape": "box", "size": [0.8, 0.1, 0.8]}, "material": {"type": "Material"}}]}]})");
    auto& pole = Test().Find("Pole")->GetTransform();
    // The pole keeps moving, so it never goes into the cached map; the rest stands still long
    // enough to go there.
    for (int i = 0; i < 40; ++i) {
        pole.SetPosition({0.001f * static_cast<float>(i % 2), 2, -5});
        Frame();
    }
    EXPECT_EQ(Renderer().Stats().shadowCasters, 1) << "the pole alone is drawn every frame";
    EXPECT_EQ(Renderer().Stats().culled, 1) << "the pole is out of view";
    EXPECT_EQ(Renderer().Stats().movingShadowReceivers, 2) << "the floor and the shaded tile";
    float shaded = Brightness(Pixel(ScreenOf({0, 0.1f, 1.2f})));
    float lit = Brightness(Pixel(ScreenOf({1.6f, 0.1f, 1.2f})));
    EXPECT_LT(shaded, lit - 0.15f) << "shaded tile " << shaded << ", lit tile " << lit;
    // Turned to the side, the light takes the shadow off both tiles and off their map.
    Test().Find("Sun")->GetTransform().SetEulerAngles({30, 90, 0});
    pole.SetPosition({0, 2, -5});
    Frame();
    EXPECT_EQ(Renderer().Stats().movingShadowReceivers, 1) << "the floor alone";
    EXPECT_NEAR(Brightness(Pixel(ScreenOf({0, 0.1f, 1.2f}))),
                Brightness(Pixel(ScreenOf({1.6f, 0.1f, 1.2f}))), 0.02f);
}

TEST_F(MaterialRender, EveryShaderVariantCompiles) {
    std::string error;
    int count = 0;
    EXPECT_TRUE(Renderer().CompileAllShaderVariants(error, count)) << error;
    EXPECT_GT(count, 8);
}

TEST_F(MaterialRender, MainTextureAndItsScaleShowOnTheSurface) {
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "Quad", "components": [{"type": "MeshRenderer", "mesh": {"shape": "plane", "size": [2, 0, 2]},
          "material": {"type": "Material", "shader": "Unlit"}}]}]})");
    // Left half red, right half blue; nearest filtering keeps the edge sharp.
    auto tex = std::make_shared<Engine::Texture2D>(2, 1);
    tex->SetPixel(0, 0, {1, 0, 0, 1});
    tex->SetPixel(1, 0, {0, 0, 1, 1});
    tex->filter = Engine::Texture2D::Filter::Nearest;
    tex->MarkChanged();
    auto& quad = RendererOf("Quad");
    quad.GetMaterial().SetTexture("_MainTex", tex);
    Frame();
    EXPECT_GT(Pixel(ScreenOf({-0.5f, 0, 0})).r, 0.9f);
    EXPECT_GT(Pixel(ScreenOf({0.5f, 0, 0})).b, 0.9f);
    // Pixels changed on the CPU are uploaded again.
    tex->SetPixel(0, 0, {0, 1, 0, 1});
    tex->MarkChanged();
    Frame();
    EXPECT_GT(Pixel(ScreenOf({-0.5f, 0, 0})).g, 0.9f);
    // Scale 2 repeats the texture twice across: the quarter at x in (-0.5, 0) is now blue.
    quad.GetMaterial().SetMainTextureScale({2, 1});
    Frame();
    EXPECT_GT(Pixel(ScreenOf({-0.25f, 0, 0})).b, 0.9f);
    EXPECT_GT(Pixel(ScreenOf({-0.75f, 0, 0})).g, 0.9f);
    EXPECT_FALSE(World().SceneLoadFailed());
}

// A change marked as a rectangle sends the GPU only the rectangle round the changes since the
// last upload (pixels changed outside it without a mark stay as the GPU had them); a whole
// change, or one after it, sends them all.
TEST_F(MaterialRender, OnlyTheChangedRectangleOfATextureIsUploadedAgain) {
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "Quad", "components": [{"type": "MeshRenderer", "mesh": {"shape": "plane", "size": [2, 0, 2]},
          "material": {"type": "Material", "shader": "Unlit"}}]}]})");
    const Engine::Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
    auto tex = std::make_shared<Engine::Texture2D>(4, 1, red);
    tex->filter = Engine::Texture2D::Filter::Nearest;
    RendererOf("Quad").GetMaterial().SetTexture("_MainTex", tex);
    const float texel[4] = {-0.75f, -0.25f, 0.25f, 0.75f};
    auto shown = [&](int i) { return Pixel(ScreenOf({texel[i], 0, 0})); };
    Frame();
    for (int i = 0; i < 4; ++i) EXPECT_LT(Distance(shown(i), red), 0.1f) << i;

    tex->SetPixel(0, 0, green);
    tex->MarkChanged(0, 0, 1, 1);
    tex->SetPixel(2, 0, green);
    tex->MarkChanged(2, 0, 1, 1);  // with the first: texels 0 to 2
    tex->SetPixel(3, 0, blue);     // not marked
    Frame();
    EXPECT_LT(Distance(shown(0), green), 0.1f);
    EXPECT_LT(Distance(shown(1), red), 0.1f);
    EXPECT_LT(Distance(shown(2), green), 0.1f);
    EXPECT_LT(Distance(shown(3), red), 0.1f) << "only the rectangle is sent";

    tex->MarkChanged();
    tex->MarkChanged(1, 0, 1, 1);  // the whole change still holds
    Frame();
    EXPECT_LT(Distance(shown(3), blue), 0.1f);
    EXPECT_FALSE(World().SceneLoadFailed());
}

// The rectangle kept for the next upload: the union of the marked ones, inside the texture.
TEST(TextureChanges, RectanglesJoinAndStayInsideTheTexture) {
    struct Case {
        std::vector<Engine::Texture2D::Rect> marks;
        Engine::Texture2D::Rect expected;
    };
    const Case cases[] = {
        {{{1, 2, 3, 4}}, {1, 2, 3, 4}},
        {{{1, 1, 1, 1}, {5, 6, 2, 2}}, {1, 1, 6, 7}},
        {{{-3, -3, 5, 5}}, {0, 0, 2, 2}},
        {{{6, 6, 10, 10}}, {6, 6, 2, 2}},
        {{{9, 0, 1, 1}, {2, 2, 0, 3}}, {0, 0, 0, 0}},  // outside or empty: nothing
    };
    for (const Case& c : cases) {
        Engine::Texture2D tex(8, 8);
        tex.Uploaded();
        for (const auto& r : c.marks) tex.MarkChanged(r.x, r.y, r.width, r.height);
        const Engine::Texture2D::Rect got = tex.ChangedRect();
        EXPECT_FALSE(tex.ChangedAll());
        EXPECT_EQ(
            std::vector<int>({got.x, got.y, got.width, got.height}),
            std::vector<int>({c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
            << "after " << c.marks.size() << " marks starting at " << c.marks[0].x << ","
            << c.marks[0].y;
    }
    Engine::Texture2D fresh(8, 8);  // never uploaded: all of it goes
    fresh.MarkChanged(1, 1, 1, 1);
    EXPECT_TRUE(fresh.ChangedAll());
}

// A texture wider than any GPU holds cannot be made there: the frame reports it and the run stops,
// instead of drawing the surface blank.
TEST_F(MaterialRender, ATextureTheGpuCannotHoldStopsTheScene) {
    Test().LoadOk(std::string(R"({"objects": [)") + TOP_CAMERA + R"(,
        {"name": "Quad", "components": [{"type": "MeshRenderer", "mesh": {"shape": "plane", "size": [2, 0, 2]},
          "material": {"type": "Material", "shader": "Unlit"}}]}]})");
    std::vector<std::string> errors;
    auto previous = Engine::Log::SetSink([&](Engine::LogLevel level, std::string_view line) {
        if (level == Engine::LogLevel::Error) errors.emplace_back(line);
    });
    RendererOf("Quad").GetMaterial().SetTexture("_MainTex",
                                                std::make_shared<Engine::Texture2D>(65536, 1));
    Frame();
    Engine::Log::SetSink(previous);
    EXPECT_TRUE(World().SceneLoadFailed());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("renderer: a texture of 65536 x 1 px is larger than the"),
              std::string::npos)
        << errors[0];
}

}  // namespace
}  // namespace RenderTest
