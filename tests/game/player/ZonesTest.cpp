// Dwell zones with real trigger volumes and character bodies: the count, re-entry, a single
// action per visit, zero duration, bodies of other tags, and each zone's action and leaving step.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "PlayerTestSupport.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/store/StoreCounter.h"
#include "game/store/printers/PrintersManager.h"
#include "game/tweens/Scale.h"
#include "game/ui/LiftingUI.h"
#include "game/zones/ActivatePrinterZone.h"
#include "game/zones/StoreCounterZone.h"
#include "game/zones/TestZone.h"
#include "game/zones/UpgradeZone.h"

using namespace Engine;
using namespace Orvane::Zones;
using Orvane::StoreSystem::StoreCounter;
using Orvane::StoreSystem::Printers::PrinterController;
using Orvane::StoreSystem::Printers::PrintersManager;
using PlayerTests::ExpectVec;
using PlayerTests::ExpectVec2;
using PlayerTests::LogCapture;
using TestSupport::TestWorld;

namespace {

// Step counts in the tests are durations divided by this: 8 frames for a 1 s dwell, 4 for 0.5 s.
constexpr float DT = 0.125f;  // exact in binary: 16 frames are exactly 2 s
// The volume covers x from -1 to 1 and a body's radius is 0.4, so a body here is well clear of it.
const glm::vec3 OUTSIDE{-6, 0, 0};
const glm::vec3 INSIDE{0, 0, 0};

// Counts the trigger events reaching the zone's object, so a test can tell "no event" from
// "an event that the zone ignored".
class TriggerProbe : public Component {
    ENGINE_TYPE(TriggerProbe)
public:
    int enters = 0, exits = 0;
    // No tag is checked, so the customer's body counts as well as the player's.
    void OnTriggerEnter(Collider&) override { ++enters; }
    void OnTriggerExit(Collider&) override { ++exits; }
};
// Registered so that the scene text can name it; the body is empty because there are no fields to
// read.
ENGINE_REGISTER(TriggerProbe) {}

// A zone volume at the origin and two bodies outside it: the player, and a customer-tagged body on
// the player's layer (so the layer matrix lets its events through).
std::string ZoneScene(const std::string& zoneComponents, const std::string& zoneChildren = "[]") {
    // zoneComponents is pasted straight after the probe's entry, so it has to be empty or begin
    // with a comma; zoneChildren has to be a whole JSON array. The panel rests at y = -300 and its
    // slide takes 0.25 s, two frames of DT.
    return R"({"objects": [
      {"id": "zone", "name": "Zone", "layer": "Zones", "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2], "center": [0, 1, 0]},
        {"type": "TriggerProbe"})" +
           zoneComponents + R"(], "children": )" + zoneChildren + R"(},
      {"name": "Player", "tag": "Player", "layer": "Player", "position": [-6, 0, 0],
       "components": [{"type": "CharacterBody", "center": [0, 0.9, 0], "radius": 0.4, "height": 1.8}]},
      {"name": "Customer", "tag": "Customer", "layer": "Player", "position": [6, 0, 0],
       "components": [{"type": "CharacterBody", "center": [0, 0.9, 0], "radius": 0.4, "height": 1.8}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"id": "panel", "name": "Panel", "components": [
          {"type": "RectTransform", "anchoredPosition": [0, -300], "sizeDelta": [800, 400]}, {"type": "Image"},
          {"type": "LiftingUI", "moveDuration": 0.25, "loopEase": "Linear"}]}]}
    ]})";
}

// Load or AddZone comes first in each test, since the object and probe pointers are null until
// then. After that a test moves bodies with Put and lets Step carry the move to the zone. The
// pointers belong to the world and are good only while it holds the objects.
class ZoneTest : public testing::Test {
protected:
    // Z has to be a component that the loaded zone object really has, because the result of the
    // look-up is dereferenced at once.
    template <class Z>
    Z& Load(const std::string& zoneComponents, const std::string& zoneChildren = "[]") {
        w.LoadOk(ZoneScene(zoneComponents, zoneChildren));
        zoneObject = w.Find("Zone");
        probe = zoneObject->GetComponent<TriggerProbe>();
        w.Step(1, DT);  // starts
        return *zoneObject->GetComponent<Z>();
    }
    // The zones bound to store objects (printers, counters) join the loaded zone object in code,
    // beside its volume, so these tests do not need the store's own scene types.
    template <class Z>
    Z& AddZone(float duration, const std::string& zoneChildren = "[]") {
        // With no zone in the scene text yet, the probe serves as the type Load looks up; its
        // result is not needed.
        Load<TriggerProbe>("", zoneChildren);
        Z& zone = zoneObject->AddComponent<Z>();
        // Load has already stepped, so the zone gets its first frame at the caller's next Step.
        // Callers fill in its remaining references before that.
        zone.duration = duration;
        return zone;
    }
    Orvane::UI::LiftingUI* Panel() {
        return w.Find("Canvas/Panel")->GetComponent<Orvane::UI::LiftingUI>();
    }
    void Put(const char* body, glm::vec3 at) { w.Find(body)->GetTransform().SetPosition(at); }
    void Step(int frames = 1) { w.Step(frames, DT); }
    // Frames stepped until the log shows the test zone's line; -1 when it never does.
    int FramesUntilLoaded(const LogCapture& log, int limit) {
        // One frame at a time, so the result is the exact frame of the action: 16 for a 2 s zone.
        // The log is counted from its creation, so this finds only a first action.
        for (int i = 1; i <= limit; ++i) {
            Step();
            if (log.Count(TestZone::LOADED_LINE) > 0) return i;
        }
        return -1;
    }
    glm::vec2 PanelPosition() {
        return w.Find("Canvas/Panel")->GetComponent<RectTransform>()->anchoredPosition;
    }

    TestWorld w;
    GameObject* zoneObject = nullptr;
    TriggerProbe* probe = nullptr;
};

TEST_F(ZoneTest, LeavingEarlyDiscardsTheCountAndReentryStartsAgain) {
    LogCapture log;
    auto& zone = Load<TestZone>(R"(, {"type": "TestZone", "duration": 2})");
    Put("Player", INSIDE);
    Step(12);  // 1.5 s
    EXPECT_TRUE(zone.ZoneEntered());
    EXPECT_FLOAT_EQ(zone.ProgressNormalized(), 0.75f);
    Put("Player", OUTSIDE);
    Step();
    EXPECT_FALSE(zone.ZoneEntered());
    EXPECT_EQ(zone.ProgressNormalized(), 0.0f);
    EXPECT_EQ(log.Count("Zone Loaded."), 0);
    Put("Player", INSIDE);
    // Had the 1.5 s survived the exit, 4 frames would be enough here.
    EXPECT_EQ(FramesUntilLoaded(log, 40), 16) << "the full 2 s again after re-entering";
    EXPECT_EQ(log.Count("Zone Loaded."), 1);
}

TEST_F(ZoneTest, StayingLongActsOnceAtTheDuration) {
    LogCapture log;
    auto& zone = Load<TestZone>(R"(, {"type": "TestZone", "duration": 2})");
    Put("Player", INSIDE);
    EXPECT_EQ(FramesUntilLoaded(log, 80), 16);
    EXPECT_FALSE(zone.ZoneEntered()) << "done: nothing counted while the player stays";
    // Another 8 s would fit four more dwells, so a count that restarted by itself would show.
    Step(64);  // 10 s in all
    EXPECT_EQ(log.Count("Zone Loaded."), 1);
    EXPECT_EQ(zone.ProgressNormalized(), 0.0f);
    // Leaving and coming back is a new visit.
    Put("Player", OUTSIDE);
    // One frame outside is enough to arm the zone again. Without it both moves would fall between
    // two steps and the exit would go unseen.
    Step();
    Put("Player", INSIDE);
    Step(16);
    EXPECT_EQ(log.Count("Zone Loaded."), 2);
}

TEST_F(ZoneTest, ZeroDurationActsOnTheFirstFrameInside) {
    LogCapture log;
    auto& zone = Load<TestZone>(R"(, {"type": "TestZone", "duration": 0})");
    Step(5);
    EXPECT_EQ(log.Count("Zone Loaded."), 0) << "0 / 0 while idle does not pass the test";
    // 0 / 0 is not a number and an ordering comparison with it is false, so idling cannot reach
    // the end of the dwell. Inside, the first 0.125 s divided by 0 is infinite, which passes at
    // once.
    EXPECT_TRUE(std::isnan(zone.ProgressNormalized()));
    Put("Player", INSIDE);
    EXPECT_EQ(FramesUntilLoaded(log, 5), 1);
    Step(10);
    EXPECT_EQ(log.Count("Zone Loaded."), 1);
}

TEST_F(ZoneTest, ProgressIsHalfWayThroughHalfTheDwell) {
    auto& zone = Load<TestZone>(R"(, {"type": "TestZone", "duration": 4})");
    EXPECT_EQ(zone.ProgressNormalized(), 0.0f);
    Put("Player", INSIDE);
    Step(16);  // 2 s
    EXPECT_FLOAT_EQ(zone.ProgressNormalized(), 0.5f);
}

TEST_F(ZoneTest, BodiesOfOtherTagsCountNothing) {
    LogCapture log;
    auto& zone = Load<TestZone>(R"(, {"type": "TestZone", "duration": 0.5})");
    Put("Customer", INSIDE);
    // 2.5 s is five times the duration, so a customer who counted would have set the zone off.
    Step(20);
    EXPECT_EQ(probe->enters, 1) << "the customer's body did reach the volume";
    EXPECT_FALSE(zone.ZoneEntered());
    EXPECT_EQ(zone.ProgressNormalized(), 0.0f);
    EXPECT_EQ(log.Count("Zone Loaded."), 0);
    // Nor does it reset the player's count when it leaves.
    Put("Player", INSIDE);
    // Two frames are 0.25 s of 0.5 s. The customer leaves during the third, and the count still
    // goes on to 0.375 s, or 0.75; the fourth frame completes it.
    Step(2);
    Put("Customer", OUTSIDE);
    Step();
    EXPECT_EQ(probe->exits, 1);
    EXPECT_FLOAT_EQ(zone.ProgressNormalized(), 0.75f);
    Step();
    EXPECT_EQ(log.Count("Zone Loaded."), 1);
}

// The store-side objects of the printer zone, made in code: the printers registry with one
// printer, the printer kept inactive since only its identity matters here.
struct PrinterSide {
    explicit PrinterSide(World& world) {
        GameObject& managers = world.CreateObject("PrintersManager");
        // Added to an active object, so the manager is already the shared Instance when the
        // constructor ends; the test checks this before it steps again.
        manager = &managers.AddComponent<PrintersManager>();
        GameObject& p = world.CreateObject("Printer");
        // Switched off before the component is added; the other way round the printer would join
        // an active object first.
        p.SetActive(false);
        printer = &p.AddComponent<PrinterController>();
    }
    PrintersManager* manager;
    PrinterController* printer;
};

TEST_F(ZoneTest, PrinterZoneOpensThePanelAndRecordsItsChoiceUntilAnyBodyLeaves) {
    auto& zone = AddZone<ActivatePrinterZone>(1);
    zone.activatePrinterLiftingUI = Panel();
    PrinterSide store(w.world);
    ASSERT_EQ(PrintersManager::Instance.Get(), store.manager);
    zone.printerController = store.printer;

    Put("Player", INSIDE);
    Step(7);
    EXPECT_FALSE(store.manager->currentPrinter) << "nothing before the dwell completes";
    Step(1);
    EXPECT_EQ(store.manager->currentPrinter.Get(), store.printer);
    EXPECT_EQ(store.manager->CurrentPrinterZone().Get(), &zone);
    Step(3);  // 0.375 s > moveDuration
    ExpectVec2(PanelPosition(), {0, 300});

    // Another body walks through: its leaving runs the zone's leaving actions.
    Put("Customer", INSIDE);
    Step();
    Put("Customer", OUTSIDE);
    Step(3);
    ExpectVec2(PanelPosition(), {0, -300});
    EXPECT_FALSE(store.manager->currentPrinter);
    EXPECT_FALSE(store.manager->CurrentPrinterZone());
    EXPECT_FALSE(zone.ZoneEntered()) << "still done while the player stands inside";
    Step(16);
    EXPECT_FALSE(store.manager->currentPrinter) << "no second action on the same visit";

    // The player's own leaving, then a new visit.
    Put("Player", OUTSIDE);
    Step();
    Put("Player", INSIDE);
    Step(8);
    EXPECT_EQ(store.manager->currentPrinter.Get(), store.printer);
}

// The design handed over: the chosen printer's zone goes, unless it is one that lets the player
// design again; either way the choice is forgotten.
TEST(PrinterZone, GoesOnceItsPrinterHasTheDesignUnlessItStays) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "a zone that stays" : "a zone that goes");
        TestWorld t;
        PrinterSide store(t.world);
        GameObject& zoneObject = t.world.CreateObject("PrinterZone");
        zoneObject.SetActive(false);  // only its choice matters here
        auto& zone = zoneObject.AddComponent<ActivatePrinterZone>();
        zone.keepAfterDesign = keep;
        zone.printerController = store.printer;
        Ref<GameObject> kept = &zoneObject;
        store.manager->ChooseInZone(zone.printerController, zone);
        EXPECT_EQ(store.manager->CurrentPrinterZone().Get(), &zone);
        store.manager->HandOverDesign();
        t.Step();
        EXPECT_EQ(static_cast<bool>(kept), keep);
        EXPECT_FALSE(store.manager->currentPrinter);
        EXPECT_FALSE(store.manager->CurrentPrinterZone());
    }
}

TEST_F(ZoneTest, UpgradeZoneOpensAndClosesItsPanel) {
    auto& zone = Load<UpgradeZone>(
        R"(, {"type": "UpgradeZone", "duration": 0.5, "activatePrinterLiftingUI": "#panel:LiftingUI"})");
    (void)zone;
    Put("Player", INSIDE);
    Step(2);
    ExpectVec2(PanelPosition(), {0, -300});
    Step(2 + 3);  // action at 0.5 s, then at least 0.25 s of slide
    ExpectVec2(PanelPosition(), {0, 300});
    Put("Player", OUTSIDE);
    Step(3);
    ExpectVec2(PanelPosition(), {0, -300});
}

// The counter zone's effect: a pulsing scale tween with two particle systems under it.
const char* VFX_CHILDREN = R"([{"name": "Vfx", "components": [
      {"type": "Scale", "scaleType": 1, "amount": [0.5, 0.5, 0.5], "loopCount": -1, "loopType": "Yoyo",
       "loopDuration": 0.4, "loopEase": "Linear", "playOnAwake": true}],
    "children": [{"name": "P1", "components": [{"type": "ParticleSystem"}]},
                 {"name": "P2", "components": [{"type": "ParticleSystem"}]}]}])";

TEST_F(ZoneTest, CounterZoneSupervisesWithItsEffectAndColoursUntilABodyLeaves) {
    auto& zone = AddZone<StoreCounterZone>(1, VFX_CHILDREN);
    GameObject& counterObject = w.world.CreateObject("Counter");
    counterObject.SetActive(false);
    auto& counter = counterObject.AddComponent<StoreCounter>();
    zone.storeCounter = &counter;
    Transform& vfx = w.Find("Zone/Vfx")->GetTransform();
    auto* scale = w.Find("Zone/Vfx")->GetComponent<Orvane::Tweens::Scale>();
    auto* p1 = w.Find("Zone/Vfx/P1")->GetComponent<ParticleSystem>();
    auto* p2 = w.Find("Zone/Vfx/P2")->GetComponent<ParticleSystem>();
    zone.vfxScale = scale;
    zone.colorByParticlesSupervised.entries = {{p1, Color(0, 1, 0, 1)}, {p2, Color(0, 0, 1, 1)}};
    zone.colorByParticlesUnsupervised.entries = {{p1, Color(1, 0, 0, 1)},
                                                 {p2, Color(0.5f, 0.5f, 0.5f, 1)}};
    const Color sceneColor = p1->startColor;

    Put("Player", INSIDE);
    Step(7);
    EXPECT_FALSE(counter.isSupervised);
    EXPECT_EQ(p1->startColor, sceneColor)
        << "colours stay as the scene sets them until the zone acts";
    EXPECT_GT(vfx.LocalScale().x, 1.0f) << "the effect pulses";
    // Kept to tell the pulse apart from the tween played on leaving, and to see that it has
    // stopped.
    const Tween pulse = scale->Tweener();
    Step(1);
    EXPECT_TRUE(counter.isSupervised);
    EXPECT_EQ(p1->startColor, Color(0, 1, 0, 1));
    EXPECT_EQ(p2->startColor, Color(0, 0, 1, 1));
    // Smoothly rewound: it eases back to where it started and stops there.
    const float atAction = vfx.LocalScale().x;
    Step(1);
    EXPECT_LT(vfx.LocalScale().x, atAction + 1e-4f);
    Step(16);
    ExpectVec(vfx.LocalScale(), {1, 1, 1}, 1e-4f);
    EXPECT_FALSE(pulse.IsPlaying());
    // 0.5 s is one 0.4 s leg and a quarter of the next, so a pulse still running would be caught
    // away from rest.
    Step(4);
    ExpectVec(vfx.LocalScale(), {1, 1, 1}, 1e-4f, "stays at rest while supervised");

    Put("Player", OUTSIDE);
    Step();
    EXPECT_FALSE(counter.isSupervised);
    EXPECT_EQ(p1->startColor, Color(1, 0, 0, 1));
    EXPECT_EQ(p2->startColor, Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_NE(scale->Tweener(), pulse) << "a new tween is played on leaving";
    EXPECT_TRUE(scale->Tweener().IsPlaying());
    // The new tween sets out from rest in the frame of leaving, so growth is looked for one frame
    // later.
    Step(1);
    EXPECT_GT(vfx.LocalScale().x, 1.0f);
}

TEST(ZoneSetUp, MissingPanelsOrEffectsAndNegativeDurationsStopTheLoad) {
    // Each case has one thing wrong and the test wants exactly one error. A field given as null
    // counts as present: the first case passes null for printerController and is faulted only for
    // the panel.
    struct Case {
        const char* component;
        const char* message;
    } cases[] = {
        {R"({"type": "ActivatePrinterZone", "duration": 1, "printerController": null})",
         "missing required field \"activatePrinterLiftingUI\""},
        {R"({"type": "ActivatePrinterZone", "duration": 1, "activatePrinterLiftingUI": "#panel:LiftingUI"})",
         "missing required field \"printerController\""},
        {R"({"type": "UpgradeZone", "duration": 1})",
         "missing required field \"activatePrinterLiftingUI\""},
        {R"({"type": "StoreCounterZone", "duration": 1, "storeCounter": null})",
         "missing required field \"vfxScale\""},
        {R"({"type": "TestZone", "duration": -2})",
         "expected a value from 0 to 600 for \"duration\", got -2"},
        {R"({"type": "UpgradeZone", "duration": -0.5, "activatePrinterLiftingUI": "#panel:LiftingUI"})",
         "expected a value from 0 to 600"},
    };
    for (const Case& c : cases) {
        // A fresh world for each case, with a panel under the same id so that the reference in the
        // component text can resolve.
        TestWorld w;
        auto errors = w.Load(std::string(R"({"objects": [
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [{"id": "panel", "name": "Panel",
              "components": [{"type": "RectTransform"}, {"type": "LiftingUI", "moveDuration": 0.3}]}]},
            {"name": "Zone", "components": [)") +
                             c.component + "]}]}");
        ASSERT_EQ(errors.size(), 1u) << c.component;
        EXPECT_NE(errors[0].ToString().find(c.message), std::string::npos) << errors[0].ToString();
        // A failed load leaves nothing behind, not even the Canvas, which had no error of its own.
        EXPECT_EQ(w.world.ObjectCount(), 0u);
    }
}

}  // namespace
