// Shelves: the put-down sphere's one shirt per shelf per frame, the slot grid, handing the newest
// shirt to a customer (and reusing its slot), and the grid's set-up check.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/data/Instantiate.h"
#include "game/stack/StoreScene.h"
#include "game/store/printers/PrinterController.h"
#include "game/store/stack/Carrier.h"
#include "game/store/stack/ShelfController.h"
#include "game/store/stack/StackableShirt.h"
#include "support/TestScene.h"

using namespace Engine;
using namespace Orvane::StoreSystem::StackSystem;
using Orvane::StoreSystem::Printers::PrinterController;
using StoreTest::ExpectVec;
using TestSupport::TestWorld;

namespace {

constexpr float DT = 1.0f / 60.0f;
// 20 frames at 1/60 s are about 0.33 s, enough for the fixture's 0.25 s jumps to finish.
constexpr int LANDING_FRAMES = 20;

// The fixture shelf at `position`: slot 0 at position + (-0.5, 0.8, -0.2), 3 x 2 slots, shirts
// turned to world yaw 90.
std::string ShelfJson(const std::string& name, const glm::vec3& p) {
    return R"({"template": "stack/shelf.json", "name": ")" + name + R"(", "position": [)" +
           std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + "]}";
}

// Holds a fresh world for each test. Load comes first, since it fills the world and sets the
// carrier; the tests then move shelves into reach or hand shirts to them directly, and step frames
// to let the jumps land.
class ShelfTest : public testing::Test {
protected:
    // A player carrying `carried` landed shirts, with the given shelves far away or near.
    void Load(int carried, const std::string& shelves) {
        // The capacity of 8 is above what the tests load, so a full stack never limits the
        // pick-up.
        std::string objects = R"({"template": "stack/player.json", "name": "Player", "overrides": {
            "Carrier.maxCapacity": 8}})";
        // The shirts lie at the origin, within the player's pick-up sphere, and get onto the stack
        // by the normal pick-up during the steps below.
        for (int i = 0; i < carried; ++i)
            objects += R"(, {"template": "stack/shirt.json", "name": "S)" + std::to_string(i) +
                       R"(", "position": [0, 0, 0]})";
        objects +=
            R"(, {"template": "printers/printer.json", "name": "Printer", "position": [-30, 0, 0]})";
        if (!shelves.empty()) objects += "," + shelves;
        w.LoadOk(R"({"objects": [)" + objects + "]}");
        carrier = w.Find("Player")->GetComponent<Carrier>();
        // Shelves meant to receive these shirts must be out of reach here; otherwise the put-down
        // would already empty the stack and the count below would be wrong.
        Step(LANDING_FRAMES);
        // A failed ASSERT leaves only Load, not the test that called it, so later failures in the
        // same test may just follow from this one.
        ASSERT_EQ(carrier->CurrentCarriage(), carried);
    }
    ShelfController& Shelf(const std::string& name) {
        return *w.Find(name)->GetComponent<ShelfController>();
    }
    // A free shirt copied from the fixture template, as if just taken from a stack.
    StackableShirt& NewShirt(const glm::vec3& at) {
        // The template serves as the prototype; the copy is what enters the test, so one test can
        // make as many shirts as it needs.
        GameObject* proto = w.assets.Template("stack/shirt.json", errors);
        GameObject& copy = Instantiate(*proto, at, glm::quat(1, 0, 0, 0));
        auto* s = copy.GetComponent<StackableShirt>();
        // With its collider off the shirt cannot be picked up. Tests create shirts at the origin,
        // where the player's sphere would otherwise take them before they reach the shelf.
        s->collider->SetEnabled(false);
        return *s;
    }
    void Step(int frames = 1) { w.Step(frames, DT); }

    TestWorld w;
    // Points into the world above and is null until Load has run.
    Carrier* carrier = nullptr;
    std::vector<LoadError> errors;
};

TEST_F(ShelfTest, OneShirtPerShelfPerFrameTopmostFirst) {
    Load(4, ShelfJson("Shelf", {30, 0, 0}));
    // The pointers are copied, bottom first, because the stack itself shrinks while the test still
    // has to ask about shirts that have left it.
    std::vector<StackableShirt*> carried;
    for (auto& r : carrier->stack) carried.push_back(r.Get());
    // Moved from x = 30 only after the shirts have landed, so the first put-down happens in the
    // next frame.
    w.Find("Shelf")->GetTransform().SetPosition({0.8f, 0, 0});  // the player reaches the shelf
    for (int frame = 1; frame <= 4; ++frame) {
        Step();
        EXPECT_EQ(Shelf("Shelf").Count(), frame);
        EXPECT_EQ(carrier->CurrentCarriage(), 4 - frame);
        // Frame 1 looks at index 3, the top, and frame 4 at index 0. A shirt without a parent is
        // no longer under the player's anchor.
        EXPECT_EQ(carried[static_cast<size_t>(4 - frame)]->GetTransform().Parent(), nullptr)
            << "the top shirt leaves first";
    }
    // One more frame with an empty stack must change nothing.
    Step();
    EXPECT_EQ(Shelf("Shelf").Count(), 4);
    EXPECT_TRUE(Shelf("Shelf").HasShirts());
}

TEST_F(ShelfTest, TwoShelvesInRange) {
    struct Case {
        int carried;
        int first, second;  // shirts each shelf holds after one frame
    };
    // A single shirt goes to the first shelf and the second gets none. With three, both shelves
    // take one and one stays carried: the limit is per shelf, not per frame.
    const Case cases[] = {{1, 1, 0}, {2, 1, 1}, {3, 1, 1}};
    for (const Case& c : cases) {
        TestWorld local;
        std::string objects = R"({"template": "stack/player.json", "name": "Player", "overrides": {
            "Carrier.maxCapacity": 8}})";
        for (int i = 0; i < c.carried; ++i)
            objects += R"(, {"template": "stack/shirt.json", "name": "S)" + std::to_string(i) +
                       R"(", "position": [0, 0, 0]})";
        // Both shelves start 30 units away, on opposite sides, so neither takes a shirt while the
        // stack is landing.
        objects += "," + ShelfJson("A", {30, 0, 0}) + "," + ShelfJson("B", {-30, 0, 0});
        local.LoadOk(R"({"objects": [)" + objects + "]}");
        local.Step(LANDING_FRAMES, DT);
        local.Find("A")->GetTransform().SetPosition({0.8f, 0, 0});
        local.Find("B")->GetTransform().SetPosition({-0.8f, 0, 0});
        // Exactly one frame; a second would let the shelves take again and hide the limit.
        local.Step(1, DT);
        const std::string what = std::to_string(c.carried) + " carried";
        EXPECT_EQ(local.Find("A")->GetComponent<ShelfController>()->Count(), c.first) << what;
        EXPECT_EQ(local.Find("B")->GetComponent<ShelfController>()->Count(), c.second) << what;
        EXPECT_EQ(local.Find("Player")->GetComponent<Carrier>()->CurrentCarriage(),
                  c.carried - c.first - c.second)
            << what;
    }
}

// Column n mod 3 along x, row (n div 3) mod 2 along z, layer n div 6 one shirt height up.
TEST_F(ShelfTest, ThreeByTwoShelfGrid) {
    Load(0, ShelfJson("Shelf", {5, 0, 2}));
    ShelfController& shelf = Shelf("Shelf");
    const glm::vec3 first = glm::vec3(5, 0, 2) + glm::vec3(-0.5f, 0.8f, -0.2f);
    // Written out by hand rather than computed, so the test does not repeat the shelf's own
    // arithmetic. Nine shirts fill the layer of six and start the next: number 7 is column 1, row
    // 0, layer 1.
    const struct {
        int column, row, layer;
    } slots[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0},
                 {2, 1, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}};
    std::vector<StackableShirt*> shirts;
    for (size_t n = 0; n < std::size(slots); ++n) {
        shirts.push_back(&NewShirt({0, 0, 0}));
        shelf.AddToShelf(*shirts.back());
        // The shirt counts as flying as soon as it is added, before a frame has run.
        EXPECT_TRUE(shirts.back()->animated);
    }
    EXPECT_EQ(shelf.Count(), static_cast<int>(std::size(slots)));
    Step(LANDING_FRAMES);
    for (size_t n = 0; n < std::size(slots); ++n) {
        // Number 7 is expected at (4.5, 0.8, 1.8) + (0.5, 0.1, 0) = (5, 0.9, 1.8).
        const glm::vec3 want =
            first + glm::vec3(0.5f * slots[n].column, 0.1f * slots[n].layer, 0.4f * slots[n].row);
        ExpectVec(shirts[n]->GetTransform().Position(), want, 1e-3f, "shirt " + std::to_string(n));
        EXPECT_FALSE(shirts[n]->animated);
        EXPECT_LT(
            Rotation::Angle(shirts[n]->GetTransform().Rotation(), Rotation::FromEuler({0, 90, 0})),
            0.1f);
    }
}

// A grid of 2^32 slots a layer (more than an int counts) still lays shirts out along the row.
TEST_F(ShelfTest, GridWithMoreSlotsThanAnIntCountsStillPlacesShirts) {
    Load(0, ShelfJson("Shelf", {5, 0, 2}));
    ShelfController& shelf = Shelf("Shelf");
    // Set on the component after the load, because a scene file is held to 0 to 64 per value.
    // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits, and finding a layer means dividing by
    // that product. The three shirts should stand at 0, 0.5 and 1 along x.
    shelf.dimensions = {65536, 65536, 1};
    const glm::vec3 first = glm::vec3(5, 0, 2) + glm::vec3(-0.5f, 0.8f, -0.2f);
    std::vector<StackableShirt*> shirts;
    for (int n = 0; n < 3; ++n) {
        shirts.push_back(&NewShirt({0, 0, 0}));
        shelf.AddToShelf(*shirts.back());
    }
    Step(LANDING_FRAMES);
    for (int n = 0; n < 3; ++n)
        ExpectVec(shirts[n]->GetTransform().Position(), first + glm::vec3(0.5f * n, 0, 0), 1e-3f,
                  "shirt " + std::to_string(n));
}

TEST_F(ShelfTest, CustomerTakesTheNewestShirtAndItsSlotIsReused) {
    Load(0, ShelfJson("Shelf", {0, 0, 0}));
    ShelfController& shelf = Shelf("Shelf");
    auto* printer = w.Find("Printer")->GetComponent<PrinterController>();
    std::vector<StackableShirt*> shirts;
    for (int n = 0; n < 5; ++n) {
        shirts.push_back(&NewShirt({0, 0, 0}));
        // Only the newest shirt has a printer, so the source reported below can be right only if
        // it comes from that shirt.
        shirts.back()->parentPrinter = n == 4 ? printer : nullptr;
        shelf.AddToShelf(*shirts.back());
    }
    Step(LANDING_FRAMES);
    // Read after landing, when the shirt stands in its slot: number 4 is column 1, row 1, so (0,
    // 0.8, 0.2) for a shelf at the origin.
    const glm::vec3 slot4 = shirts[4]->GetTransform().Position();
    // A Ref turns false once its object is destroyed, which the raw pointers in the list cannot
    // show.
    Ref<GameObject> taken = &shirts[4]->GetGameObject();

    Ref<ShirtSource> boughtFrom;
    EXPECT_EQ(shelf.TakeNewestShirt(boughtFrom), shirts[4]);
    EXPECT_EQ(boughtFrom.Get(), printer);
    EXPECT_EQ(shelf.Count(), 4);
    EXPECT_TRUE(shelf.HasShirts());
    // The shirt outlives the call that takes it and is gone after the next frame.
    Step();
    EXPECT_FALSE(taken) << "the shirt is destroyed";

    // Four shirts are left, so the new one gets number 4 again.
    StackableShirt& next = NewShirt({0, 0, 0});
    shelf.AddToShelf(next);
    Step(LANDING_FRAMES);
    ExpectVec(next.GetTransform().Position(), slot4, 1e-3f, "the freed slot is used again");
    EXPECT_EQ(shelf.Count(), 5);
}

TEST_F(ShelfTest, ShirtStillJumpingOntoTheShelfIsTakenAtOnce) {
    Load(0, ShelfJson("Shelf", {0, 0, 0}));
    ShelfController& shelf = Shelf("Shelf");
    StackableShirt& shirt = NewShirt({3, 0, 0});
    shelf.AddToShelf(shirt);
    // Three frames are 0.05 s of a 0.25 s jump, so the shirt is still well short of its slot.
    Step(3);
    ASSERT_TRUE(shirt.animated);
    Ref<GameObject> taken = &shirt.GetGameObject();
    Ref<ShirtSource> boughtFrom;
    shelf.TakeNewestShirt(boughtFrom);
    EXPECT_FALSE(shelf.HasShirts());
    EXPECT_EQ(shelf.Count(), 0);
    // The taken shirt can still be read here, as it is destroyed only in the step at the end. Its
    // position must now stay fixed, even though the tweens run once more before that.
    const glm::vec3 where = shirt.GetTransform().Position();
    // The rest of this frame runs the tweens; the jump must not move the shirt any more.
    w.world.GetService<TweenManager>().Step(FramePhase::Tweens, DT);
    ExpectVec(shirt.GetTransform().Position(), where, 1e-6f, "the jump stopped");
    Step();
    EXPECT_FALSE(taken);
}

TEST_F(ShelfTest, TakingFromAnEmptyShelfReportsAndChangesNothing) {
    Load(0, ShelfJson("Shelf", {0, 0, 0}));
    std::vector<std::string> lines;
    // The sink writes into a local vector, so the previous one has to be put back before this test
    // ends. The check in between is an EXPECT, which does not return early and skip that.
    auto previous = Log::SetSink([&](LogLevel, std::string_view l) { lines.emplace_back(l); });
    Ref<ShirtSource> boughtFrom;
    EXPECT_EQ(Shelf("Shelf").TakeNewestShirt(boughtFrom), nullptr);
    Log::SetSink(previous);
    EXPECT_EQ(Shelf("Shelf").Count(), 0);
    // One report and no more for one failed call.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("holds no shirt"), std::string::npos);
}

TEST(ShelfSetUp, GridBelowOneSlotPerRowOrOneRowStopsTheLoad) {
    struct Case {
        const char* dimensions;
        bool ok;
    };
    // The layer value may be 0, as only x and y are checked for at least one slot. The failing
    // rows take two routes: a 0 lies in the declared range and is refused by the shelf's set-up
    // check, while a -1 is refused while the value is being read.
    const Case cases[] = {{"[3, 2, 1]", true},
                          {"[1, 1, 0]", true},
                          {"[0, 2, 1]", false},
                          {"[3, 0, 1]", false},
                          {"[-1, -1, 1]", false}};
    for (const Case& c : cases) {
        TestWorld w;
        auto errors = w.Load(std::string(R"({"objects": [
            {"template": "stack/shelf.json", "name": "Shelf", "overrides": {"ShelfController.dimensions": )") +
                             c.dimensions + "}}]}");
        if (c.ok) {
            EXPECT_TRUE(errors.empty()) << c.dimensions;
            continue;
        }
        // Index 1 is the character after the opening bracket, so this picks the row with negative
        // values.
        if (c.dimensions[1] == '-') {  // below the declared range: refused where it is written
            // Two errors, one each for x and y; the pointer ends in the position within the list,
            // 0 for x.
            ASSERT_EQ(errors.size(), 2u) << c.dimensions;
            EXPECT_EQ(errors[0].pointer, "/objects/0/overrides/ShelfController.dimensions/0");
            EXPECT_NE(errors[0].message.find("expected a value from 0 to 64"), std::string::npos)
                << errors[0].message;
            continue;
        }
        // One error for the component as a whole, so its pointer names dimensions without a
        // position in the list.
        ASSERT_EQ(errors.size(), 1u) << c.dimensions;
        EXPECT_EQ(errors[0].pointer, "/objects/0/dimensions") << c.dimensions;
        EXPECT_NE(errors[0].message.find(
                      "ShelfController: x (slots per row) and y (rows) must be at least 1"),
                  std::string::npos)
            << errors[0].message;
        // A refused scene leaves no objects behind, not even the ones built before the check.
        EXPECT_EQ(w.world.ObjectCount(), 0u);
    }
}

}  // namespace
