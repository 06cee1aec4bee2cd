// The first-time guide in the game scene: it points at an activation zone, then the printed
// shirts, then a shelf, then a counter, then the upgrade corner (once an upgrade is affordable),
// then a second printer, each step ending when the player has done it, and then goes away for
// good. On the screen the marker stands over its ring and the floor compass clear of the
// player's body; the hint to drag shows until the player first walks.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "game/core/GameManager.h"
#include "game/guide/GuideArrow.h"
#include "game/print/MerchandisePreset.h"
#include "game/store/printers/PrinterController.h"
#include "game/store/stack/Carrier.h"
#include "game/store/stack/ShelfController.h"
#include "game/store/stack/StackableShirt.h"
#include "game/upgrades/UpgradesManager.h"
#include "support/TestScene.h"

using namespace Orvane;
using Orvane::StoreSystem::Printers::PrinterController;
using Orvane::StoreSystem::StackSystem::Carrier;
using Orvane::StoreSystem::StackSystem::ShelfController;
using Orvane::StoreSystem::StackSystem::StackableShirt;
using Orvane::UI::GuideArrow;
using Orvane::UI::GuideStep;

namespace {

float Flat(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

struct GameScene {
    GameScene() {
        std::ifstream in(TestSupport::AssetsDir() / "scenes" / "game.json");
        std::stringstream text;
        text << in.rdbuf();
        w.LoadOk(text.str());
        w.world.GetService<Engine::Input>().SetScreenSize({540, 960});
        guide = w.Find("Guide")->GetComponent<GuideArrow>();
        marker = w.Find("Guide/Marker");
        compass = w.Find("Guide/Compass");
        player = w.Find("Player");
        carrier = player->GetComponent<Carrier>();
    }
    void Step(int frames = 1) { w.Step(frames, 1.0f / 60.0f); }
    // Puts the player at a point; the camera and everything else follow in the next frames.
    void PlaceTheBodyAt(glm::vec3 p) { player->GetTransform().SetPosition(p); }

    TestSupport::TestWorld w;
    GuideArrow* guide = nullptr;
    Engine::GameObject* marker = nullptr;
    Engine::GameObject* compass = nullptr;
    Engine::GameObject* player = nullptr;
    Carrier* carrier = nullptr;
};

TEST(GuideArrow, LeadsThroughTheFirstLoopOfTheStoreAndThenGoes) {
    GameScene g;
    g.Step();
    ASSERT_EQ(g.guide->Step(), GuideStep::ActivatePrinter);
    // The nearest activation zone to where the player starts.
    const glm::vec3 start = g.player->GetTransform().Position();
    glm::vec3 nearest{0.0f};
    float best = 1e9f;
    for (const char* name :
         {"Store/PrinterZone0", "Store/PrinterZone1", "Store/PrinterZone2", "Store/PrinterZone3"}) {
        const glm::vec3 p = g.w.Find(name)->GetComponent<Engine::Collider>()->WorldCenter();
        if (Flat(p, start) < best) best = Flat(p, start), nearest = p;
    }
    EXPECT_LT(Flat(g.guide->Target(), nearest), 1e-3f);
    EXPECT_TRUE(g.marker->ActiveSelf());
    EXPECT_LT(Flat(g.marker->GetTransform().Position(), nearest), 1e-3f) << "hovers over it";
    EXPECT_GT(g.marker->GetTransform().Position().y, 0.1f) << "above the floor";
    ASSERT_TRUE(g.compass->ActiveSelf()) << "the zone is far: the compass shows the way";
    const glm::vec3 toTarget = g.guide->Target() - start;
    const glm::vec3 toCompass = g.compass->GetTransform().Position() - start;
    EXPECT_GT(glm::dot(glm::normalize(glm::vec2(toTarget.x, toTarget.z)),
                       glm::normalize(glm::vec2(toCompass.x, toCompass.z))),
              0.99f);
    EXPECT_GT(glm::dot(g.compass->GetTransform().Forward(),
                       glm::normalize(glm::vec3(toTarget.x, 0, toTarget.z))),
              0.99f)
        << "the compass points at the target";

    // Printer 3 gets a design: next, its shirts.
    auto* printer = g.w.Find("Store/Printer3")->GetComponent<PrinterController>();
    std::vector<Engine::LoadError> errors;
    auto preset = std::dynamic_pointer_cast<PrintSystem::MerchandisePreset>(
        g.w.assets.LoadAsset("data/merch_tshirt.json", errors));
    ASSERT_TRUE(preset && errors.empty());
    printer->ActivatePrinter(preset, std::make_shared<Engine::Material>());
    g.Step();
    ASSERT_EQ(g.guide->Step(), GuideStep::PickUpShirts);
    EXPECT_LT(Flat(g.guide->Target(), printer->shirtsZoneData.zone->GetTransform().Position()),
              1e-3f);

    // Standing next to the target hides the compass, the marker stays.
    g.PlaceTheBodyAt(g.guide->Target() + glm::vec3(1, 0, 0));
    g.Step();
    EXPECT_FALSE(g.compass->ActiveSelf());
    EXPECT_TRUE(g.marker->ActiveSelf());

    // A shirt in the stack: next, a shelf.
    g.Step(60 * 4);  // a cycle and a throw
    StackableShirt* shirt = nullptr;
    for (const auto& o : g.w.world.Objects())
        if (auto* s = o->GetComponent<StackableShirt>(); s && s->parentPrinter) shirt = s;
    ASSERT_NE(shirt, nullptr);
    g.PlaceTheBodyAt({-8, 0, -9});  // well away from the zone, so nothing else is picked up
    g.Step();
    g.carrier->AddShirtToStack(*shirt);
    g.Step();
    ASSERT_EQ(g.guide->Step(), GuideStep::StockShelf);
    ASSERT_NE(g.w.Find("Store/Shelf0"), nullptr);

    // The shirt on a shelf: next, a counter.
    auto* shelf = g.w.Find("Store/Shelf0")->GetComponent<ShelfController>();
    g.carrier->AddShirtToShelf(*shelf);
    g.Step();
    ASSERT_EQ(g.guide->Step(), GuideStep::SellAtCounter);
    EXPECT_LT(Flat(g.guide->Target(),
                   g.w.Find("Store/CounterAZone")->GetComponent<Engine::Collider>()->WorldCenter()),
              1e-3f)
        << "the second counter is not built yet";

    // The first sale: next, an upgrade, shown once the money covers one.
    GameManager::Instance.Get()->ItemSold();
    g.Step();
    ASSERT_EQ(g.guide->Step(), GuideStep::BuyUpgrade);
    GameManager::Instance.Get()->money = 0;
    g.Step();
    EXPECT_FALSE(g.marker->ActiveSelf()) << "no upgrade is affordable yet";
    auto* upgrades = UpgradeSystem::UpgradesManager::Instance.Get();
    ASSERT_NE(upgrades, nullptr);
    UpgradeSystem::UpgradeBase* first = upgrades->upgrades.at(0).Get();
    GameManager::Instance.Get()->money = first->NextLevelCost();
    g.Step();
    ASSERT_TRUE(g.marker->ActiveSelf());
    EXPECT_LT(Flat(g.guide->Target(),
                   g.w.Find("Store/UpgradeZone")->GetComponent<Engine::Collider>()->WorldCenter()),
              1e-3f);
    upgrades->TryUpgrade(*first);
    g.Step();
    ASSERT_EQ(g.guide->Step(), GuideStep::NextPrinter);
    EXPECT_TRUE(g.marker->ActiveSelf());
    EXPECT_EQ(
        g.w.Find("Store/PrinterZone3")->ActiveSelf() &&
            Flat(g.guide->Target(),
                 g.w.Find("Store/PrinterZone3")->GetComponent<Engine::Collider>()->WorldCenter()) <
                1e-3f,
        false)
        << "a printing printer's zone is no target";

    // A second printer printing ends the guide.
    g.w.Find("Store/Printer0")
        ->GetComponent<PrinterController>()
        ->ActivatePrinter(preset, std::make_shared<Engine::Material>());
    g.Step();
    EXPECT_EQ(g.guide->Step(), GuideStep::Done);
    EXPECT_FALSE(g.marker->ActiveSelf());
    EXPECT_FALSE(g.compass->ActiveSelf());
    EXPECT_FALSE(g.guide->Enabled());
}

// What the player sees: standing a few steps from each activation zone, the marker's tip is
// drawn on the ring (not on the printer behind it); from every side the compass lies clear of
// the player's body; and the hint to drag goes once the player has walked.
TEST(GuideArrow, OnTheScreenTheMarkerIsOnItsRingAndTheCompassClearOfThePlayer) {
    GameScene g;
    g.Step();
    EXPECT_TRUE(g.w.Find("Canvas/WalkHint")->ActiveSelf()) << "a new player is told to drag";
    const Engine::Camera* camera = Engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    auto screen = [&](glm::vec3 p) { return glm::vec2(camera->WorldToScreenPoint(p)); };

    for (const char* name :
         {"Store/PrinterZone0", "Store/PrinterZone1", "Store/PrinterZone2", "Store/PrinterZone3"}) {
        SCOPED_TRACE(name);
        const glm::vec3 ring = g.w.Find(name)->GetTransform().Position();
        const std::string printerName =
            std::string("Store/Printer") + name[std::string(name).size() - 1];
        const glm::vec3 printer =
            g.w.Find(printerName)->GetTransform().Position() + glm::vec3(0, 0.7f, 0);
        g.PlaceTheBodyAt(ring + glm::vec3(0.3f, 0, -3.2f));
        g.Step(90);  // the camera settles behind the player
        ASSERT_LT(Flat(g.guide->Target(), ring), 1e-3f);
        // The tip at the lowest point of the bob, and at its highest.
        for (float lift : {0.0f, g.guide->bobHeight}) {
            const glm::vec2 at =
                screen(g.guide->Target() + glm::vec3(0, g.guide->hoverHeight + lift, 0));
            const float toRing = glm::length(at - screen(ring));
            const float toPrinter = glm::length(at - screen(printer));
            EXPECT_LT(toRing, toPrinter)
                << "the marker reads as over the printer, not its ring (bob " << lift << ")";
        }
    }

    // The compass from each side of a target: never over the body, head to feet.
    const glm::vec3 target = g.w.Find("Store/PrinterZone1")->GetTransform().Position();
    const glm::vec3 offsets[] = {
        {0, 0, -6}, {0, 0, -4}, {5, 0, -3}, {-3.5f, 0, -4.5f}, {4.5f, 0, -1}};
    int shown = 0;
    for (const glm::vec3& off : offsets) {
        SCOPED_TRACE(testing::Message() << "player " << off.x << ", " << off.z << " from the zone");
        g.PlaceTheBodyAt(target + off);
        g.Step(90);
        if (!g.compass->ActiveSelf()) continue;
        ++shown;
        const glm::vec3 feet = g.player->GetTransform().Position();
        const glm::vec2 top = screen(feet + glm::vec3(0, 2.0f, 0)), bottom = screen(feet);
        const float halfWidth = glm::length(screen(feet + glm::vec3(0.45f, 1.0f, 0)) -
                                            screen(feet + glm::vec3(0, 1.0f, 0)));
        // The compass's flat triangle: its two back corners and its tip.
        const Engine::Transform& k = g.compass->GetTransform();
        for (const glm::vec3 local :
             {glm::vec3(-0.5f, 0, -0.25f), glm::vec3(0.5f, 0, -0.25f), glm::vec3(0, 0, 0.55f)}) {
            const glm::vec2 c = screen(k.Position() + k.Right() * local.x + k.Forward() * local.z);
            const bool overBody =
                c.y > top.y && c.y < bottom.y && std::abs(c.x - bottom.x) < halfWidth;
            EXPECT_FALSE(overBody) << "compass corner at " << c.x << ", " << c.y << "; body from "
                                   << top.y << " to " << bottom.y;
        }
    }
    EXPECT_GE(shown, 3) << "the compass hardly showed: the check says little";
    EXPECT_FALSE(g.w.Find("Canvas/WalkHint")->ActiveSelf()) << "the player has walked";
}

TEST(GuideArrow, SetUpNeedsItsMarkerAndSomethingToPointAt) {
    const std::string at = "/objects/0/components/0";
    // Missing references are named in the message at the component.
    {
        TestSupport::TestWorld w;
        auto errors =
            w.Load(R"({"objects": [{"name": "G", "components": [{"type": "GuideArrow"}]}]})");
        ASSERT_EQ(errors.size(), 2u);
        for (size_t i = 0; i < errors.size(); ++i) {
            EXPECT_EQ(errors[i].pointer, at);
            EXPECT_NE(errors[i].message.find(i == 0 ? "\"marker\"" : "\"carrier\""),
                      std::string::npos)
                << errors[i].message;
        }
    }
    // Present references, but nothing to point at and no bob: each field is named.
    TestSupport::TestWorld w;
    auto errors = w.Load(R"({"objects": [{"id": "g", "name": "G", "components": [
        {"type": "GuideArrow", "marker": "#g:Transform", "carrier": null, "bobPeriod": 0}]}]})");
    std::vector<std::string> pointers;
    for (auto& e : errors) pointers.push_back(e.pointer);
    for (const char* field : {"bobPeriod", "printerZones", "printers", "shelves", "counterZones"})
        EXPECT_NE(std::find(pointers.begin(), pointers.end(), at + "/" + field), pointers.end())
            << field;
    EXPECT_EQ(w.world.ObjectCount(), 0u);
}

}  // namespace
