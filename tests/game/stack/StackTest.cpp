// The carried stack: slot heights, the full test and its marker, the put-down choice, and the
// pick-up sphere (capacity, printer slot reset, shirts in flight, layers, scaling).

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/stack/StoreScene.h"
#include "game/store/printers/PrinterController.h"
#include "game/store/stack/Carrier.h"
#include "game/store/stack/FullIndicator.h"
#include "game/store/stack/Grabber.h"
#include "game/store/stack/ShelfController.h"
#include "game/store/stack/ShelfStacker.h"
#include "game/store/stack/StackableShirt.h"
#include "support/TestScene.h"

using namespace Engine;
using namespace Orvane::StoreSystem::StackSystem;
using Orvane::StoreSystem::Printers::PrinterController;
using StoreTest::ExpectVec;
using TestSupport::TestWorld;

namespace {

constexpr float DT = 1.0f / 60.0f;
constexpr int LANDING_FRAMES = 20;  // more than the fixture's 0.25 s tweens

struct ShirtSpec {
    std::string name;
    glm::vec3 position;
    float height = 0.1f;
};

std::string ShirtJson(const ShirtSpec& s) {
    auto f = [](float v) { return std::to_string(v); };
    return R"({"template": "stack/shirt.json", "name": ")" + s.name + R"(", "position": [)" +
           f(s.position.x) + "," + f(s.position.y) + "," + f(s.position.z) +
           R"(], "overrides": {"StackableShirt.size": [0.5, )" + f(s.height) + ", 0.4]}}";
}

std::string Scene(int capacity, const std::vector<ShirtSpec>& shirts,
                  const std::string& more = "") {
    std::string objects = R"({"template": "stack/player.json", "name": "Player", "overrides": {
        "Carrier.maxCapacity": )" +
                          std::to_string(capacity) + "}}";
    for (auto& s : shirts) objects += ",\n" + ShirtJson(s);
    if (!more.empty()) objects += ",\n" + more;
    return R"({"objects": [)" + objects + "]}";
}

class StackTest : public testing::Test {
protected:
    void Load(int capacity, const std::vector<ShirtSpec>& shirts, const std::string& more = "") {
        w.LoadOk(Scene(capacity, shirts, more));
        player = w.Find("Player");
        ASSERT_NE(player, nullptr);
        carrier = player->GetComponent<Carrier>();
        anchor = &player->GetTransform().Find("Anchor")->GetTransform();
    }
    // By name wherever it is now (a carried shirt lives under the anchor).
    StackableShirt& Shirt(const std::string& name) {
        for (auto& o : w.world.Objects())
            if (o->Name() == name)
                if (auto* s = o->GetComponent<StackableShirt>()) return *s;
        ADD_FAILURE() << "no shirt " << name;
        throw std::runtime_error("no shirt " + name);
    }
    void Step(int frames = 1) { w.Step(frames, DT); }

    TestWorld w;
    GameObject* player = nullptr;
    Carrier* carrier = nullptr;
    Transform* anchor = nullptr;
};

// Shirts of different heights sit on the real heights below them, each plus the margin.
TEST_F(StackTest, SlotsStackOnTheHeightsOfTheShirtsBelow) {
    Load(3, {{"S0", {0.3f, 0, 0}, 0.1f}, {"S1", {-0.3f, 0, 0}, 0.3f}, {"S2", {0, 0, 0.3f}, 0.2f}});
    Step();
    ASSERT_EQ(carrier->CurrentCarriage(), 3);
    for (const char* name : {"S0", "S1", "S2"}) {
        StackableShirt& s = Shirt(name);
        EXPECT_TRUE(s.animated) << name << " flies into the stack";
        EXPECT_EQ(s.GetTransform().Parent(), anchor) << name;
        EXPECT_FALSE(s.collider->Enabled()) << name << " can no longer be picked up";
    }
    Step(LANDING_FRAMES);
    const float margin = 0.05f;
    const struct {
        const char* name;
        float y;
    } slots[] = {{"S0", 0.0f}, {"S1", 0.1f + margin}, {"S2", 0.1f + 0.3f + 2 * margin}};
    for (auto& slot : slots) {
        Transform& t = Shirt(slot.name).GetTransform();
        EXPECT_FALSE(Shirt(slot.name).animated) << slot.name;
        ExpectVec(t.LocalPosition(), {0, slot.y, 0}, 1e-3f, slot.name);
        EXPECT_LT(Rotation::Angle(t.LocalRotation(), Rotation::FromEuler({0, 0, 0})), 0.1f);
    }
    // The stack follows its anchor.
    anchor->SetPosition({5, 1, 5});
    ExpectVec(Shirt("S2").GetTransform().Position(), anchor->TransformPoint({0, 0.5f, 0}));
}

// IsFull is an equality with the capacity; the marker follows it after every frame.
TEST_F(StackTest, FullIsExactlyAtCapacityAndTheMarkerFollows) {
    struct Case {
        int capacity;
        int shirtsInRange;
        int carried;
        bool full;
    };
    const Case cases[] = {
        {0, 0, 0, true}, {0, 2, 0, true}, {3, 0, 0, false}, {3, 2, 2, false}, {3, 5, 3, true}};
    for (const Case& c : cases) {
        TestWorld local;
        std::vector<ShirtSpec> shirts;
        for (int i = 0; i < c.shirtsInRange; ++i)
            shirts.push_back({"S" + std::to_string(i), {0.1f * i, 0, 0}});
        local.LoadOk(Scene(c.capacity, shirts));
        local.Step(2, DT);
        GameObject* p = local.Find("Player");
        Carrier& k = *p->GetComponent<Carrier>();
        const std::string what = "capacity " + std::to_string(c.capacity) + ", " +
                                 std::to_string(c.shirtsInRange) + " shirts in range";
        EXPECT_EQ(k.CurrentCarriage(), c.carried) << what;
        EXPECT_EQ(k.IsEmpty(), c.carried == 0) << what;
        EXPECT_EQ(k.IsFull(), c.full) << what;
        EXPECT_EQ(local.Find("Player/Full")->ActiveSelf(), c.full) << what;
        // Shirts the full stack left behind stay where they were, still pickable.
        for (int i = c.carried; i < c.shirtsInRange; ++i) {
            GameObject* o = local.Find("S" + std::to_string(i));
            ASSERT_NE(o, nullptr) << what << ": S" << i << " still lies in the zone";
            auto* s = o->GetComponent<StackableShirt>();
            EXPECT_TRUE(s->collider->Enabled()) << what;
            EXPECT_EQ(s->GetTransform().Parent(), nullptr) << what;
            ExpectVec(s->GetTransform().Position(), {0.1f * i, 0, 0}, 1e-4f, what);
        }
    }
}

TEST_F(StackTest, RaisingOrLoweringTheCapacityChangesFullAtOnce) {
    Load(2, {{"S0", {0, 0, 0}}, {"S1", {0.2f, 0, 0}}, {"S2", {0.4f, 0, 0}}});
    Step();
    ASSERT_TRUE(carrier->IsFull());
    carrier->maxCapacity = 4;  // the capacity upgrade
    EXPECT_FALSE(carrier->IsFull());
    Step();  // the shirt left behind is picked up now
    EXPECT_EQ(carrier->CurrentCarriage(), 3);
    EXPECT_FALSE(w.Find("Player/Full")->ActiveSelf());
    carrier->maxCapacity = 2;  // below the carriage: not "full" by the equality test
    Step();
    EXPECT_FALSE(carrier->IsFull());
    EXPECT_FALSE(w.Find("Player/Full")->ActiveSelf());
}

// The put-down takes the topmost shirt that has landed, else the bottom one; the others stay put.
TEST_F(StackTest, PutDownTakesTheTopmostLandedShirtElseTheBottomOne) {
    struct Case {
        std::vector<bool> flying;  // bottom first
        int leaves;
    };
    const Case cases[] = {{{false, false, false}, 2},
                          {{false, false, true}, 1},
                          {{true, false, true}, 1},
                          {{false, true, true}, 0},
                          {{true, true, true}, 0}};
    for (const Case& c : cases) {
        TestWorld local;
        local.LoadOk(
            Scene(3, {{"S0", {0, 0, 0}}, {"S1", {0.1f, 0, 0}}, {"S2", {0.2f, 0, 0}}},
                  R"({"template": "stack/shelf.json", "name": "Shelf", "position": [30, 0, 0]})"));
        local.Step(LANDING_FRAMES, DT);
        Carrier& k = *local.Find("Player")->GetComponent<Carrier>();
        ASSERT_EQ(k.CurrentCarriage(), 3);
        std::vector<StackableShirt*> before;
        std::vector<glm::vec3> localBefore;
        for (size_t i = 0; i < c.flying.size(); ++i) {
            before.push_back(k.stack[i].Get());
            before.back()->animated = c.flying[i];
            localBefore.push_back(before.back()->GetTransform().LocalPosition());
        }
        auto& shelf = *local.Find("Shelf")->GetComponent<ShelfController>();
        k.AddShirtToShelf(shelf);
        local.Step(LANDING_FRAMES, DT);
        EXPECT_EQ(shelf.Count(), 1);
        ASSERT_EQ(k.CurrentCarriage(), 2);
        StackableShirt* gone = before[static_cast<size_t>(c.leaves)];
        EXPECT_EQ(gone->GetTransform().Parent(), nullptr) << "index " << c.leaves;
        size_t kept = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            if (static_cast<int>(i) == c.leaves) continue;
            EXPECT_EQ(k.stack[kept++].Get(), before[i]) << "order kept";
            // No re-positioning until the next pick-up: a gap may stay.
            ExpectVec(before[i]->GetTransform().LocalPosition(), localBefore[i], 1e-4f,
                      "shirt " + std::to_string(i) + " keeps its slot");
        }
    }
}

// A pick-up after a put-down closes the gap: every shirt gets a move to its current slot.
TEST_F(StackTest, PickUpRepositionsTheWholeStack) {
    Load(3, {{"S0", {0, 0, 0}}, {"S1", {0.1f, 0, 0}}, {"S2", {0.2f, 0, 0}}},
         R"({"template": "stack/shelf.json", "name": "Shelf", "position": [30, 0, 0]},
            {"template": "stack/shirt.json", "name": "Late", "position": [40, 0, 0]})");
    Step(LANDING_FRAMES);
    StackableShirt& top = Shirt("S2");
    Shirt("S2").animated = true;  // as if still flying: S1 leaves, S2 keeps its high slot
    carrier->AddShirtToShelf(*w.Find("Shelf")->GetComponent<ShelfController>());
    top.animated = false;
    Step(LANDING_FRAMES);
    EXPECT_NEAR(top.GetTransform().LocalPosition().y, 0.3f, 1e-3f);
    w.Find("Late")->GetTransform().SetPosition({0, 0, 0.2f});
    Step(LANDING_FRAMES);
    ASSERT_EQ(carrier->CurrentCarriage(), 3);
    EXPECT_NEAR(top.GetTransform().LocalPosition().y, 0.15f, 1e-3f) << "moved down into the gap";
    EXPECT_NEAR(Shirt("Late").GetTransform().LocalPosition().y, 0.3f, 1e-3f);
}

// The sphere: offset along world axes, optionally scaled by the object's local scale x.
TEST_F(StackTest, SphereOffsetAndScale) {
    struct Case {
        bool scaleWithTransform;
        float scaleX;
        glm::vec3 center;
        float radius;
        glm::vec3 wantCenter;
        float wantRadius;
    };
    const Case cases[] = {{false, 2.0f, {1, 0, 0}, 0.5f, {11, 0, 0}, 0.5f},
                          {true, 2.0f, {1, 0.5f, 0}, 0.5f, {12, 1, 0}, 1.0f},
                          {true, 0.5f, {0, 0, -2}, 3.0f, {10, 0, -1}, 1.5f}};
    Load(3, {});
    auto* grabber = player->GetComponent<Grabber>();
    player->GetTransform().SetPosition({10, 0, 0});
    player->GetTransform().SetEulerAngles({0, 90, 0});  // the offset does not turn with the object
    for (const Case& c : cases) {
        player->GetTransform().SetLocalScale({c.scaleX, 1, 1});
        grabber->scaleWithTransform = c.scaleWithTransform;
        grabber->center = c.center;
        grabber->radius = c.radius;
        glm::vec3 centre;
        float radius;
        grabber->Sphere(centre, radius);
        ExpectVec(centre, c.wantCenter);
        EXPECT_FLOAT_EQ(radius, c.wantRadius);
    }
}

TEST_F(StackTest, PickUpSeesOnlyShirtsInTheSphereOnItsLayers) {
    Load(
        5, {{"Near", {0.5f, 0, 0}}, {"Far", {1.6f, 0, 0}}},
        R"({"template": "stack/shirt.json", "name": "OtherLayer", "layer": "Default", "position": [0, 0, 0.5]})");
    Step();
    EXPECT_EQ(carrier->CurrentCarriage(), 1);
    EXPECT_EQ(carrier->stack[0].Get(), &Shirt("Near"));
    player->GetComponent<Grabber>()->layerMask = -1;
    Step();
    ASSERT_EQ(carrier->CurrentCarriage(), 2);
    EXPECT_EQ(carrier->stack[1].Get(), &Shirt("OtherLayer"));
}

// Landed shirts of a real printer: up to capacity in one frame, the rest stay, the printer's
// slots start again; shirts still flying into the zone are never taken.
TEST_F(StackTest, PickUpFromAPrinterZoneUpToCapacityResetsItsSlots) {
    // The fixture printer: cycle 0.5 + 2 x 0.25 + 0.5 = 1.5 s, throws of 0.25 s onto a 2 x 2 grid
    // at (10, 0.05, 0) with shirts 0.5 x 0.4; three patterns make three shirts a cycle.
    Load(2, {}, R"({"template": "printers/printer.json", "name": "Printer"})");
    StoreTest::MakeGameManager(w.world, 3);
    player->GetTransform().SetPosition({10.25f, 0, 0.2f});  // over the zone from the start
    auto* printer = w.Find("Printer")->GetComponent<PrinterController>();
    printer->ActivatePrinter(StoreTest::LoadPreset(w, "printers/tshirt.json"), nullptr);

    int frame = 0;
    auto stepTo = [&](float seconds) {
        while (frame * DT < seconds) {
            Step();
            ++frame;
        }
    };
    stepTo(1.5f + 0.2f);  // the throw is under way
    EXPECT_EQ(printer->BatchCount(), 3);
    EXPECT_EQ(carrier->CurrentCarriage(), 0) << "shirts in flight cannot be picked up";
    stepTo(1.5f + 0.25f + 3 * DT);
    EXPECT_EQ(carrier->CurrentCarriage(), 2);
    EXPECT_EQ(printer->BatchCount(), 0) << "touched, even by a full stack";
    std::vector<StackableShirt*> inZone;
    for (auto& o : w.world.Objects())
        if (auto* s = o->GetComponent<StackableShirt>())
            if (s->GetTransform().Parent() == nullptr) inZone.push_back(s);
    ASSERT_EQ(inZone.size(), 1u);
    EXPECT_TRUE(inZone[0]->collider->Enabled());
    ExpectVec(inZone[0]->GetTransform().Position(), {10.0f, 0.05f, 0.4f}, 1e-3f, "slot 2 stays");
}

TEST(StackSetUp, PickUpAndPutDownNeedACarrierBeside) {
    for (const char* type : {"Grabber", "ShelfStacker"}) {
        TestWorld w;
        auto errors = w.Load(std::string(R"({"objects": [{"name": "Lonely", "components": [
            {"type": ")") + type +
                             R"(", "radius": 1, "layerMask": -1}]}]})");
        ASSERT_EQ(errors.size(), 1u) << type;
        EXPECT_EQ(errors[0].pointer, "/objects/0/components/0") << type;
        EXPECT_NE(errors[0].message.find("needs a Carrier on the same object"), std::string::npos)
            << errors[0].message;
    }
}

}  // namespace
