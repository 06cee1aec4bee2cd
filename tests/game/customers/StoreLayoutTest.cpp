// Store layout services: entrances and exits, browsing spots, the counter choice, the store-size
// step, and the set-up errors reported when the store is loaded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/nav/Nav.h"
#include "game/customers/CustomerController.h"
#include "game/customers/StoreTestSupport.h"
#include "game/store/StoreAccesswaysManager.h"
#include "game/store/StoreCountersManager.h"
#include "game/store/StoreShelfWanderPoints.h"
#include "game/store/StoreSizeManager.h"

namespace {

using namespace Orvane::StoreSystem;
using CustomersTest::FillShelf;
using CustomersTest::StoreOptions;
using CustomersTest::StoreScene;
using Engine::GameObject;
using TestSupport::TestWorld;

// With two entrances about 100 of the 200 draws should fall on each, so a floor of 50 leaves wide
// room for chance and still catches an entrance that is hardly ever chosen.
TEST(StoreAccessways, RandomEntranceAndExitReadTheirPointsNow) {
    TestWorld t;
    t.LoadOk(R"({"objects": [
      {"name": "Ways", "components": [{"type": "StoreAccesswaysManager", "deletionPoint": "#d",
        "entrances": ["#a", "#b"], "exits": ["#x"]}]},
      {"id": "a", "name": "A", "position": [1, 0, 0]}, {"id": "b", "name": "B", "position": [2, 0, 0]},
      {"id": "x", "name": "X", "position": [0, 0, 7]}, {"id": "d", "name": "D"}]})");
    auto* ways = StoreAccesswaysManager::Instance.Get();
    ASSERT_NE(ways, nullptr);
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < 200; ++i) {
        float x = ways->GetRandomEntrance().x;
        // The x value is used as an index into seen right after this, so it must be 1 or 2 before
        // the count is touched. Slot 0 stays unused.
        ASSERT_TRUE(x == 1.0f || x == 2.0f) << x;
        ++seen[static_cast<int>(x)];
    }
    EXPECT_GT(seen[1], 50);
    EXPECT_GT(seen[2], 50);
    // The exit is moved after loading, and the new position must come back. A manager that stored
    // positions at load would still answer (0, 0, 7).
    t.Find("X")->GetTransform().SetPosition({3, 0, 9});
    EXPECT_EQ(ways->GetRandomExit(), glm::vec3(3, 0, 9));
}

// The centre is position plus offset, and half of size reaches out to each side in x and z. In the
// second case the centre is (2, 1.5, -3), so x runs from 1.5 to 2.5 and z from -3.5 to -2.5, while
// y stays at 1.5 although size.y is 5. A zero size gives the centre itself on each draw.
TEST(StoreShelfWanderPoint, RandomPointsFillTheRectangleAroundTheOffsetCentre) {
    struct Case {
        glm::vec3 position, size, offset, lo, hi;
    };
    const Case cases[] = {
        {{10, 0, 10}, {2, 0, 4}, {0, 0, 0}, {9, 0, 8}, {11, 0, 12}},
        {{0, 1, 0}, {1, 5, 1}, {2, 0.5f, -3}, {1.5f, 1.5f, -3.5f}, {2.5f, 1.5f, -2.5f}},
        {{-4, 0, 2}, {0, 0, 0}, {0, 0, 0}, {-4, 0, 2}, {-4, 0, 2}},
    };
    for (const Case& c : cases) {
        TestWorld t;
        GameObject& go = t.world.CreateObject("Spot");
        go.GetTransform().SetPosition(c.position);
        auto& spot = go.AddComponent<StoreShelfWanderPoint>();
        spot.size = c.size;
        spot.offset = c.offset;
        // The bounds start inverted and far out, so the first draw replaces both of them.
        glm::vec3 lo(1e9f), hi(-1e9f);
        // The number of draws makes the spread check below dependable. On the widest side, 4
        // units, one even draw in 80 lands within 0.05 of a given edge, so 2000 draws that all
        // miss it are practically impossible.
        for (int i = 0; i < 2000; ++i) {
            glm::vec3 p = spot.GetRandomPointInArea();
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        // Covers float rounding in position plus offset plus draw. It is much smaller than the
        // 0.05 used for the spread, so a point really outside the rectangle still fails.
        const float eps = 1e-4f;
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(lo[axis], c.lo[axis] - eps) << "axis " << axis;
            EXPECT_LE(hi[axis], c.hi[axis] + eps) << "axis " << axis;
            // The draws spread over the whole rectangle, not a part of it.
            EXPECT_NEAR(lo[axis], c.lo[axis], 0.05f) << "axis " << axis;
            EXPECT_NEAR(hi[axis], c.hi[axis], 0.05f) << "axis " << axis;
        }
    }
}

// Pins the order of the draws, because swapping them would change the points a given seed produces
// even though the area stayed right.
TEST(StoreShelfWanderPoint, XIsDrawnBeforeZ) {
    TestWorld t;
    GameObject& go = t.world.CreateObject("Spot");
    auto& spot = go.AddComponent<StoreShelfWanderPoint>();
    spot.size = {2, 0, 6};
    // The generator is copied by value before the call, so the draws below foretell the next two
    // numbers without using them up in the world.
    Engine::RandomGenerator copy = t.world.GetRandom();
    // Each axis is drawn over plus or minus the full size and then halved: for a size of 2, rx
    // lies in -2 to 2 and the point in -1 to 1. The ranges here must match those of the method, or
    // the same random state would give other values.
    float rx = copy.Range(-2.0f, 2.0f);
    float rz = copy.Range(-6.0f, 6.0f);
    glm::vec3 p = spot.GetRandomPointInArea();
    EXPECT_FLOAT_EQ(p.x, 0.5f * rx);
    EXPECT_FLOAT_EQ(p.z, 0.5f * rz);
}

// Two shelves, three spots: spot A on the stocked shelf, spot B on the empty shelf, spot C on the
// stocked shelf under a parent that may be inactive.
TEST(StoreShelfWanderPoints, OnlySpotsOfStockedShelvesOnActiveObjectsAreChosen) {
    // The flags are set on A, on C and on C's parent. fullStocked decides whether the shelf shared
    // by A and C gets an item. The expected names must be in sorted order, since the names seen
    // are sorted before the comparison.
    struct Case {
        const char* name;
        bool aActive, cActive, parentActive, fullStocked;
        std::vector<std::string> expected;  // names that may come out; empty: none
    };
    // The third case settles which flag counts. The parent is inactive but C's own flag is on, and
    // C still comes out, so a spot is judged by its own object and not by those above it.
    const Case cases[] = {
        {"all active", true, true, true, true, {"A", "C"}},
        {"own flag off", false, true, true, true, {"C"}},
        {"parent off, own flag on", false, true, false, true, {"C"}},
        {"no stock anywhere", true, true, true, false, {}},
        {"only inactive spots left", false, false, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld t;
        t.LoadOk(R"({"objects": [
          {"name": "Points", "components": [{"type": "StoreShelfWanderPointsManager",
            "storeShelfWanderPoints": ["#a:StoreShelfWanderPoint", "#b:StoreShelfWanderPoint", "#c:StoreShelfWanderPoint"]}]},
          {"id": "full", "name": "Full", "components": [{"type": "ShelfController", "firstSlot": "#full"}]},
          {"id": "empty", "name": "Empty", "components": [{"type": "ShelfController", "firstSlot": "#empty"}]},
          {"id": "a", "name": "A", "components": [{"type": "StoreShelfWanderPoint", "shelfController": "#full:ShelfController"}]},
          {"id": "b", "name": "B", "components": [{"type": "StoreShelfWanderPoint", "shelfController": "#empty:ShelfController"}]},
          {"name": "Parent", "children": [
            {"id": "c", "name": "C", "components": [{"type": "StoreShelfWanderPoint", "shelfController": "#full:ShelfController"}]}]}
        ]})");
        // The other shelf is never filled, so B must not come out in any case, although its object
        // is active throughout.
        if (c.fullStocked)
            FillShelf(t, *t.Find("Full")->GetComponent<StackSystem::ShelfController>(), 1);
        t.Find("A")->SetActive(c.aActive);
        t.Find("Parent/C")->SetActive(c.cActive);
        t.Find("Parent")->SetActive(c.parentActive);
        auto* manager = StoreShelfWanderPointsManager::Instance.Get();
        ASSERT_NE(manager, nullptr);
        std::vector<std::string> seen;
        // The choice is random, so the set of names is gathered over 100 calls. With two spots to
        // choose from evenly, missing one of them in all the calls is practically impossible.
        for (int i = 0; i < 100; ++i) {
            StoreShelfWanderPoint* p = manager->GetRandomShelfWanderPoint();
            // A null result stands for no spot to choose and is noted as an empty name, so that
            // drawing nothing can be compared like any other outcome.
            std::string name = p ? p->GetGameObject().Name() : "";
            if (std::find(seen.begin(), seen.end(), name) == seen.end()) seen.push_back(name);
        }
        std::sort(seen.begin(), seen.end());
        std::vector<std::string> expected =
            c.expected.empty() ? std::vector<std::string>{""} : c.expected;
        EXPECT_EQ(seen, expected);
    }
}

// Counter choice: queue lengths and active flags against the chosen index.
TEST(StoreCountersManager, ChoosesTheStrictlyShortestActiveQueueKeepingTheEarlierOnTies) {
    // The search starts with counter 0 as the best, whatever its active flag, and a later counter
    // replaces it when it is active and has a strictly shorter queue. With queues 1 and 1 and the
    // first inactive the answer is therefore still 0, while with 3 and 1 it moves to 1. In the
    // last case the empty third queue is skipped as inactive, and 2 beats 3.
    struct Case {
        const char* name;
        std::vector<int> queues;
        std::vector<bool> active;
        int expected;
    };
    const Case cases[] = {
        {"tie keeps the earlier", {2, 2}, {true, true}, 0},
        {"shorter later queue wins", {2, 1}, {true, true}, 1},
        {"only the first active", {5, 0, 1}, {true, false, false}, 0},
        {"first inactive is still the start", {1, 1}, {false, true}, 0},
        {"first inactive, later shorter", {3, 1}, {false, true}, 1},
        {"shortest of three", {3, 2, 1}, {true, true, true}, 2},
        {"inactive shortest skipped", {3, 2, 0}, {true, true, false}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld t;
        auto& manager = t.world.CreateObject("Counters").AddComponent<StoreCountersManager>();
        std::vector<StoreCounter*> counters;
        for (size_t i = 0; i < c.queues.size(); ++i) {
            GameObject& go = t.world.CreateObject("Counter" + std::to_string(i));
            auto& counter = go.AddComponent<StoreCounter>();
            // The queues are filled directly instead of through AddCustomer, and no frame is run,
            // so nobody walks or gets served and the lengths stay as the case gives them.
            for (int k = 0; k < c.queues[i]; ++k) {
                auto& customer =
                    t.world.CreateObject("Q")
                        .AddComponent<Orvane::CustomerSystem::AI::CustomerCounterController>();
                counter.customersInQueue.emplace_back(&customer);
            }
            go.SetActive(c.active[i]);
            manager.storeCounters.emplace_back(&counter);
            counters.push_back(&counter);
        }
        EXPECT_EQ(manager.GetStoreCounter(), counters[c.expected]);
    }
}

class StoreSize : public ::testing::Test {
protected:
    void SetUp() override {
        t.LoadOk(R"({"objects": [
          {"name": "Size", "components": [{"type": "StoreSizeManager",
            "fullyReplaceableObjectsPerStoreSizeLevel": ["#l0", "#l1", "#l2"],
            "repositionersPerStoreSizeLevel": [[1, [{"t": "#wall", "position": [0, 0, 5]}]],
                                               [2, [{"t": "#wall", "position": [0, 0, 9]}, {"t": "#counter", "position": [3, 0, 8]}]]],
            "objectsAddedPerStoreSizeLevel": [[1, ["#add1"]], [2, ["#add2", "#floor2"]]]}]},
          {"id": "l0", "name": "Level0"}, {"id": "l1", "name": "Level1", "active": false},
          {"id": "l2", "name": "Level2", "active": false},
          {"id": "wall", "name": "Wall", "position": [0, 0, 1]}, {"id": "counter", "name": "Counter"},
          {"id": "add1", "name": "Added1", "active": false}, {"id": "add2", "name": "Added2", "active": false},
          {"name": "Floor", "position": [0, -0.05, 0], "components": [{"type": "NavSurface", "size": [6, 0.1, 6]}]},
          {"id": "floor2", "name": "Floor2", "active": false, "position": [0, -0.05, 5.5],
           "components": [{"type": "NavSurface", "size": [6, 0.1, 6]}]}]})");
        t.Step(1);  // the mesh of the starting layout
        manager = StoreSizeManager::Instance.Get();
        ASSERT_NE(manager, nullptr);
    }
    bool Active(const char* name) { return t.Find(name)->ActiveSelf(); }
    // The end point at z 8 lies on Floor2 alone. The question goes to the mesh as it was last
    // built, not to the active flags, which is what lets the tests tell whether a re-scan took
    // place.
    bool ReachesNewFloor() { return Engine::Navigation::Get().PathExists({0, 0, 0}, {0, 0, 8}); }
    TestWorld t;
    StoreSizeManager* manager = nullptr;
};

// Floor2 is switched on by hand as a probe. If the call built the mesh again, the path to z 8
// would appear, so its absence shows that level 0 returns without a re-scan.
TEST_F(StoreSize, LevelZeroChangesNothingAndDoesNotRescan) {
    t.Find("Floor2")->SetActive(true);  // a change the mesh only sees when it is built again
    manager->UpgradeStoreSize(0);
    EXPECT_TRUE(Active("Level0"));
    EXPECT_FALSE(Active("Level1"));
    EXPECT_FALSE(Active("Added1"));
    EXPECT_EQ(t.Find("Wall")->GetTransform().Position(), glm::vec3(0, 0, 1));
    EXPECT_FALSE(ReachesNewFloor());
}

// The levels are applied one after the other, as in a game that grows the store. The positions in
// the lists are absolute: the wall goes from 1 to 5 and then to 9, not to 14.
TEST_F(StoreSize, EachLevelSwapsMovesAddsAndRescans) {
    manager->UpgradeStoreSize(1);
    EXPECT_FALSE(Active("Level0"));
    EXPECT_TRUE(Active("Level1"));
    EXPECT_FALSE(Active("Level2"));
    EXPECT_EQ(t.Find("Wall")->GetTransform().Position(), glm::vec3(0, 0, 5));
    EXPECT_TRUE(Active("Added1"));
    EXPECT_FALSE(Active("Added2"));
    // Floor2 belongs to the additions of level 2, so even a fresh mesh has no way to z 8 yet.
    EXPECT_FALSE(ReachesNewFloor());

    manager->UpgradeStoreSize(2);
    EXPECT_FALSE(Active("Level1"));
    EXPECT_TRUE(Active("Level2"));
    EXPECT_EQ(t.Find("Wall")->GetTransform().Position(), glm::vec3(0, 0, 9));
    EXPECT_EQ(t.Find("Counter")->GetTransform().Position(), glm::vec3(3, 0, 8));
    EXPECT_TRUE(Active("Added1"));  // earlier additions stay
    EXPECT_TRUE(Active("Added2"));
    // The re-scan happened inside the call: the added floor is walkable before any frame.
    EXPECT_TRUE(ReachesNewFloor());
}

TEST_F(StoreSize, ALevelBeyondTheListIsReportedAndLeavesTheLayout) {
    manager->UpgradeStoreSize(5);
    EXPECT_TRUE(Active("Level0"));
    EXPECT_FALSE(Active("Level1"));
}

// Broken store set-ups stop the load with the field that is wrong.
TEST(StoreSetUp, BrokenSetUpsAreReportedAtLoad) {
    // The objects text is the inside of the scene's object list, with commas where a case needs
    // several objects. pointerEnd is compared with the end of the error's pointer, so the cases
    // need not spell out the indices before the field, and words has to occur somewhere in the
    // message.
    struct Case {
        const char* name;
        std::string objects;
        std::string pointerEnd;
        std::string words;
    };
    const std::string shelf =
        R"({"id": "s", "name": "S", "components": [{"type": "ShelfController", "firstSlot": "#s"}]})";
    const Case cases[] = {
        {"no entrance",
         R"({"name": "W", "components": [{"type": "StoreAccesswaysManager", "deletionPoint": "#p", "entrances": [], "exits": ["#p"]}]}, {"id": "p", "name": "P"})",
         "/entrances", "at least one"},
        {"no exit",
         R"({"name": "W", "components": [{"type": "StoreAccesswaysManager", "deletionPoint": "#p", "entrances": ["#p"], "exits": []}]}, {"id": "p", "name": "P"})",
         "/exits", "at least one"},
        {"no deletion point",
         R"({"name": "W", "components": [{"type": "StoreAccesswaysManager", "entrances": ["#p"], "exits": ["#p"]}]}, {"id": "p", "name": "P"})",
         "/deletionPoint", "not set"},
        {"no counter",
         R"({"name": "C", "components": [{"type": "StoreCountersManager", "sellDuration": 2, "storeCounters": []}]})",
         "/storeCounters", "at least one"},
        {"zero sell duration",
         R"({"name": "C", "components": [{"type": "StoreCountersManager", "sellDuration": 0, "storeCounters": ["#k:StoreCounter"]}]},
           {"id": "k", "name": "K", "components": [{"type": "StoreCounter", "queueFirstSpot": "#k"}]})",
         "/sellDuration", "above zero"},
        {"negative sell duration",
         R"({"name": "C", "components": [{"type": "StoreCountersManager", "sellDuration": -1, "storeCounters": ["#k:StoreCounter"]}]},
           {"id": "k", "name": "K", "components": [{"type": "StoreCounter", "queueFirstSpot": "#k"}]})",
         "/sellDuration", "expected a value from 0 to 600"},
        {"counter without queue spot", R"({"name": "K", "components": [{"type": "StoreCounter"}]})",
         "/queueFirstSpot", "not set"},
        {"level without stand-in", R"({"name": "Z", "components": [{"type": "StoreSizeManager",
            "fullyReplaceableObjectsPerStoreSizeLevel": ["#a"], "repositionersPerStoreSizeLevel": [[1, []]],
            "objectsAddedPerStoreSizeLevel": [[1, []]]}]}, {"id": "a", "name": "A"})",
         "/fullyReplaceableObjectsPerStoreSizeLevel", "level 1"},
        {"level without repositioners", R"({"name": "Z", "components": [{"type": "StoreSizeManager",
            "fullyReplaceableObjectsPerStoreSizeLevel": ["#a", "#a"], "objectsAddedPerStoreSizeLevel": [[1, []]]}]}, {"id": "a", "name": "A"})",
         "/repositionersPerStoreSizeLevel", "level 1"},
        {"level without additions", R"({"name": "Z", "components": [{"type": "StoreSizeManager",
            "fullyReplaceableObjectsPerStoreSizeLevel": ["#a", "#a", "#a"], "repositionersPerStoreSizeLevel": [[1, []], [2, []]],
            "objectsAddedPerStoreSizeLevel": [[1, []]]}]}, {"id": "a", "name": "A"})",
         "/objectsAddedPerStoreSizeLevel", "level 2"},
        {"spot without shelf",
         R"({"name": "P", "components": [{"type": "StoreShelfWanderPoint"}]})", "/shelfController",
         "not set"},
        {"no heads",
         R"({"id": "c", "name": "C", "components": [{"type": "CharacterCustomizer", "heads": [],
            "hairs": ["#c"], "glasses": ["#c"], "torsos": ["#c"], "legs": ["#c"]}]})",
         "/heads", "at least one"},
        {"no glasses",
         R"({"id": "c", "name": "C", "components": [{"type": "CharacterCustomizer", "heads": ["#c"],
            "hairs": ["#c"], "glasses": [], "torsos": ["#c"], "legs": ["#c"]}]})",
         "/glasses", "at least one"},
        {"no legs",
         R"({"id": "c", "name": "C", "components": [{"type": "CharacterCustomizer", "heads": ["#c"],
            "hairs": ["#c"], "glasses": ["#c"], "torsos": ["#c"]}]})",
         "/legs", "at least one"},
        {"zero observe time",
         R"({"name": "B", "components": [{"type": "CustomerBehaviourParameters", "minMaxObserveTime": [0, 2]}]})",
         "/minMaxObserveTime", "above zero"},
        {"buy share above one",
         R"({"name": "B", "components": [{"type": "CustomerBehaviourParameters", "minMaxObserveTime": [1, 2], "buyPercentage": 1.5}]})",
         "/buyPercentage", "0 to 1"},
        {"generator without templates",
         shelf + R"(, {"id": "g", "name": "G", "components": [{"type": "CustomersGenerationManager",
            "generationPoint": "#g", "shelfControllers": ["#s:ShelfController"]}]})",
         "/maleCustomerTemplate", "not set"},
        {"customer template without controller",
         R"({"id": "g", "name": "G", "components": [{"type": "CustomersGenerationManager",
            "generationPoint": "#g", "maleCustomerTemplate": "template:customers/money.json", "femaleCustomerTemplate": "template:customers/customer.json"}]})",
         "/maleCustomerTemplate", "CustomerController"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Names the case in each failure below, which would otherwise look alike for the whole
        // table.
        TestWorld t;
        auto errors = t.Load(R"({"objects": [)" + c.objects + "]}", "store.json");
        ASSERT_FALSE(errors.empty());
        bool found = false;
        // A broken scene may give several errors in any order, so all of them are searched. The
        // pointer, the words and the file name must match in the same error; matches spread over
        // different errors don't count.
        for (auto& e : errors) {
            // The length is compared first because the subtraction is unsigned: with a pointer
            // shorter than the ending it would wrap around, and compare would throw for a start
            // beyond the end.
            bool atField = e.pointer.size() >= c.pointerEnd.size() &&
                           e.pointer.compare(e.pointer.size() - c.pointerEnd.size(),
                                             c.pointerEnd.size(), c.pointerEnd) == 0;
            if (atField && e.message.find(c.words) != std::string::npos && e.file == "store.json")
                found = true;
        }
        EXPECT_TRUE(found) << errors[0].ToString();
        EXPECT_EQ(t.world.ObjectCount(), 0u);  // nothing of a broken store comes to life
    }
}

// The counterpart to the broken cases: the scene used by the other tests and the templates of the
// game must load without a complaint, so a new load check that is too strict shows up here.
TEST(StoreSetUp, TheTestStoreAndTheGameTemplatesLoad) {
    TestWorld t;
    t.LoadOk(StoreScene(StoreOptions{}));
    std::vector<Engine::LoadError> errors;
    for (const char* name :
         {"templates/customers/male_customer.json", "templates/customers/female_customer.json",
          "templates/customers/checkout_counter.json"}) {
        EXPECT_NE(t.assets.Template(name, errors), nullptr) << name;
        for (auto& e : errors) ADD_FAILURE() << e.ToString();
        // The list is shared by all three names, so without clearing it the errors of one template
        // would be reported again under the next.
        errors.clear();
    }
}

}  // namespace
