// The object templates the store scene uses: the player character, the idle camera rig, the zones
// with their rings and the HUD pieces, loaded as the scene would load them and run together.

#include <gtest/gtest.h>

#include <string>

#include "PlayerTestSupport.h"
#include "engine/data/Project.h"
#include "engine/physics/CharacterBody.h"
#include "engine/render/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/camera/FollowTarget.h"
#include "game/core/GameManager.h"
#include "game/player/PlayerMovement.h"
#include "game/store/printers/PrintersManager.h"
#include "game/tweens/Scale.h"
#include "game/ui/ButtonScaler.h"
#include "game/ui/LiftingUI.h"
#include "game/ui/MoneyUI.h"
#include "game/zones/ActivatePrinterZone.h"
#include "game/zones/StoreCounterZone.h"
#include "game/zones/TestZone.h"
#include "game/zones/UpgradeZone.h"
#include "game/zones/ZoneProgressDisplay.h"

using namespace Engine;
using PlayerTests::ExpectVec;
using PlayerTests::ExpectVec2;
using TestSupport::TestWorld;

namespace {

// At this step 60 frames are one simulated second, so the frame counts below read as time: 30
// frames are 0.5 s and 72 are 1.2 s.
constexpr float DT = 1.0f / 60.0f;

// The player and its camera on a floor, with a stick, and `extra` objects.
std::string StoreScene(const std::string& extra) {
    // `extra` is spliced into the top-level object array right after the Canvas, so a non-empty
    // value must begin with a comma and hold complete objects. "#id" references may point forward:
    // the camera names "#player" before the player is declared. The Canvas brings the stick the
    // player reads and the panel that zones in `extra` can reach as "#panel".
    return R"({"objects": [
      {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
      {"template": "templates/player/IdleCamera.json", "name": "IdleCamera", "overrides": {"FollowTarget.target": "#player"}},
      {"template": "templates/player/Player.json", "id": "player", "name": "Player", "position": [0, 0, -4],
       "overrides": {"PlayerMovement.joystick": "#stick:Joystick"}},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"id": "stick", "name": "Stick", "components": [{"type": "Joystick"}]},
        {"template": "templates/ui/ActivatePrinterPanel.json", "id": "panel", "name": "ActivatePrinterPanel"},
        {"template": "templates/ui/MoneyDisplay.json", "name": "MoneyDisplay"}]})" +
           extra + "]}";
}

// Checks what other objects rely on in the player template: its tag, its layer and the names of
// its children. The layer is compared through the project's own name table, so renumbering layers
// does not break the test.
TEST(Templates, PlayerIsATaggedBodyWithLimbsAnAnchorAndAHiddenMarker) {
    TestWorld w;
    w.LoadOk(StoreScene(""));
    GameObject* player = w.Find("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->Tag(), "Player");
    EXPECT_EQ(player->Layer(), w.assets.Project().LayerIndex("Player"));
    EXPECT_NE(player->GetComponent<CharacterBody>(), nullptr);
    EXPECT_NE(player->GetComponent<Orvane::PlayerSystem::PlayerMovement>(), nullptr);
    for (const char* child :
         {"Body", "LeftLeg", "RightLeg", "LeftArm", "RightArm", "StackAnchor", "FullMarker"})
        EXPECT_NE(player->GetTransform().Find(child), nullptr) << child;
    EXPECT_FALSE(w.Find("Player/FullMarker")->ActiveSelf()) << "shown only when the stack is full";
}

// Half a second of idling comes first, so that the leg rotation and camera position taken as
// baselines are those of a standing player. The stick is then held for two stretches of 30 frames,
// one for the run clip to blend in and one to measure the swing.
TEST(Templates, StickRunsThePlayerWithItsRunClipAndTheCameraTrailsIt) {
    TestWorld w;
    w.LoadOk(StoreScene(""));
    PlayerTests::ScriptedInput input(w.world);
    w.Step(30, DT);
    Transform& leg = w.Find("Player/LeftLeg")->GetTransform();
    const glm::quat rest = leg.LocalRotation();
    auto* animator = w.Find("Player")->GetComponent<Animator>();
    const float cameraBefore = w.Find("IdleCamera")->GetTransform().Position().z;
    // Fed directly instead of queued with At(), and not repeated: the value has to hold over all
    // the following steps for the distance below to come out.
    input.Stick({0, 1});
    w.Step(30, DT);
    EXPECT_TRUE(animator->GetBool("Running"));
    EXPECT_GT(animator->ClipWeight("Running"), 0.9f);
    float swing = 0.0f;
    // A swinging leg passes through its rest pose, so a single sample could read almost zero.
    // Stepping one frame at a time and keeping the largest angle makes the result independent of
    // where the clip happens to be.
    for (int i = 0; i < 30; ++i) {
        w.Step(1, DT);
        swing = std::max(swing, Rotation::Angle(leg.LocalRotation(), rest));
    }
    EXPECT_GT(swing, 20.0f) << "the legs swing while running";
    const glm::vec3 player = w.Find("Player")->GetTransform().Position();
    // Both running stretches count: 30 + 30 frames are 1 s, so the player goes from z = -4 to
    // about z = 1. The tolerance allows 5 cm, less than one frame of travel at this speed (about 8
    // cm).
    EXPECT_NEAR(player.z, -4.0f + 5.0f * 1.0f, 0.05f) << "5 m/s for a second";
    const auto* follow = w.Find("IdleCamera")->GetComponent<Orvane::CameraSystem::FollowTarget>();
    const glm::vec3 camera = w.Find("IdleCamera")->GetTransform().Position();
    // The camera eases after its target, so it is compared with the ideal spot, player plus
    // offset, within 2 m and not for equality.
    EXPECT_LT(glm::length(camera - (player + follow->offset)), 2.0f) << "trails close behind";
    EXPECT_GT(camera.z, cameraBefore + 2.0f) << "and has moved along";
}

// Follows one visit through four cooperating objects: the zone counts the dwell, its ring shows
// the progress, the panel slides up and PrintersManager remembers the printer and the zone that
// chose it. Leaving must undo the panel and the choice.
TEST(Templates, PlayerWalkedIntoThePrinterZoneOpensThePanelAndRecordsThePrinter) {
    TestWorld w;
    w.LoadOk(StoreScene(R"(,
      {"name": "PrintersManager", "components": [{"type": "PrintersManager", "printerControllers": ["#printer:PrinterController"]}]},
      {"template": "templates/store/printer.json", "id": "printer", "name": "Printer", "position": [3, 0, 3.5]},
      {"template": "templates/zones/ActivatePrinterZone.json", "name": "PrinterZone", "position": [0, 0, 2],
       "overrides": {"ActivatePrinterZone.activatePrinterLiftingUI": "#panel:LiftingUI",
                     "ActivatePrinterZone.printerController": "#printer:PrinterController"}})"));
    PlayerTests::ScriptedInput input(w.world);
    using Orvane::StoreSystem::Printers::PrintersManager;
    auto* zone = w.Find("PrinterZone")->GetComponent<Orvane::Zones::ActivatePrinterZone>();
    auto* ring = w.Find("PrinterZone/Ring")->GetComponent<Orvane::Zones::ZoneProgressDisplay>();
    auto* panel = w.Find("Canvas/ActivatePrinterPanel")->GetComponent<RectTransform>();
    w.Step(10, DT);
    input.Stick({0, 1});
    // 1.2 s at 5 m/s is 6 m, which takes the player from z = -4 to z = 2, the centre of the zone.
    w.Step(72, DT);  // 1.2 s at 5 m/s: into the zone
    input.Stick({0, 0});
    EXPECT_TRUE(zone->ZoneEntered());
    w.Step(1, DT);
    EXPECT_GT(ring->ShownDegrees(), 0) << "the ring fills while the player waits";
    // The choice must still be empty here: it belongs to the end of the dwell, not to entering.
    EXPECT_FALSE(PrintersManager::Instance->currentPrinter);
    // 90 frames are 1.5 s, more than the 1.35 s that dwell and slide take together, so the panel
    // is at rest when its position is compared.
    w.Step(90, DT);  // the rest of the 1 s dwell and the 0.35 s slide
    EXPECT_EQ(PrintersManager::Instance->currentPrinter.Get(),
              w.Find("Printer")->GetComponent<Orvane::StoreSystem::Printers::PrinterController>());
    EXPECT_EQ(PrintersManager::Instance->CurrentPrinterZone().Get(), zone);
    EXPECT_EQ(ring->ShownDegrees(), 0);
    ExpectVec2(panel->anchoredPosition, {0, 260});
    // Walking out slides the panel back down and forgets the choice.
    input.Stick({0, -1});
    // One second of walking back covers 5 m, to about z = -3, leaving time for both the exit and
    // the slide down.
    w.Step(60, DT);
    EXPECT_FALSE(PrintersManager::Instance->currentPrinter);
    ExpectVec2(panel->anchoredPosition, {0, -260});
}

TEST(Templates, EveryZoneTemplateLoadsWithItsRingUnderIt) {
    // Declared before the world so that it is already listening during the load and is destroyed
    // after the world, catching every line in between. The count of exactly one line below depends
    // on this.
    PlayerTests::LogCapture log;
    TestWorld w;
    w.LoadOk(StoreScene(R"(,
      {"template": "templates/upgrades/UpgradesPanel.json", "id": "upgrades", "name": "UpgradesPanel"},
      {"name": "Counter", "active": false},
      {"template": "templates/zones/UpgradeZone.json", "name": "UpgradeZone", "position": [-6, 0, 0],
       "overrides": {"UpgradeZone.activatePrinterLiftingUI": "#upgrades:LiftingUI"}},
      {"template": "templates/zones/TestZone.json", "name": "TestZone", "position": [6, 0, 0]},
      {"template": "templates/zones/StoreCounterZone.json", "name": "CounterZone", "position": [0, 0, 6]})"));
    w.Step(2, DT);
    for (const char* zone : {"UpgradeZone", "TestZone", "CounterZone"}) {
        auto* ring =
            w.Find(std::string(zone) + "/Ring")->GetComponent<Orvane::Zones::ZoneProgressDisplay>();
        ASSERT_NE(ring, nullptr) << zone;
        // The scene text sets no zone on the rings, so this shows that each ring ends up bound to
        // the zone component of the object it hangs under.
        EXPECT_EQ(ring->zone.Get(), w.Find(zone)->GetComponent<Orvane::Zones::ZoneBase>()) << zone;
        EXPECT_EQ(w.Find(zone)->Layer(), w.assets.Project().LayerIndex("Zones")) << zone;
    }
    // The counter zone's counter is left to the scene; here it is not set, and the zone says so.
    ASSERT_EQ(log.lines.size(), 1u);
    // The whole text is compared because the message has to name the object and the field that the
    // scene must fill in.
    EXPECT_EQ(log.lines[0],
              "zone \"CounterZone\": \"storeCounter\" is not set; the zone acts without it (set it "
              "in the scene)");
    auto* counterZone = w.Find("CounterZone")->GetComponent<Orvane::Zones::StoreCounterZone>();
    EXPECT_EQ(counterZone->colorByParticlesSupervised.size(), 1u);
    // No body has entered, so the pulse has to start by itself and not from a zone event.
    EXPECT_TRUE(counterZone->vfxScale->Tweener().IsPlaying())
        << "the effect pulses while unsupervised";
}

// The gain range [5, 6] makes the sale predictable: the expected "5" holds only if the upper bound
// is never drawn.
TEST(Templates, MoneyDisplayIsTheGlobalLabelThatASaleRefreshes) {
    TestWorld w;
    w.LoadOk(StoreScene(
        R"(, {"name": "GameManager", "components": [{"type": "GameManager", "moneyGainRange": [5, 6]}]})"));
    w.Step(1, DT);
    ASSERT_NE(Orvane::UI::MoneyUI::Instance.Get(), nullptr);
    auto* label = w.Find("Canvas/MoneyDisplay/Value")->GetComponent<Text>();
    EXPECT_EQ(label->text, "0");
    Orvane::GameManager::Instance->ItemSold();
    // Read without a step in between, so the sale itself must refresh the label. The scale punch
    // is a tween and needs the frames stepped below before it shows.
    EXPECT_EQ(label->text, "5");
    w.Step(3, DT);
    EXPECT_GT(w.Find("Canvas/MoneyDisplay")->GetTransform().LocalScale().x, 1.0f);
    auto* button = w.Find("Canvas/ActivatePrinterPanel/PrintButton");
    EXPECT_NE(button->GetComponent<Orvane::UI::ButtonScaler>(), nullptr);
}

// A sale floats "+N" under the display; a second sale while it floats adds up, and the label
// rises, fades out and is hidden when done. Spending shows nothing.
TEST(Templates, MoneyDisplayFloatsTheGainOfASale) {
    // Timeline in frames: a sale, a second one 6 frames (0.1 s) later, a look at the motion 20
    // frames after that, and 60 more for the float to end. The second sale has to fall inside the
    // first float, or the label would start over at "+5".
    TestWorld w;
    w.LoadOk(StoreScene(
        R"(, {"name": "GameManager", "components": [{"type": "GameManager", "moneyGainRange": [5, 6]}]})"));
    w.Step(1, DT);
    GameObject* gain = w.Find("Canvas/MoneyDisplay/Gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_FALSE(gain->ActiveSelf()) << "hidden until money comes in";
    auto* text = gain->GetComponent<Text>();
    auto* rect = gain->GetComponent<RectTransform>();
    const glm::vec2 start = rect->anchoredPosition;
    auto* game = Orvane::GameManager::Instance.Get();
    game->ItemSold();
    w.Step(6, DT);
    ASSERT_TRUE(gain->ActiveSelf());
    EXPECT_EQ(text->text, "+5");
    game->ItemSold();
    EXPECT_EQ(text->text, "+10") << "a sale while the first still floats adds up";
    w.Step(20, DT);
    EXPECT_GT(rect->anchoredPosition.y, start.y) << "rises";
    EXPECT_LT(text->color.a, 1.0f) << "fades";
    w.Step(60, DT);
    EXPECT_FALSE(gain->ActiveSelf()) << "gone once it has floated";
    // Money goes from 10 to 3. Writing the field does not go through a sale, so the display is
    // told by hand, and the drop must not bring the label back.
    game->money -= 7;  // spending
    Orvane::UI::MoneyUI::Instance->UpdateValue();
    w.Step(2, DT);
    EXPECT_FALSE(gain->ActiveSelf());
    game->ItemSold();
    w.Step(1, DT);
    // Money is now 3 + 5 = 8, yet the label shows "+5": neither the total nor the earlier "+10"
    // may leak into a new float.
    EXPECT_EQ(text->text, "+5") << "a new float starts from the new sale alone";
    EXPECT_GT(text->color.a, 0.99f) << "fully shown again";
}

// The override path reaches through the panel template to its child button, and its target lives
// outside the template, so only the scene can make this link. The test checks the link and does
// not press the button.
TEST(Templates, ThePrintButtonIsWiredByTheSceneToStartThePrintingMode) {
    TestWorld w;
    w.LoadOk(R"({"objects": [
      {"id": "game", "name": "GameManager", "components": [{"type": "GameManager"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"template": "templates/ui/ActivatePrinterPanel.json", "name": "ActivatePrinterPanel",
         "overrides": {"PrintButton/Button.onClick": [{"target": "#game:GameManager", "call": "GoToPrinting"}]}}]}]})");
    auto* button = w.Find("Canvas/ActivatePrinterPanel/PrintButton")->GetComponent<Button>();
    ASSERT_NE(button, nullptr);
    // An assertion that ends the test, since the next check indexes the first entry.
    ASSERT_EQ(button->onClick.persistent.size(), 1u);
    EXPECT_EQ(button->onClick.persistent[0].component.Get(),
              w.Find("GameManager")->GetComponent<Orvane::GameManager>());
    // Calls from scene data sit in `persistent` and are not part of this count; the one listener
    // is added in code.
    EXPECT_EQ(button->onClick.ListenerCount(), 1u) << "the punch hooked by its scaler";
}

}  // namespace
