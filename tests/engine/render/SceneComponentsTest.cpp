// Render components without a GPU: mesh building, cameras and rays, the animator, particles,
// and the errors bad scene data gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "support/TestScene.h"

namespace {

using Engine::MeshShape;
using Engine::MeshSpec;

// One row of the shape table. The name ends up in the generated test's name, so it must be unique
// and made of letters, digits or underscores.
struct ShapeCase {
    const char* name;
    MeshSpec shape;
    glm::vec3 extent;  // expected size of the bounding box
};

// Sets only the four common fields; thickness, bevel, offset and colour keep MeshSpec's defaults
// until a caller changes them. Passing {} for the size gives a zero vector, not the default of 1,
// which the round shapes below do because radius and height describe them.
MeshSpec Shape(MeshShape shape, glm::vec3 size = glm::vec3(1), float radius = 0.5f,
               float height = 1.0f) {
    MeshSpec s;
    s.shape = shape;
    s.size = size;
    s.radius = radius;
    s.height = height;
    return s;
}

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

// Every shape here is convex around its centre (the torus around its tube), so each
// triangle must face away from it; the renderer culls back faces and would lose any that do not.
TEST_P(Shapes, HaveTheirSizeAndOutwardFacingTriangles) {
    const ShapeCase& c = GetParam();
    std::vector<Engine::MeshVertex> v;
    std::vector<uint32_t> idx;
    Engine::Mesh::Build(c.shape, v, idx);
    // Stops here on an empty mesh, since the triangle loop below would otherwise pass without
    // looking at anything. The multiple of three on the next line keeps idx[t + 2] inside the
    // list.
    ASSERT_FALSE(idx.empty());
    ASSERT_EQ(idx.size() % 3, 0u);
    // The bounds start inside out, so the first vertex replaces both of them.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (auto& p : v) {
        lo = glm::min(lo, p.position);
        hi = glm::max(hi, p.position);
        EXPECT_NEAR(glm::length(p.normal), 1.0f, 1e-3f);
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(hi[k] - lo[k], c.extent[k], 0.02f) << c.name << " axis " << k;
    int inward = 0;
    for (size_t t = 0; t < idx.size(); t += 3) {
        glm::vec3 a = v[idx[t]].position, b = v[idx[t + 1]].position, d = v[idx[t + 2]].position;
        // By the right-hand rule the cross product points to the side from which a, b, d run
        // counter-clockwise. With a at the origin, b = (0,0,1) and d = (1,0,0) it is (0,1,0), so
        // that triangle faces up.
        glm::vec3 n = glm::cross(b - a, d - a);
        if (glm::length(n) < 1e-9f) continue;  // the poles' degenerate triangles
        glm::vec3 centroid = (a + b + d) / 3.0f;
        // The shapes are centred on the origin, so the centroid is also the direction from the
        // centre out to the triangle.
        glm::vec3 from = centroid;
        if (c.shape.shape == MeshShape::Torus) {
            // A torus faces away from its tube's centre line, not from the origin, as the
            // triangles around the hole look inward. The nearest point of that circle is the
            // centroid flattened to y = 0 and scaled to the radius: for (1.25,0,0) and radius 1 it
            // is (1,0,0), leaving (0.25,0,0) as the outward direction.
            glm::vec3 ring(centroid.x, 0, centroid.z);
            from = centroid - glm::normalize(ring) * c.shape.radius;
        }
        // A flat plane's centroids lie in the plane itself, where the dot product would be zero
        // whichever way a triangle faced. It is therefore compared with straight up.
        if (c.shape.shape == MeshShape::Plane) from = {0, 1, 0};
        if (glm::dot(n, from) < 0) ++inward;
    }
    EXPECT_EQ(inward, 0) << c.name;
}

// The expected boxes follow from the parameters: a radius of 0.5 gives a width of 1, and a
// capsule's height counts its round ends, so height 2 is 2 in all.
INSTANTIATE_TEST_SUITE_P(
    All, Shapes,
    ::testing::Values(
        ShapeCase{"box", Shape(MeshShape::Box, {1, 2, 3}), {1, 2, 3}},
        ShapeCase{"roundedBox", Shape(MeshShape::RoundedBox, {1, 0.5f, 2}), {1, 0.5f, 2}},
        ShapeCase{"sphere", Shape(MeshShape::Sphere, {}, 0.5f), {1, 1, 1}},
        ShapeCase{"capsule", Shape(MeshShape::Capsule, {}, 0.25f, 2.0f), {0.5f, 2, 0.5f}},
        ShapeCase{"cylinder", Shape(MeshShape::Cylinder, {}, 0.5f, 0.3f), {1, 0.3f, 1}},
        ShapeCase{"cone", Shape(MeshShape::Cone, {}, 0.5f, 2.0f), {1, 2, 1}},
        ShapeCase{"plane", Shape(MeshShape::Plane, {4, 0, 2}), {4, 0, 2}},
        ShapeCase{"torus",
                  [] {
                      // Shape() has no argument for the thickness, hence the lambda. The thickness
                      // is the tube's own radius: the width is 2 * (1 + 0.25) = 2.5 and the height
                      // 2 * 0.25 = 0.5.
                      MeshSpec s = Shape(MeshShape::Torus, {}, 1.0f);
                      s.thickness = 0.25f;
                      return s;
                  }(),
                  {2.5f, 0.5f, 2.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Meshes, CompositionsPlaceAndTintTheirParts) {
    MeshSpec part = Shape(MeshShape::Box, glm::vec3(1));
    part.offset = {0, 2, 0};
    part.color = {1, 0, 0, 1};
    MeshSpec whole;
    whole.shape = MeshShape::Compound;
    whole.parts = {part, Shape(MeshShape::Box, glm::vec3(1))};
    std::vector<Engine::MeshVertex> v;
    std::vector<uint32_t> idx;
    Engine::Mesh::Build(whole, v, idx);
    // Each box has 24 vertices, four for each of its six faces, and a composition does not merge
    // those of its parts.
    ASSERT_EQ(v.size(), 48u);
    float top = -1e9f;
    for (auto& p : v) top = std::max(top, p.position.y);
    // A box of height 1 moved up by 2 ends at 2 + 0.5; the part without an offset reaches only
    // 0.5.
    EXPECT_NEAR(top, 2.5f, 1e-5f);
    // Parts are appended in the order of the list, so vertex 0 belongs to the red box and vertex
    // 47 to the untinted one, which stays white.
    EXPECT_EQ(v[0].color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(v[47].color, glm::vec4(1));
    // The second part's indices have to be moved past the first part's 24 vertices and still end
    // inside the joint list.
    for (uint32_t i : idx) EXPECT_LT(i, v.size());
}

TEST(Meshes, EqualSpecsShareOneMesh) {
    // All three handles stay alive to the end of the test, so comparing addresses cannot be misled
    // by a freed mesh whose memory was used again.
    auto a = Engine::Mesh::Get(Shape(MeshShape::Box, {1, 2, 3}));
    auto b = Engine::Mesh::Get(Shape(MeshShape::Box, {1, 2, 3}));
    auto c = Engine::Mesh::Get(Shape(MeshShape::Box, {1, 2, 3.5f}));
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.get());
    EXPECT_NE(a->Id(), c->Id());
}

// The shadow caster: welded positions; a rounded box (also inside a composition) casts as the
// plain box of its size, other shapes as themselves.
TEST(Meshes, ShadowCastersAreWeldedAndRoundedBoxesCastAsBoxes) {
    MeshSpec rounded = Shape(MeshShape::RoundedBox, {0.5f, 0.1f, 0.4f});
    // The bevel stays below half of the thinnest side, which is 0.05 here.
    rounded.bevel = 0.04f;
    MeshSpec sphere = Shape(MeshShape::Sphere, glm::vec3(1));
    sphere.radius = 0.5f;
    sphere.offset = {0, 1, 0};
    MeshSpec both;
    both.shape = MeshShape::Compound;
    both.parts = {rounded, sphere};
    auto box = Engine::Mesh::Get(Shape(MeshShape::Box, {0.5f, 0.1f, 0.4f}));
    EXPECT_EQ(box->shadowPositions.size(), 8u) << "a box's 24 face vertices weld to its corners";
    // Welding merges positions but drops no triangles: six faces of two triangles with three
    // indices each remain.
    EXPECT_EQ(box->shadowIndices.size(), 36u);
    auto r = Engine::Mesh::Get(rounded);
    EXPECT_GT(r->indices.size(), 10 * box->indices.size()) << "drawn rounded";
    EXPECT_EQ(r->shadowPositions.size(), 8u);
    EXPECT_EQ(r->shadowIndices.size(), 36u);
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const glm::vec3& p : r->shadowPositions) lo = glm::min(lo, p), hi = glm::max(hi, p);
    EXPECT_NEAR(hi.x - lo.x, 0.5f, 1e-5f);
    EXPECT_NEAR(hi.y - lo.y, 0.1f, 1e-5f);
    auto s = Engine::Mesh::Get(sphere);
    auto c = Engine::Mesh::Get(both);
    // The composition's caster is the sum of its parts' casters: the rounded box counts with the
    // 36 indices of a plain box, the sphere with all of its own.
    EXPECT_EQ(c->shadowIndices.size(), 36u + s->shadowIndices.size());
    for (uint32_t i : c->shadowIndices) EXPECT_LT(i, c->shadowPositions.size());
}

// --- cameras ----------------------------------------------------------------------------------

TEST(Cameras, ScreenPointRaysGoThroughWhatThePointShows) {
    TestSupport::TestWorld t;
    // Rays and screen points depend on the screen size, so it is set before the camera is asked
    // for either.
    t.world.GetService<Engine::Input>().SetScreenSize({540, 960});
    auto& go = t.world.CreateObject("Cam");
    go.GetTransform().SetPosition({1, 6, -7});
    go.GetTransform().SetEulerAngles({35, 20, 0});
    auto& cam = go.AddComponent<Engine::Camera>();
    ASSERT_EQ(Engine::Camera::Main(), &cam);
    // The centre of the screen looks straight ahead.
    Engine::Ray centre = cam.ScreenPointToRay({270, 480});
    EXPECT_NEAR(glm::dot(centre.direction, go.GetTransform().Forward()), 1.0f, 1e-5f);
    for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(3, 0, 2), glm::vec3(-2, 1, 4)}) {
        // A round trip: the point is projected to the screen and a ray is sent back through that
        // pixel. What is left of the vector to the point, once its part along the ray is removed,
        // is the distance by which the ray misses it. This relies on the direction having length
        // 1.
        glm::vec3 s = cam.WorldToScreenPoint(p);
        Engine::Ray r = cam.ScreenPointToRay({s.x, s.y});
        glm::vec3 to = p - r.origin;
        float along = glm::dot(to, r.direction);
        EXPECT_LT(glm::length(to - r.direction * along), 1e-3f) << p.x << "," << p.y << "," << p.z;
    }
    // Points to the right of the screen centre lie to the camera's right.
    Engine::Ray right = cam.ScreenPointToRay({500, 480});
    EXPECT_GT(glm::dot(right.direction, go.GetTransform().Right()), 0.1f);
    // Screen y grows downwards, so 10 is near the top edge and the ray has to lean up.
    Engine::Ray up = cam.ScreenPointToRay({270, 10});
    EXPECT_GT(glm::dot(up.direction, go.GetTransform().Up()), 0.1f);
}

// A camera that keeps its width below an aspect: on a taller screen the point at the edge of
// the view is the same as at the reference aspect, rays and projection still agree, and on the
// reference or wider screens nothing changes.
TEST(Cameras, KeepingTheWidthOnTallerScreensWidensOnlyTheVerticalField) {
    TestSupport::TestWorld t;
    auto& input = t.world.GetService<Engine::Input>();
    auto& go = t.world.CreateObject("Cam");
    auto& cam = go.AddComponent<Engine::Camera>();
    cam.fieldOfView = 50;
    cam.keepWidthBelowAspect = 0.5625f;
    // Half of the 50 degree field is 25, so at depth 10 the view's right edge is at x = tan(25°) *
    // 0.5625 * 10, about 2.62. The camera stands at the origin looking along +z.
    const glm::vec3 edge(std::tan(glm::radians(25.0f)) * 0.5625f * 10.0f, 0, 10);  // reference edge
    struct Case {
        glm::ivec2 screen;
        bool widened;
    } cases[] = {
        {{540, 960}, false}, {{900, 500}, false}, {{1080, 2400}, true}, {{300, 700}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y));
        input.SetScreenSize(c.screen);
        // The cast prevents an integer division, which would make 540 / 960 zero.
        const float aspect = static_cast<float>(c.screen.x) / c.screen.y;
        if (c.widened) {
            // At 1080x2400 the aspect is 0.45. Keeping the width needs a half angle whose tangent
            // is tan(25°) * 0.5625 / 0.45, about 0.583, which makes a full field of about 60.5
            // degrees.
            EXPECT_GT(cam.VerticalFieldOfView(aspect), 50.0f);
            // The reference's right edge is the right edge of this screen too.
            EXPECT_NEAR(cam.WorldToScreenPoint(edge).x, c.screen.x, 0.5f);
        } else {
            EXPECT_FLOAT_EQ(cam.VerticalFieldOfView(aspect), 50.0f);
        }
        // Off the centre on both axes, so a projection and a ray that used different fields of
        // view would disagree here.
        const glm::vec3 p(1.5f, -2.0f, 9.0f);
        const glm::vec3 s = cam.WorldToScreenPoint(p);
        const Engine::Ray r = cam.ScreenPointToRay({s.x, s.y});
        const glm::vec3 to = p - r.origin;
        EXPECT_LT(glm::length(to - r.direction * glm::dot(to, r.direction)), 1e-3f);
    }
    cam.keepWidthBelowAspect = 0;
    // 0.45 is an aspect that was widened above, so the plain 50 degrees show that zero turns the
    // rule off.
    EXPECT_FLOAT_EQ(cam.VerticalFieldOfView(0.45f), 50.0f) << "off by default";
}

TEST(Cameras, TheMainCameraIsTheEnabledOneMarkedMain) {
    TestSupport::TestWorld t;
    // The unmarked camera is made first, so simply taking the first one found would give the wrong
    // answer while B is enabled.
    auto& a = t.world.CreateObject("A").AddComponent<Engine::Camera>();
    a.isMain = false;
    auto& b = t.world.CreateObject("B").AddComponent<Engine::Camera>();
    EXPECT_EQ(Engine::Camera::Main(), &b);
    b.SetEnabled(false);
    EXPECT_EQ(Engine::Camera::Main(), &a);  // no marked camera left: the first enabled one
    a.GetGameObject().SetActive(false);
    // A camera on an inactive object does not count even though the component itself is still
    // enabled, and with none left the result is null.
    EXPECT_EQ(Engine::Camera::Main(), nullptr);
}

// --- animator ---------------------------------------------------------------------------------

struct ClipCase {
    // Also the name of the clip, as ClipWeight is asked for it below, and of the generated test.
    const char* parameter;
    float swing;  // of the default clip, degrees
};

class AnimatorClips : public ::testing::TestWithParam<ClipCase> {};

TEST_P(AnimatorClips, BoolParametersSwingTheLimbsInOppositePhase) {
    TestSupport::TestWorld t;
    t.LoadOk(R"({"objects": [{"name": "Guy", "components": [{"type": "Animator"}], "children": [
        {"name": "LeftLeg", "position": [-0.2, 0.5, 0]}, {"name": "RightLeg", "position": [0.2, 0.5, 0]},
        {"name": "LeftArm", "position": [-0.4, 1.2, 0]}, {"name": "RightArm", "position": [0.4, 1.2, 0]},
        {"name": "Body", "position": [0, 1, 0]}]}]})");
    auto* guy = t.Find("Guy");
    auto* anim = guy->GetComponent<Engine::Animator>();
    auto angle = [&](const char* limb) {
        glm::quat q = t.Find(std::string("Guy/") + limb)->GetTransform().LocalRotation();
        // For a turn about X the quaternion holds sin(a/2) in x and cos(a/2) in w. A quaternion
        // and its negative are the same rotation, so -45 degrees may come out as 315; the next
        // line folds that back.
        float a = glm::degrees(2.0f * std::atan2(q.x, q.w));  // about local X
        return a > 180 ? a - 360 : a;
    };
    t.Step(10);
    EXPECT_EQ(angle("LeftLeg"), 0.0f);
    anim->SetBool(GetParam().parameter, true);
    float maxLeft = 0;
    // 90 frames are 1.5 seconds, which has to be enough for the clip to fade in fully and for a
    // leg to come near its greatest swing.
    for (int i = 0; i < 90; ++i) {
        t.Step();
        float l = angle("LeftLeg"), r = angle("RightLeg");
        EXPECT_NEAR(l, -r, 1e-3f);
        // Each arm goes with the leg of the other side, as in a natural gait.
        EXPECT_NEAR(angle("RightArm"), l, 1e-3f);
        EXPECT_LE(std::abs(l), GetParam().swing + 1e-3f);
        maxLeft = std::max(maxLeft, std::abs(l));
    }
    // The checks in the loop would also hold for limbs that never move; this one demands a real
    // swing.
    EXPECT_GT(maxLeft, GetParam().swing * 0.8f);
    EXPECT_GT(anim->ClipWeight(GetParam().parameter), 0.99f);
    anim->SetBool(GetParam().parameter, false);
    // Half a second is enough to fade the clip out, and the limbs and the body's height must then
    // be back where the scene put them.
    t.Step(30);
    EXPECT_NEAR(angle("LeftLeg"), 0.0f, 1e-4f);
    EXPECT_NEAR(t.Find("Guy/Body")->GetTransform().LocalPosition().y, 1.0f, 1e-5f);
    EXPECT_FALSE(anim->GetBool(GetParam().parameter));
    // Once back at rest the animator leaves the limbs to other code (tweens, scripts).
    auto& leg = t.Find("Guy/LeftLeg")->GetTransform();
    leg.SetLocalEulerAngles({10, 0, 0});
    t.Step(5);
    EXPECT_NEAR(angle("LeftLeg"), 10.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Defaults, AnimatorClips,
                         ::testing::Values(ClipCase{"Running", 45.0f}, ClipCase{"Walking", 25.0f}),
                         [](const auto& info) { return std::string(info.param.parameter); });

TEST(AnimatorClipsFromData, AClipMovesOnlyItsOwnLimbs) {
    TestSupport::TestWorld t;
    t.LoadOk(
        R"({"objects": [{"name": "Bird", "components": [{"type": "Animator", "bools": [["Flap", true]],
        "clips": [{"name": "Flap", "parameter": "Flap", "swing": 30, "forward": ["Wing"], "backward": [], "body": ""}]}],
        "children": [{"name": "Wing"}, {"name": "LeftLeg"}]}]})");
    t.Step(20);
    // The x part is the sine of half the angle, so 0.01 is a turn of a little over one degree. The
    // sign depends on the phase and is ignored.
    EXPECT_GT(std::abs(t.Find("Bird/Wing")->GetTransform().LocalRotation().x), 0.01f);
    // The default clips would swing a child called LeftLeg, but this clip does not list it. The
    // comparison is exact because the rotation must not be written at all; glm::quat takes w
    // first.
    EXPECT_EQ(t.Find("Bird/LeftLeg")->GetTransform().LocalRotation(), glm::quat(1, 0, 0, 0));
}

// --- particles --------------------------------------------------------------------------------

TEST(Particles, EmitAtTheirRateTakeTheStartColourAndDie) {
    TestSupport::TestWorld t;
    t.LoadOk(R"({"objects": [{"name": "Fx", "components": [{"type": "ParticleSystem", "rate": 30,
        "lifetime": 2, "startColor": [1, 0, 0, 1]}]}]})");
    auto* ps = t.Find("Fx")->GetComponent<Engine::ParticleSystem>();
    t.Step(60);  // one second
    // 30 a second for one second, and with a lifetime of 2 none has died yet. The tolerance allows
    // for a particle falling just before or after the last frame.
    EXPECT_NEAR(ps->ParticleCount(), 30, 1);
    // Only particles emitted from now on take the new colour: half a second later about 15 are
    // blue and the first 30, at most 1.5 seconds old, are still alive and red.
    ps->SetStartColor({0, 0, 1, 1});
    t.Step(30);
    int blue = 0, red = 0;
    for (auto& p : ps->Particles()) (p.color.b > 0.5f ? blue : red)++;
    EXPECT_NEAR(blue, 15, 1);
    EXPECT_NEAR(red, 30, 1);
    // Stopping ends the emission but leaves the living particles to run out their time.
    ps->Stop();
    t.Step(150);  // longer than a lifetime
    EXPECT_EQ(ps->ParticleCount(), 0);
    // A direct Emit works on a stopped system and does not set it playing again.
    ps->Emit(5);
    EXPECT_EQ(ps->ParticleCount(), 5);
    EXPECT_FALSE(ps->IsPlaying());
}

// At rates where a float counting down the particles owed no longer changes by 1, emission still
// ends each frame: at most maxParticles live, and the particles owed never run away.
TEST(Particles, HugeRatesEmitWhatFitsAndTheFrameEnds) {
    const struct {
        const char* rate;
        int maxParticles;
    } cases[] = {{"1e9", 50}, {"1e12", 50}, {"3e38", 50}, {"1e8", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        TestSupport::TestWorld t;
        // Scene files cannot ask for such rates; code (or a tween on the field) still can.
        t.LoadOk(
            R"({"objects": [{"name": "Fx", "components": [{"type": "ParticleSystem", "rate": 10, "lifetime": 0.5, "maxParticles": )" +
            std::to_string(c.maxParticles) + "}]}]}");
        auto* ps = t.Find("Fx")->GetComponent<Engine::ParticleSystem>();
        // Set after loading, straight on the field, which passes by the checks made on scene data.
        ps->rate = std::stof(c.rate);
        t.Step(3);
        // Three frames are 0.05 seconds, shorter than the lifetime, so nothing has died: 1e9 would
        // owe 50 million and is held to 50, and a limit of 0 gives 0. The minimum is taken in
        // double because 3e38 * 3 / 60 does not fit an int.
        const int expected =
            static_cast<int>(std::min<double>(c.maxParticles, std::stod(c.rate) * 3.0 / 60.0));
        EXPECT_EQ(ps->ParticleCount(), expected);
        // Particles die and the next frames fill up again to the limit, no further.
        t.Step(60);
        EXPECT_LE(ps->ParticleCount(), c.maxParticles);
        // A direct Emit obeys the same limit: it fills the free places and drops the rest of the
        // request.
        ps->Emit(2000000000);
        EXPECT_EQ(ps->ParticleCount(), c.maxParticles);
    }
}

TEST(Particles, AOneShotEffectDestroysItsObjectAfterItsLastParticle) {
    TestSupport::TestWorld t;
    // Emits for 0.5 s, particles live 1 s: the object goes once the last one has died.
    t.LoadOk(R"({"objects": [
        {"name": "Shot", "components": [{"type": "ParticleSystem", "rate": 20, "lifetime": 1,
            "loop": false, "duration": 0.5, "destroyWhenDone": true}], "children": [{"name": "Label"}]},
        {"name": "Kept", "components": [{"type": "ParticleSystem", "rate": 20, "lifetime": 1,
            "loop": false, "duration": 0.5}]}]})");
    t.Step(60);  // 1 s: emission over, the last particles still alive
    // Has to stop the test when it fails, because the next line uses the object.
    ASSERT_NE(t.Find("Shot"), nullptr);
    EXPECT_GT(t.Find("Shot")->GetComponent<Engine::ParticleSystem>()->ParticleCount(), 0);
    // 100 frames in all, about 1.67 seconds, while the last particle is born near 0.5 and dead
    // near 1.5.
    t.Step(40);
    EXPECT_EQ(t.Find("Shot"), nullptr);
    // The children go with the object. Kept differs only in lacking destroyWhenDone and stays.
    EXPECT_EQ(t.Find("Shot/Label"), nullptr);
    EXPECT_NE(t.Find("Kept"), nullptr);
}

TEST(Particles, DoNotShiftTheGamesRandomNumbers) {
    auto draw = [](bool withParticles) {
        // Both runs start a new world from the same seed, so their next numbers differ only if
        // something drew from the world's generator in between.
        TestSupport::TestWorld t(7);
        if (withParticles)
            t.LoadOk(
                R"({"objects": [{"name": "Fx", "components": [{"type": "ParticleSystem", "rate": 100}]}]})");
        // At 100 a second about 16 particles are born in these ten frames, enough to disturb the
        // sequence if they shared the generator.
        t.Step(10);
        return t.world.GetRandom().Range(0.0f, 1.0f);
    };
    EXPECT_EQ(draw(true), draw(false));
}

// --- scene data -------------------------------------------------------------------------------

TEST(RenderSceneData, BadValuesAreReportedWithTheirPlace) {
    struct Case {
        // The component's JSON, the end of the pointer the error should carry, and a word its
        // message must hold: the bad value itself, a valid choice, or the expected type.
        const char* component;
        const char* pointerEnd;
        const char* words;
    };
    for (Case c :
         {Case{R"({"type": "MeshRenderer", "mesh": {"shape": "teapot"}})", "/mesh/shape", "teapot"},
          Case{R"({"type": "MeshRenderer", "material": {"type": "Material", "shader": "Glass"}})",
               "/material/shader", "Lit"},
          Case{R"({"type": "ParticleSystem", "shape": "star"})", "/shape", "cone"},
          Case{R"({"type": "Camera", "fieldOfView": "wide"})", "/fieldOfView", "number"}}) {
        TestSupport::TestWorld t;
        auto errors = t.Load(std::string(R"({"objects": [{"name": "X", "components": [)") +
                             c.component + "]}]}");
        ASSERT_EQ(errors.size(), 1u) << c.component;
        const std::string& p = errors[0].pointer;
        // Only the end is compared, as the front of the pointer leads through the object and
        // component lists. The pointer must be at least as long as that end, or substr throws.
        EXPECT_EQ(p.substr(p.size() - std::string(c.pointerEnd).size()), c.pointerEnd) << p;
        EXPECT_NE(errors[0].message.find(c.words), std::string::npos) << errors[0].message;
        // An error anywhere leaves the world empty: the object around the bad component is not
        // kept either.
        EXPECT_EQ(t.world.ObjectCount(), 0u);
    }
}

TEST(RenderSceneData, InstantiatedRenderersShareTheMaterialUntilTheyAskForTheirOwn) {
    TestSupport::TestWorld t;
    t.LoadOk(R"({"objects": [{"name": "A", "components": [{"type": "MeshRenderer",
        "mesh": {"shape": "sphere"}, "material": {"type": "Material", "color": [0, 1, 0, 1]}}]}]})");
    auto* a = t.Find("A")->GetComponent<Engine::MeshRenderer>();
    a->GetMaterial().SetColor({1, 0, 0, 1});
    // Taken after GetMaterial, since that call may give the renderer a material of its own in
    // place of the loaded one.
    auto* original = a->SharedMaterial().get();
    // A copy made the way Instantiate copies fields keeps pointing at the same material.
    auto& b = t.world.CreateObject("B").AddComponent<Engine::MeshRenderer>();
    b.SetSharedMaterial(a->SharedMaterial());
    EXPECT_EQ(b.SharedMaterial().get(), original);
    // B shares its material with A at this point, so asking for its own makes a separate one; the
    // blue lands there and A stays red.
    b.GetMaterial().SetColor({0, 0, 1, 1});
    EXPECT_EQ(a->SharedMaterial()->color, (Engine::Color{1, 0, 0, 1}));
    EXPECT_NE(b.SharedMaterial().get(), original);
}

}  // namespace
