/*
 * Builds a small world from one JSON scene and wraps it in a struct through which tests tap, let
 * time pass and read the result. The leg durations are constants written into the scene and used
 * again in the tests' waiting times, so changing one moves both together. Construction loads the
 * scene, hooks a counter to the transition that ends the stage, then takes one step. A test that
 * needs a shirt chooses the merchandise next, and only then selects patterns and runs the clock.
 */
#pragma once
// A pattern-stage scene: three real pattern presets, the four piece points on a line, a machine
// with two wings, a chosen test merchandise and a camera for the tap that chooses it.

#include <string>

#include "PrintTestSupport.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/print/PatternSelectionManager.h"
#include "game/print/PrintingMachineTurnManager.h"

namespace PrintTest {

// Seconds for the leg between the middle point and the wing, in either direction.
constexpr float MIDDLE = 0.4f;
// Seconds for the outer legs, entry to middle and middle to exit.
constexpr float EDGES = 0.3f;

// Both arguments are pasted into the JSON unquoted, so each must be a valid array of two numbers.
inline std::string PatternScene(const std::string& saturation = "[0.2, 0.6]",
                                const std::string& brightness = "[0.5, 0.9]") {
    // Entry, middle and exit stand at x = -3, 0 and 3. The equal distances keep an arriving and a
    // leaving piece exactly 3 apart, which a test checks; moving one point breaks that.
    return R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"id": "fade", "name": "Fade", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
    {"id": "content", "name": "Buttons", "components": [{"type": "RectTransform", "sizeDelta": [900, 400]}, {"type": "GridLayout"}]},
    {"id": "finish", "name": "Finish", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
    {"id": "continue", "name": "Continue", "active": false}]},
  {"id": "cam", "name": "Camera", "position": [0, 0, -50], "components": [{"type": "Camera"}]},
  {"id": "item", "name": "Item", "position": [0, 0, -45], "components": [{"type": "BoxCollider"},
    {"type": "MeshRenderer", "mesh": {"shape": "box"}}, {"type": "SelectableMerch", "index": 0, "merchRenderer": "#item:MeshRenderer"}]},
  {"name": "GM", "components": [{"type": "GameManager", "patternsCount": 2}]},
  {"name": "Merch", "components": [{"type": "MerchandiseSelectionManager", "rayCamera": "#cam:Camera", "continueButton": "#continue",
    "merchandisePresets": ["asset:print/merch_test.json"], "moveToPrintingTransition": {"image": "#fade:Image"}}]},
  {"id": "points", "name": "Points", "children": [
    {"name": "Entry", "position": [-3, 2, 0]}, {"name": "Middle", "position": [0, 2, 0]},
    {"name": "Wing", "position": [0, 1, 0]}, {"name": "Exit", "position": [3, 2, 0]}]},
  {"id": "body", "name": "Body", "children": [{"name": "Wing0", "position": [0, 1, 0]}, {"name": "Wing1", "position": [0, 1, 0], "euler": [0, -90, 0]}]},
  {"name": "Machine", "components": [{"type": "PrintingMachineTurnManager", "wingsParent": "#body",
    "wingAnimationDatas": [{"wing": "#body/Wing0"}, {"wing": "#body/Wing1", "downEuler": [0, -90, 0], "upEuler": [0, -90, 0]}],
    "goToPatternSelection": {"image": "#fade:Image"}}]},
  {"name": "Patterns", "components": [{"type": "PatternSelectionManager",
    "patternPresets": ["asset:data/patterns/stripes.json", "asset:data/patterns/dots.json", "asset:data/patterns/star.json"],
    "patternButtonTemplate": "template:templates/print/pattern_button.json", "patternButtonsContent": "#content",
    "shirtSaturationRange": )" +
           saturation + R"(, "shirtBrightnessRange": )" + brightness + R"(,
    "instantiateTransform": "#points/Entry", "middleTransform": "#points/Middle", "insideWingTransform": "#points/Wing",
    "destroyTransform": "#points/Exit", "middleDuration": )" +
           std::to_string(MIDDLE) + R"(, "edgesDuration": )" + std::to_string(EDGES) +
           R"(, "finishButton": "#finish:Button",
    "moveToColorSelectionTransition": {"image": "#fade:Image", "duration": 0.1}}]}
]})";
}

struct PatternStage {
    TestSupport::TestWorld t;
    // Points into the world held by t and is valid only as long as that is.
    Orvane::PrintSystem::Patterns::PatternSelectionManager* patterns = nullptr;
    // Counts starts of the colour transition, which shows whether a finish was accepted.
    int colorStages = 0;

    explicit PatternStage(const std::string& scene = PatternScene(), uint64_t seed = 1) : t(seed) {
        t.LoadOk(scene);
        patterns = Orvane::PrintSystem::Patterns::PatternSelectionManager::Instance.Get();
        // The listener captures this, so the counter works only while the struct stays where it
        // was built; do not copy or move a stage.
        patterns->moveToColorSelectionTransition.onStart.AddListener([this] { ++colorStages; });
        t.Step(1);
    }
    // Chooses the test merchandise with a tap through the camera.
    void ChooseMerch() {
        auto& input = t.world.GetService<Engine::Input>();
        // Aims at the position the scene gives the item, so the two must be changed together.
        glm::vec3 p =
            t.Find("Camera")->GetComponent<Engine::Camera>()->WorldToScreenPoint({0, 0, -45});
        input.FeedPointer(true, {p.x, p.y});
        // Press and release are fed in separate steps, so that a frame sees the pointer down
        // before it goes up.
        t.Step(1);
        input.FeedPointer(false, {p.x, p.y});
        t.Step(1);
    }
    // Rounds to the nearest whole step. A plain cast could lose one when a quotient such as 0.3 /
    // 0.01 comes out just below 30.
    void Run(float seconds, float dt = 0.01f) { t.Step(static_cast<int>(seconds / dt + 0.5f), dt); }
    glm::vec3 At(const char* point) {
        return t.Find(std::string("Points/") + point)->GetTransform().Position();
    }
    // Needs a selected piece: before the first tap and after an accepted finish there is none to
    // read.
    glm::vec3 Piece() { return patterns->SelectedPattern()->GetTransform().Position(); }
    bool FinishUsable() {
        return t.Find("Canvas/Finish")->GetComponent<Engine::Button>()->interactable;
    }
};

}  // namespace PrintTest
