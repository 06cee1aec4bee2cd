// The first-time guide in the game scene: it points at an activation zone, then the printed
// shirts, then a shelf, then a counter, each step ending when the player has done it, and goes
// away for good after the first sale. The compass at the player's feet shows only from afar.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "game/core/GameManager.h"
#include "game/print/MerchandisePreset.h"
#include "game/store/printers/PrinterController.h"
#include "game/store/stack/Carrier.h"
#include "game/store/stack/ShelfController.h"
#include "game/store/stack/StackableShirt.h"
#include "game/ui/GuideArrow.h"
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
    for (const char* name : {"Store/PrinterZone0", "Store/PrinterZone1", "Store/PrinterZone2",
                             "Store/PrinterZone3"}) {
        const glm::vec3 p = g.w.Find(name)->GetComponent<Engine::Collider>()->WorldCenter();
        if (Flat(p, start) < best) best = Flat(p, start), nearest = p;
    }
    EXPECT_LT(Flat(g.guide->Target(), nearest), 1e-3f);
    EXPECT_TRUE(g.marker->ActiveSelf());
    EXPECT_LT(Flat(g.marker->GetTransform().Position(), nearest), 1e-3f) << "hovers over it";
    EXPECT_GT(g.marker->GetTransform().Position().y, 1.0f);
    ASSERT_TRUE(g.compass->ActiveSelf()) << "the zone is far: the compass shows the way";
    const glm::vec3 toTarget = g.guide->Target() - start;
    const glm::vec3 toCompass = g.compass->GetTransform().Position() - start;
    EXPECT_GT(glm::dot(glm::normalize(glm::vec2(toTarget.x, toTarget.z)),
                       glm::normalize(glm::vec2(toCompass.x, toCompass.z))),
              0.99f);
    EXPECT_GT(glm::dot(g.compass->GetTransform().Forward(), glm::normalize(glm::vec3(toTarget.x, 0, toTarget.z))), 0.99f)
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

    // The first sale ends the guide.
    GameManager::Instance.Get()->ItemSold();
    g.Step();
    EXPECT_EQ(g.guide->Step(), GuideStep::Done);
    EXPECT_FALSE(g.marker->ActiveSelf());
    EXPECT_FALSE(g.compass->ActiveSelf());
    EXPECT_FALSE(g.guide->Enabled());
}

TEST(GuideArrow, SetUpNeedsItsMarkerAndSomethingToPointAt) {
    const std::string at = "/objects/0/components/0";
    // Missing references are named in the message at the component.
    {
        TestSupport::TestWorld w;
        auto errors = w.Load(R"({"objects": [{"name": "G", "components": [{"type": "GuideArrow"}]}]})");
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
