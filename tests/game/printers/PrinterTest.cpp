// Printers: the print cycle's timing and shirts per cycle, the accumulating quarter turn, the
// shirts zone grid over several cycles, the slot reset, wing toggling with the patterns count,
// and the set-up checks.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "game/stack/StoreScene.h"
#include "game/store/printers/PrinterController.h"
#include "game/store/printers/PrintersManager.h"
#include "game/store/stack/Carrier.h"
#include "game/store/stack/ShelfController.h"
#include "game/store/stack/StackableShirt.h"
#include "support/TestScene.h"

using namespace Engine;
using namespace Orvane::StoreSystem::Printers;
using Orvane::StoreSystem::StackSystem::Carrier;
using Orvane::StoreSystem::StackSystem::ShelfController;
using Orvane::StoreSystem::StackSystem::StackableShirt;
using StoreTest::ExpectVec;
using TestSupport::TestWorld;

namespace {

// Binary-exact frame time: the fixture's 0.25 s steps are whole frames.
constexpr float DT = 1.0f / 64.0f;
// The fixture printer: turn 0.5 s, wings 0.25 s down and up, 0.5 s pause, throws of 0.25 s.
constexpr float TURN = 0.5f, WING = 0.25f, PAUSE = 0.5f, THROW = 0.25f;
constexpr float CYCLE = TURN + 2 * WING + PAUSE;
// Zone slot 0 of the fixture printer at the origin; fixture shirts are 0.5 x 0.1 x 0.4.
const glm::vec3 FIRST{10.0f, 0.05f, 0.0f};
const glm::vec3 SIZE{0.5f, 0.1f, 0.4f};

// One world with the fixture printer (and anything extra), a game manager and a design material.
struct Rig {
    explicit Rig(int patterns, const std::string& extra = "") {
        w.LoadOk(
            R"({"objects": [{"template": "printers/printer.json", "id": "pa", "name": "Printer"})" +
            (extra.empty() ? "" : "," + extra) + "]}");
        game = &StoreTest::MakeGameManager(w.world, patterns);
        printer = w.Find("Printer")->GetComponent<PrinterController>();
        material = std::make_shared<Material>();
    }
    void Activate() {
        printer->ActivatePrinter(StoreTest::LoadPreset(w, "printers/tshirt.json"), material);
    }
    // Runs the world until `seconds` after the activation.
    void StepTo(float seconds) {
        while (static_cast<float>(frames) * DT < seconds - 1e-6f) {
            w.Step(1, DT);
            ++frames;
        }
    }
    std::vector<StackableShirt*> Shirts() const {
        std::vector<StackableShirt*> out;
        for (auto& o : w.world.Objects())
            if (auto* s = o->GetComponent<StackableShirt>()) out.push_back(s);
        return out;
    }
    GameObject& Wing(int i) { return *w.Find("Printer/Wings/W" + std::to_string(i)); }
    float WingsYaw() { return w.Find("Printer/Wings")->GetTransform().LocalEulerAngles().y; }

    TestWorld w;
    Orvane::GameManager* game = nullptr;
    PrinterController* printer = nullptr;
    std::shared_ptr<Material> material;
    int frames = 0;
};

// A cycle lasts turn + 2 x wing + pause; the wings print once down, throw once up, and every
// cycle prints one shirt per pattern.
TEST(Printer, CycleTimingAndShirtsPerCycle) {
    for (int patterns : {1, 2, 3}) {
        SCOPED_TRACE("patterns " + std::to_string(patterns));
        Rig r(patterns);
        EXPECT_FALSE(r.w.Find("Printer/Zone")->ActiveSelf());
        r.Activate();
        EXPECT_TRUE(r.printer->IsPrinting());
        EXPECT_TRUE(r.w.Find("Printer/Zone")->ActiveSelf()) << "shown on activation";
        EXPECT_FLOAT_EQ(r.printer->CycleDuration(), 1.5f);
        for (int cycle = 0; cycle < 3; ++cycle) {
            const float start = CYCLE * static_cast<float>(cycle);
            const size_t before = static_cast<size_t>(patterns * cycle);
            r.StepTo(start + TURN + WING - 2 * DT);
            EXPECT_EQ(r.Shirts().size(), before) << "cycle " << cycle << ": wings still lowering";
            r.StepTo(start + TURN + WING + 2 * DT);
            EXPECT_EQ(r.Shirts().size(), before + static_cast<size_t>(patterns))
                << "cycle " << cycle << ": printed when the wings are down";
            r.StepTo(start + CYCLE - 2 * DT);
            EXPECT_EQ(r.printer->BatchCount(), static_cast<int>(before)) << "cycle " << cycle;
            r.StepTo(start + CYCLE + 2 * DT);
            EXPECT_EQ(r.printer->BatchCount(), static_cast<int>(before) + patterns)
                << "cycle " << cycle << ": thrown when the wings are up";
        }
    }
}

// Incremental loops: the relative quarter turn adds up, 90 degrees more every cycle.
TEST(Printer, WingsParentTurnsAFurtherQuarterEveryCycle) {
    Rig r(1);
    r.Activate();
    for (int cycle = 0; cycle < 5; ++cycle) {
        const float start = CYCLE * static_cast<float>(cycle);
        r.StepTo(start + TURN / 2);
        EXPECT_NEAR(StoreTest::Wrap(r.WingsYaw() - (90.0f * cycle + 45.0f)), 0.0f, 0.5f)
            << "halfway through turn " << cycle;
        r.StepTo(start + TURN + DT);
        EXPECT_NEAR(StoreTest::Wrap(r.WingsYaw() - 90.0f * (cycle + 1)), 0.0f, 0.01f)
            << "after turn " << cycle;
        EXPECT_NEAR(StoreTest::Wrap(r.Wing(0).GetTransform().LocalEulerAngles().x + 45.0f), 0.0f,
                    1.0f)
            << "wings wait raised during the turn";
        r.StepTo(start + TURN + WING + DT);
        EXPECT_NEAR(StoreTest::Wrap(r.Wing(0).GetTransform().LocalEulerAngles().x), 0.0f, 0.01f)
            << "lowered";
    }
}

// Shirt n of the zone: column n mod X, row (n div X) mod Y, layer n div (X * Y).
TEST(Printer, ZoneGridOverSeveralCycles) {
    struct Slot {
        int column, row, layer;
    };
    struct Case {
        int patterns;
        glm::ivec3 dimensions;
        int cycles;
        std::vector<Slot> slots;
    };
    const Case cases[] = {
        {1, {3, 1, 1}, 4, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}}},
        {3, {2, 2, 1}, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}}},
        {2, {1, 3, 1}, 2, {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 0, 1}}},
        // 2^32 slots a layer: the count does not fit an int.
        {2, {65536, 65536, 1}, 2, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("patterns " + std::to_string(c.patterns));
        Rig r(c.patterns);
        r.printer->shirtsZoneData.dimensions = c.dimensions;
        r.Activate();
        r.StepTo(CYCLE + THROW / 2);
        for (StackableShirt* s : r.Shirts()) {
            EXPECT_FALSE(s->collider->Enabled()) << "in flight: not pickable";
            EXPECT_EQ(s->GetTransform().Parent(), nullptr);
        }
        r.StepTo(CYCLE * static_cast<float>(c.cycles) + THROW + 2 * DT);
        auto shirts = r.Shirts();
        ASSERT_GE(shirts.size(), c.slots.size());
        for (size_t n = 0; n < c.slots.size(); ++n) {
            const Slot& slot = c.slots[n];
            const glm::vec3 want =
                FIRST + glm::vec3(SIZE.x * slot.column, SIZE.y * slot.layer, SIZE.z * slot.row);
            ExpectVec(shirts[n]->GetTransform().Position(), want, 1e-3f,
                      "shirt " + std::to_string(n));
            EXPECT_TRUE(shirts[n]->collider->Enabled()) << "landed shirt " << n;
            EXPECT_LT(Rotation::Angle(shirts[n]->GetTransform().Rotation(),
                                      Rotation::FromEuler({0, 45, 0})),
                      0.1f);
        }
    }
}

// Touching the zone between two throws starts the next batch at slot 0 again.
TEST(Printer, PickUpBetweenThrowsRestartsAtSlotZero) {
    Rig r(3);
    r.Activate();
    r.StepTo(CYCLE + THROW + 2 * DT);
    ASSERT_EQ(r.printer->BatchCount(), 3);
    r.printer->ThrownShirtPickedUp();
    EXPECT_EQ(r.printer->BatchCount(), 0);
    r.StepTo(2 * CYCLE + THROW + 2 * DT);
    auto shirts = r.Shirts();
    ASSERT_EQ(shirts.size(), 6u);
    for (size_t n = 0; n < 3; ++n)
        ExpectVec(shirts[n + 3]->GetTransform().Position(), shirts[n]->GetTransform().Position(),
                  1e-3f, "second batch on the first batch's slot " + std::to_string(n));
    EXPECT_EQ(r.printer->BatchCount(), 3);
}

// A zone limit: a full zone gets only the shirts that still fit; taking shirts away (into a
// parent, or destroying them) makes room again. No limit keeps printing without end.
TEST(Printer, AFullZonePrintsOnlyWhatFits) {
    struct Case {
        int maxShirts;
        std::vector<int> shirtsAfterCycle;  // living shirts after cycles 1, 2, 3 (3 patterns)
    };
    for (const Case& c : {Case{0, {3, 6, 9}}, Case{7, {3, 6, 7}}, Case{3, {3, 3, 3}}}) {
        SCOPED_TRACE("maxShirts " + std::to_string(c.maxShirts));
        Rig r(3);
        r.printer->shirtsZoneData.maxShirts = c.maxShirts;
        r.Activate();
        for (int cycle = 1; cycle <= 3; ++cycle) {
            r.StepTo(CYCLE * static_cast<float>(cycle) + THROW + 2 * DT);
            EXPECT_EQ(static_cast<int>(r.Shirts().size()), c.shirtsAfterCycle[cycle - 1])
                << "cycle " << cycle;
        }
        if (c.maxShirts == 0) continue;
        EXPECT_EQ(r.printer->ShirtsInZone(), c.maxShirts);
        // Two shirts leave the zone: one is carried off (gets a parent), one is destroyed.
        auto shirts = r.Shirts();
        GameObject& holder = r.w.world.CreateObject("Holder");
        shirts[0]->GetTransform().SetParent(&holder.GetTransform());
        r.w.world.Destroy(shirts[1]->GetGameObject());
        r.StepTo(CYCLE * 4 + THROW + 2 * DT);
        EXPECT_EQ(r.printer->ShirtsInZone(), c.maxShirts) << "the two free places were filled";
        EXPECT_EQ(static_cast<int>(r.Shirts().size()), c.maxShirts + 1);
    }
}

// Shirts the player picks up and shelves between two prints have left the zone, even though a
// shelved shirt has no parent again: the next print fills the zone up to its limit.
TEST(Printer, AZoneEmptiedWithinACycleIsRefilledToItsLimit) {
    // The player and the shelf stand away from the zone; the test hands the shirts on itself.
    Rig r(3,
          R"({"template": "stack/player.json", "name": "Player", "position": [-20, 0, 0]},
             {"template": "stack/shelf.json", "name": "Shelf", "position": [-20, 0, 10]})");
    r.printer->shirtsZoneData.maxShirts = 6;
    r.Activate();
    r.StepTo(2 * CYCLE + THROW + 2 * DT);
    ASSERT_EQ(r.Shirts().size(), 6u) << "two cycles fill the zone";
    auto lying = [&] {
        int n = 0;
        for (StackableShirt* s : r.Shirts())
            if (!s->GetTransform().Parent() && s->collider->Enabled()) ++n;
        return n;
    };
    ASSERT_EQ(lying(), 6);
    struct Case {
        const char* name;
        int picked, shelved;  // of the shirts lying in the zone, before the next print
    };
    // Nothing reads the printer's count between the pick-up and the print: the print must see
    // what lies in the zone on its own.
    Carrier& carrier = *r.w.Find("Player")->GetComponent<Carrier>();
    ShelfController& shelf = *r.w.Find("Shelf")->GetComponent<ShelfController>();
    int cycle = 2;
    for (const Case& c : {Case{"picked up and shelved", 3, 3}, Case{"picked up, one shelved", 2, 1},
                          Case{"picked up, still carried", 1, 0}}) {
        SCOPED_TRACE(c.name);
        int picked = 0;
        for (StackableShirt* s : r.Shirts())
            if (picked < c.picked && !s->GetTransform().Parent() && s->collider->Enabled()) {
                carrier.AddShirtToStack(*s);
                r.printer->ThrownShirtPickedUp();
                ++picked;
            }
        r.w.Step(20, DT);  // into the stack
        for (int i = 0; i < c.shelved; ++i) carrier.AddShirtToShelf(shelf);
        r.frames += 20;
        ++cycle;
        r.StepTo(CYCLE * static_cast<float>(cycle) + THROW + 2 * DT);
        EXPECT_EQ(lying(), 6) << "refilled up to the limit";
        EXPECT_EQ(r.printer->ShirtsInZone(), 6);
        while (carrier.CurrentCarriage() > 0) carrier.AddShirtToShelf(shelf);
    }
}

// A new shirt: at the wing's spawn point, turned like the wing and then by shirtLocalEuler,
// free of any parent, with the design material shared by every shirt of the printer.
TEST(Printer, PrintedShirtTakesTheSpawnPoseAndTheDesign) {
    Rig r(3);
    r.Activate();
    r.StepTo(TURN + WING + 2 * DT);
    auto shirts = r.Shirts();
    ASSERT_EQ(shirts.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        StackableShirt& s = *shirts[static_cast<size_t>(i)];
        Transform& wing = r.Wing(i).GetTransform();
        ExpectVec(s.GetTransform().Position(), wing.Find("Spawn")->Position(), 1e-4f,
                  "wing " + std::to_string(i));
        EXPECT_LT(Rotation::Angle(s.GetTransform().Rotation(),
                                  wing.Rotation() * Rotation::FromEuler({0, 90, 0})),
                  0.1f);
        EXPECT_EQ(s.GetTransform().Parent(), nullptr);
        EXPECT_EQ(s.parentPrinter.Get(), r.printer);
        EXPECT_FALSE(s.collider->Enabled());
        auto* renderer = s.GetGameObject().GetComponent<Renderer>();
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->SharedMaterial(), r.material);
    }
    // The shirt does not follow the wing as it rises.
    const glm::vec3 at = shirts[0]->GetTransform().Position();
    r.StepTo(CYCLE - 2 * DT);
    ExpectVec(shirts[0]->GetTransform().Position(), at, 1e-5f, "waits at the spawn point");
}

// ToggleWings shows exactly the first patterns-count wings; the registry does every printer.
TEST(Printer, WingsFollowThePatternsCount) {
    Rig r(
        1,
        R"({"template": "printers/printer.json", "id": "pb", "name": "Second", "position": [0, 0, 20]},
                {"name": "Printers", "components": [{"type": "PrintersManager",
                 "printerControllers": ["#pa:PrinterController", "#pb:PrinterController"]}]})");
    auto* manager = PrintersManager::Instance.Get();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->printerControllers.size(), 2u);
    struct Case {
        int patterns;
        std::vector<bool> shown;
    };
    const Case cases[] = {{1, {true, false, false}},
                          {3, {true, true, true}},
                          {2, {true, true, false}},
                          {0, {false, false, false}}};
    for (const Case& c : cases) {
        r.game->patternsCount = c.patterns;
        manager->TogglePrinterWings();
        for (const char* printer : {"Printer", "Second"})
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(
                    r.w.Find(std::string(printer) + "/Wings/W" + std::to_string(i))->ActiveSelf(),
                    c.shown[static_cast<size_t>(i)])
                    << printer << " wing " << i << " with " << c.patterns << " patterns";
    }
}

// The patterns upgrade in the middle of a cycle: the next print already makes the new number,
// and the added wings show at once.
TEST(Printer, PatternsUpgradeDuringACycleCountsAtTheNextPrint) {
    Rig r(1, R"({"name": "Printers", "components": [{"type": "PrintersManager",
                 "printerControllers": ["#pa:PrinterController"]}]})");
    r.Activate();
    r.StepTo(CYCLE + TURN / 2);  // second cycle, wings turning
    ASSERT_EQ(r.Shirts().size(), 1u);
    r.game->patternsCount = 3;
    PrintersManager::Instance->TogglePrinterWings();
    EXPECT_TRUE(r.Wing(2).ActiveSelf());
    r.StepTo(CYCLE + TURN + WING + 2 * DT);
    EXPECT_EQ(r.Shirts().size(), 4u);
    r.StepTo(2 * CYCLE + THROW + 2 * DT);
    EXPECT_EQ(r.printer->BatchCount(), 4);
}

// More patterns than wings lies outside what the scene may hold: the printer prints what its
// wings allow and says once what is missing.
TEST(Printer, MorePatternsThanWingsPrintsPerWingAndReportsOnce) {
    Rig r(5);
    std::vector<std::string> lines;
    auto previous = Log::SetSink([&](LogLevel, std::string_view l) { lines.emplace_back(l); });
    r.Activate();
    r.StepTo(CYCLE + TURN + WING + 2 * DT);
    Log::SetSink(previous);
    EXPECT_EQ(r.Shirts().size(), 6u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("5 patterns but only 3 wings"), std::string::npos) << lines[0];
}

TEST(Printer, PresetWithoutAShirtTemplateLeavesThePrinterIdle) {
    Rig r(1);
    std::vector<std::string> lines;
    auto previous = Log::SetSink([&](LogLevel, std::string_view l) { lines.emplace_back(l); });
    r.printer->ActivatePrinter(StoreTest::LoadPreset(r.w, "printers/no_shirt.json"), r.material);
    r.printer->ActivatePrinter(nullptr, r.material);
    Log::SetSink(previous);
    EXPECT_FALSE(r.printer->IsPrinting());
    EXPECT_FALSE(r.w.Find("Printer/Zone")->ActiveSelf());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("folded template whose root carries a StackableShirt"),
              std::string::npos);
    r.StepTo(2 * CYCLE);
    EXPECT_TRUE(r.Shirts().empty());
}

TEST(PrinterSetUp, ZoneGridAndMissingPartsStopTheLoad) {
    struct Case {
        const char* zone;
        const char* wings;
        std::vector<std::string> pointers;
    };
    const std::string at = "/objects/0/components/0/";
    const Case cases[] = {
        {R"("firstPosition": "#p", "dimensions": [2, 2, 1])", "[]", {}},
        {R"("firstPosition": "#p", "dimensions": [0, 2, 1])",
         "[]",
         {at + "shirtsZoneData/dimensions"}},
        {R"("firstPosition": "#p", "dimensions": [2, 0, 1])",
         "[]",
         {at + "shirtsZoneData/dimensions"}},
        {R"("dimensions": [2, 2, 1])", "[]", {at + "shirtsZoneData/firstPosition"}},
        {R"("firstPosition": "#p", "dimensions": [2, 2, 1], "maxShirts": -1)",
         "[]",
         {at + "shirtsZoneData/maxShirts"}},
        {R"("firstPosition": "#p", "dimensions": [2, 2, 1])",
         R"([{"wing": "#p"}])",
         {at + "wingAnimationDatas/0/shirtSpawn"}},
    };
    for (const Case& c : cases) {
        TestWorld w;
        auto errors = w.Load(std::string(R"({"objects": [{"id": "p", "name": "P", "components": [
            {"type": "PrinterController", "wingsParent": "#p", "shirtsZoneData": {)") +
                             c.zone + R"(}, "wingAnimationDatas": )" + c.wings + "}]}]}");
        ASSERT_EQ(errors.size(), c.pointers.size()) << c.zone << " " << c.wings;
        for (size_t i = 0; i < errors.size(); ++i) {
            EXPECT_EQ(errors[i].pointer, c.pointers[i]);
            // The set-up check, or the declared range for a value no printer can have.
            EXPECT_TRUE(errors[i].message.find("PrinterController: ") != std::string::npos ||
                        errors[i].message.find("expected a value from 0 to 4096") !=
                            std::string::npos)
                << errors[i].message;
        }
        if (!errors.empty()) {
            EXPECT_EQ(w.world.ObjectCount(), 0u);
        }
    }
    // A count beyond a whole number of the machine used to be cut to its low bits (2^32 + 2
    // read as 2 slots): now the value is named.
    TestWorld w;
    auto errors = w.Load(R"({"objects": [{"id": "p", "name": "P", "components": [
        {"type": "PrinterController", "wingsParent": "#p",
         "shirtsZoneData": {"firstPosition": "#p", "dimensions": [4294967298, 2, 1]}}]}]})");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].pointer, at + "shirtsZoneData/dimensions/0");
    EXPECT_NE(errors[0].message.find("4294967298"), std::string::npos) << errors[0].message;
}

// The store's own templates: the printer with its seven wings prints the T-shirt preset onto its
// zone, and the shelf takes the shirts.
TEST(StoreTemplates, PrinterAndShelfWorkWithTheTShirtPreset) {
    TestWorld w;
    w.LoadOk(R"({"objects": [
        {"template": "templates/store/printer.json", "name": "Printer"},
        {"template": "templates/store/shelf.json", "name": "Shelf", "position": [0, 0, -4]}]})");
    auto& game = StoreTest::MakeGameManager(w.world, 1);
    auto* printer = w.Find("Printer")->GetComponent<PrinterController>();
    ASSERT_EQ(printer->wingAnimationDatas.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(w.Find("Printer/WingsParent/Wing" + std::to_string(i))->ActiveSelf(), i == 0)
            << "one wing shown until the first patterns upgrade";
    game.patternsCount = 7;
    printer->ToggleWings();
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(w.Find("Printer/WingsParent/Wing" + std::to_string(i))->ActiveSelf());

    auto preset = StoreTest::LoadPreset(w, "data/merch_tshirt.json");
    ASSERT_TRUE(preset);
    auto design = std::make_shared<Material>();
    printer->ActivatePrinter(preset, design);
    const float cycle = printer->CycleDuration();
    const int frames =
        static_cast<int>((cycle + printer->shirtsZoneData.animationDuration) / DT) + 4;
    w.Step(frames, DT);
    std::vector<StackableShirt*> shirts;
    for (auto& o : w.world.Objects())
        if (auto* s = o->GetComponent<StackableShirt>()) shirts.push_back(s);
    ASSERT_EQ(shirts.size(), 7u);
    const glm::vec3 first = w.Find("Printer/ShirtsZone/FirstPosition")->GetTransform().Position();
    for (size_t n = 0; n < shirts.size(); ++n) {
        EXPECT_TRUE(shirts[n]->collider->Enabled()) << n;
        EXPECT_EQ(shirts[n]->GetGameObject().GetComponent<Renderer>()->SharedMaterial(), design);
        const glm::vec3 sz = shirts[n]->size;
        const int k = static_cast<int>(n);
        ExpectVec(shirts[n]->GetTransform().Position(),
                  first + glm::vec3(sz.x * (k % 3), 0.0f, sz.z * (k / 3)), 1e-3f,
                  "shirt " + std::to_string(n));
    }
    auto* shelf = w.Find("Shelf")->GetComponent<ShelfController>();
    for (StackableShirt* s : shirts) shelf->AddToShelf(*s);
    w.Step(30, DT);
    EXPECT_EQ(shelf->Count(), 7);
    EXPECT_FALSE(shirts[6]->animated);
}

}  // namespace

// The printers registry is the mode switches' printing host from its waking until it is
// destroyed; a second registry is no host, and a scene loaded later finds its own.
TEST(PrintersRegistry, IsThePrintingHostWhileItLives) {
    using Orvane::PrintingHost;
    TestWorld w;
    w.LoadOk(R"({"objects": [{"name": "Printers", "components": [{"type": "PrintersManager"}]},
                             {"name": "Second", "components": [{"type": "PrintersManager"}]}]})");
    auto* first = w.Find("Printers")->GetComponent<PrintersManager>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PrintingHost::Current(), static_cast<PrintingHost*>(first));
    w.Step();
    EXPECT_EQ(w.Find("Second"), nullptr) << "the second registry goes";
    EXPECT_EQ(PrintingHost::Current(), static_cast<PrintingHost*>(first));

    EXPECT_FALSE(PrintingHost::Current()->HasChosenPrinter());
    Engine::GameObject& printer = w.world.CreateObject("Printer");
    printer.SetActive(false);
    first->currentPrinter = &printer.AddComponent<PrinterController>();
    EXPECT_TRUE(PrintingHost::Current()->HasChosenPrinter());

    w.world.Destroy(first->GetGameObject());
    EXPECT_NE(PrintingHost::Current(), nullptr) << "a destroy takes effect at the frame's end";
    w.Step();
    EXPECT_EQ(PrintingHost::Current(), nullptr);

    TestWorld later;
    later.LoadOk(
        R"({"objects": [{"name": "Printers", "components": [{"type": "PrintersManager"}]}]})");
    EXPECT_EQ(PrintingHost::Current(),
              static_cast<PrintingHost*>(later.Find("Printers")->GetComponent<PrintersManager>()));
}
