// Merchandise taps: a real ray from the camera into the physics scene, the highlight on each
// object's own material, the continue button and the stage's transition.

#include <gtest/gtest.h>

#include "PrintTestSupport.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "game/print/MerchandiseSelectionManager.h"

using Orvane::PrintSystem::Selections::MerchandiseSelectionManager;
using Orvane::PrintSystem::Selections::SelectableMerch;
using TestSupport::TestWorld;

namespace {

// The camera looks along +Z from the origin. A and B share one material; C hides behind a plain
// blocker; D stands beyond the ray's 10 metres; E has a collider but no SelectableMerch.
const char* SCENE = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"id": "fade", "name": "Fade", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
    {"id": "continue", "name": "Continue", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]}]},
  {"id": "cam", "name": "Camera", "components": [{"type": "Camera", "fieldOfView": 60}]},
  {"name": "A", "position": [-1, 0, 5], "components": [
    {"type": "MeshRenderer", "mesh": {"shape": "box"}, "material": "asset:print/merch_material.json"},
    {"type": "BoxCollider"}, {"type": "SelectableMerch", "index": 0, "merchRenderer": "#a:MeshRenderer"}], "id": "a"},
  {"id": "b", "name": "B", "position": [1, 0, 5], "components": [
    {"type": "MeshRenderer", "mesh": {"shape": "box"}, "material": "asset:print/merch_material.json"},
    {"type": "BoxCollider"}, {"type": "SelectableMerch", "index": 1, "merchRenderer": "#b:MeshRenderer"}]},
  {"id": "c", "name": "C", "position": [0, 1.5, 6], "components": [
    {"type": "MeshRenderer", "mesh": {"shape": "box"}, "material": "asset:print/merch_material.json"},
    {"type": "BoxCollider"}, {"type": "SelectableMerch", "index": 2, "merchRenderer": "#c:MeshRenderer"}]},
  {"name": "Blocker", "position": [0, 1.0, 4], "components": [{"type": "BoxCollider", "size": [0.6, 0.6, 0.2]}]},
  {"id": "d", "name": "D", "position": [0, -1.2, 11], "components": [
    {"type": "MeshRenderer", "mesh": {"shape": "box"}}, {"type": "BoxCollider", "size": [1, 1, 0.2]},
    {"type": "SelectableMerch", "index": 0, "merchRenderer": "#d:MeshRenderer"}]},
  {"name": "E", "position": [0, -1.2, 3], "components": [{"type": "BoxCollider", "size": [0.3, 0.3, 0.3]}]},
  {"name": "Merch", "components": [{"type": "MerchandiseSelectionManager", "rayCamera": "#cam:Camera",
    "continueButton": "#continue",
    "merchandisePresets": ["asset:data/merch_hoodie.json", "asset:data/merch_tote.json", "asset:data/merch_hoodie.json"],
    "moveToPrintingTransition": {"image": "#fade:Image", "duration": 0.1}}]}
]})";

struct Taps {
    TestWorld t;
    MerchandiseSelectionManager* manager = nullptr;
    Engine::Camera* camera = nullptr;
    int continues = 0;

    Taps() {
        t.LoadOk(SCENE);
        manager = MerchandiseSelectionManager::Instance.Get();
        camera = t.Find("Camera")->GetComponent<Engine::Camera>();
        manager->moveToPrintingTransition.onStart.AddListener([this] { ++continues; });
        t.Step(1);
    }
    // A press and release at the screen point where `world` shows.
    void TapAt(glm::vec3 world) {
        glm::vec3 p = camera->WorldToScreenPoint(world);
        auto& input = t.world.GetService<Engine::Input>();
        input.FeedPointer(true, {p.x, p.y});
        t.Step(1);
        input.FeedPointer(false, {p.x, p.y});
        t.Step(1);
    }
    void TapOn(const char* name) { TapAt(t.Find(name)->GetTransform().Position()); }
    int Fresnel(const char* name) {
        auto* r = t.Find(name)->GetComponent<Engine::Renderer>();
        return r->HasOwnMaterial() ? r->GetMaterial().GetInt("_ActiveFresnel") : 0;
    }
    bool ContinueShown() { return t.Find("Canvas/Continue")->ActiveSelf(); }
    SelectableMerch* Selected() { return manager->SelectedMerch(); }
    SelectableMerch* Merch(const char* name) {
        return t.Find(name)->GetComponent<SelectableMerch>();
    }
};

TEST(MerchandiseTaps, ATapSelectsAndHighlightsOnlyThatObject) {
    Taps f;
    EXPECT_EQ(f.manager->SelectedMerchandisePreset(), nullptr);
    f.TapOn("A");
    EXPECT_EQ(f.Selected(), f.Merch("A"));
    EXPECT_EQ(f.Fresnel("A"), 1);
    EXPECT_EQ(f.Fresnel("B"), 0);  // same shared material, but the highlight went to A's own copy
    auto* shared = f.t.Find("B")->GetComponent<Engine::Renderer>()->SharedMaterial().get();
    EXPECT_EQ(shared->GetInt("_ActiveFresnel"), 0);
    EXPECT_TRUE(f.ContinueShown());
    EXPECT_EQ(f.manager->SelectedMerchandisePreset(), f.manager->merchandisePresets[0]);

    // Another object: the old one loses its highlight, only one is lit.
    f.TapOn("B");
    EXPECT_EQ(f.Selected(), f.Merch("B"));
    EXPECT_EQ(f.Fresnel("A"), 0);
    EXPECT_EQ(f.Fresnel("B"), 1);
    EXPECT_EQ(f.manager->SelectedMerchandisePreset(), f.manager->merchandisePresets[1]);

    // The same object again: still selected and lit, the button stays.
    f.TapOn("B");
    EXPECT_EQ(f.Selected(), f.Merch("B"));
    EXPECT_EQ(f.Fresnel("B"), 1);
    EXPECT_TRUE(f.ContinueShown());
}

TEST(MerchandiseTaps, MissesBlockersAndFarObjectsChangeNothing) {
    Taps f;
    f.TapOn("A");
    struct Case {
        const char* what;
        glm::vec3 at;
    };
    for (const Case& c :
         {Case{"empty space", {0, -3, 5}}, Case{"behind a plain blocker", {0, 1.5, 6}},
          Case{"farther than 10 metres", {0, -1.2, 11}},
          Case{"no SelectableMerch", {0, -1.2, 3}}}) {
        SCOPED_TRACE(c.what);
        f.TapAt(c.at);
        EXPECT_EQ(f.Selected(), f.Merch("A"));
        EXPECT_EQ(f.Fresnel("A"), 1);
        EXPECT_EQ(f.Fresnel("C"), 0);
        EXPECT_EQ(f.Fresnel("D"), 0);
        EXPECT_TRUE(f.ContinueShown());
    }
    // Without the blocker, C can be selected through the same point.
    f.t.world.Destroy(*f.t.Find("Blocker"));
    f.t.Step(1);
    f.TapAt({0, 1.5, 6});
    EXPECT_EQ(f.Selected(), f.Merch("C"));
    // D is seen from closer: the 10-metre limit is along the ray.
    f.t.Find("D")->GetTransform().SetPosition({0, -1.2, 9.5});
    f.t.Step(1);
    f.TapAt({0, -1.2, 9.5});
    EXPECT_EQ(f.Selected(), f.Merch("D"));
}

TEST(MerchandiseTaps, HeldPointerSelectsOnceAndAReleaseDoesNot) {
    Taps f;
    auto& input = f.t.world.GetService<Engine::Input>();
    glm::vec3 a = f.camera->WorldToScreenPoint(f.t.Find("A")->GetTransform().Position());
    glm::vec3 b = f.camera->WorldToScreenPoint(f.t.Find("B")->GetTransform().Position());
    input.FeedPointer(true, {a.x, a.y});
    f.t.Step(1);
    input.FeedPointer(true, {b.x, b.y});  // dragged over B while held
    f.t.Step(3);
    input.FeedPointer(false, {b.x, b.y});
    f.t.Step(1);
    EXPECT_EQ(f.Selected(), f.Merch("A"));
}

TEST(MerchandiseTaps, ContinueKeepsTheChoiceWithoutHighlightAndNextVisitNeedsATap) {
    Taps f;
    f.manager->ContinueWithSelection();  // nothing selected yet: ignored
    EXPECT_EQ(f.continues, 0);
    f.TapOn("B");
    f.manager->ContinueWithSelection();
    EXPECT_EQ(f.continues, 1);
    EXPECT_FALSE(f.ContinueShown());
    EXPECT_EQ(f.Fresnel("B"), 0);
    EXPECT_EQ(f.Selected(), f.Merch("B"));
    EXPECT_EQ(f.manager->SelectedMerchandisePreset(), f.manager->merchandisePresets[1]);
    // Taps after CONTINUE, while the stage fades out, choose nothing.
    f.TapOn("A");
    EXPECT_FALSE(f.ContinueShown());
    EXPECT_EQ(f.Fresnel("A"), 0);
    EXPECT_EQ(f.Selected(), f.Merch("B"));
    f.manager->ContinueWithSelection();  // the stage is over: ignored
    EXPECT_EQ(f.continues, 1);
    // Next visit (the studio is shown again): the button stays hidden until a tap, even on the
    // object chosen last time.
    f.t.Find("Merch")->SetActive(false);
    f.t.Step(30);
    f.t.Find("Merch")->SetActive(true);
    EXPECT_FALSE(f.ContinueShown());
    f.TapOn("B");
    EXPECT_TRUE(f.ContinueShown());
    EXPECT_EQ(f.Fresnel("B"), 1);
}

TEST(MerchandiseTaps, SetUpChecksNameThePresetWithoutAFlatTemplate) {
    TestWorld t;
    auto errors = t.Load(R"({"objects": [
      {"id": "cam", "name": "Camera", "components": [{"type": "Camera"}]}, {"id": "btn", "name": "Button"},
      {"name": "M", "components": [{"type": "MerchandiseSelectionManager", "rayCamera": "#cam:Camera", "continueButton": "#btn",
        "merchandisePresets": [{"type": "MerchandisePreset", "folded": "template:templates/print/folded_hoodie.json"}]}]}]})");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].ToString().find("merchandisePresets/0"), std::string::npos)
        << errors[0].ToString();
    EXPECT_NE(errors[0].ToString().find("flat"), std::string::npos) << errors[0].ToString();
}

}  // namespace
