// The autoplay bot: its stick steering and path walking, presses through the camera and the UI
// path, its choice of the next goal, and a run of the real game scene.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay/AutoplayBot.h"
#include "app/autoplay/Steering.h"
#include "app/autoplay/Strategy.h"
#include "engine/input/Input.h"
#include "engine/nav/Nav.h"
#include "game/core/GameManager.h"
#include "game/customers/CustomerController.h"
#include "game/customers/CustomersGenerationManager.h"
#include "game/player/PlayerMovement.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/store/printers/PrinterController.h"
#include "game/store/printers/PrintersManager.h"
#include "game/store/stack/Carrier.h"
#include "game/store/stack/ShelfController.h"
#include "game/store/stack/StackableShirt.h"
#include "game/upgrades/UpgradeBase.h"
#include "game/zones/ActivatePrinterZone.h"
#include "game/zones/StoreCounterZone.h"
#include "support/TestScene.h"

using namespace App::Autoplay;
using TestSupport::TestWorld;

namespace {

// One frame at 60 per second. Loop limits below are written as 60 times the seconds of play they
// allow.
constexpr float DT = 1.0f / 60.0f;

// A file that cannot be opened gives an empty string and no error, so a wrong path shows up only
// where the text is used.
std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void LoadFixture(TestWorld& w, const std::string& name) {
    w.LoadOk(ReadText(TestSupport::FixturesDir() / "autoplay" / name));
}

// Distance on the ground plane, with height left out: from (0, 5, 0) to (3, 0, 4) is 5. A player
// standing slightly above the floor is thus not counted as further from its goal.
float Flat(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

bool Logged(const AutoplayBot& bot, const std::string& prefix) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test that does not scan the rest.
    for (const std::string& line : bot.PressLog())
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace

// --- Steering ------------------------------------------------------------------------------------

TEST(AutoplaySteering, StickTowardsTurnsTheWorldDirectionBackByTheCameraYaw) {
    struct Case {
        glm::vec3 to;
        float yaw;
        glm::vec2 stick;
    };
    // The direction (-1, 1) has length 1.414, so as a stick of length 1 each part is 0.7071.
    const float h = std::sqrt(0.5f);
    // The expected sticks are (x cos yaw - z sin yaw, x sin yaw + z cos yaw), brought to length 1.
    // For (0, 0, 5) at 90 degrees that is (-5, 0), hence (-1, 0). The last case has no ground
    // distance at all: it must give a zero stick, since dividing by that length would give NaN,
    // which fails both comparisons.
    const Case cases[] = {
        {{0, 0, 5}, 0, {0, 1}},     // forward with an unturned camera: stick up
        {{3, 0, 0}, 0, {1, 0}},     // world right: stick right
        {{0, 0, 5}, 90, {-1, 0}},   // camera turned right: forward is to the stick's left
        {{0, 0, -2}, 180, {0, 1}},  // camera looking back: world back is stick up
        {{1, 0, 1}, 45, {0, 1}},    // diagonal under a 45 degree camera: straight up
        {{-1, 0, 1}, 0, {-h, h}},  {{0, 7, 0}, 30, {0, 0}},  // straight above: nowhere to walk
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("to " + std::to_string(k.to.x) + "," + std::to_string(k.to.z) + " yaw " +
                     std::to_string(k.yaw));
        const glm::vec2 s = StickTowards({0, 0, 0}, k.to, k.yaw);
        EXPECT_NEAR(s.x, k.stick.x, 1e-4f);
        EXPECT_NEAR(s.y, k.stick.y, 1e-4f);
    }
}

TEST(AutoplaySteering, PlayerReachesAPointBehindAWallUnderATurnedCamera) {
    TestWorld w;
    LoadFixture(w, "walk.json");
    w.Step(2, DT);
    Engine::GameObject* player = w.Find("Player");
    ASSERT_NE(player, nullptr);
    auto& nav = w.world.GetService<Engine::NavigationWorld>();
    ASSERT_TRUE(nav.HasMesh());
    const glm::vec3 goal{5, 0, 0};
    // The yaw comes from the scene's camera and is pinned to 30 just below. Were the fixture's
    // camera unturned, the walk would pass without testing the turn of the stick.
    const float yaw = w.Find("IdleCamera")->GetTransform().EulerAngles().y;
    ASSERT_NEAR(yaw, 30.0f, 1e-3f);

    struct Case {
        const char* what;
        bool usePath;
        bool reaches;
    };
    // Without the mesh the walk heads straight into the wall and, re-planning straight after
    // each sidestep, stays on its side: the path is what gets it round.
    for (Case k : {Case{"over the navigation path", true, true},
                   Case{"straight at the goal", false, false}}) {
        SCOPED_TRACE(k.what);
        // Both cases share one world, so the player goes back to the start. Otherwise the second
        // walk would begin where the first one ended, at the goal.
        player->GetTransform().SetPosition({-5, 0.02f, 0});
        w.Step(1, DT);
        PathFollower walk;
        Engine::NavigationWorld* planner = k.usePath ? &nav : nullptr;
        walk.Start(planner, player->GetTransform().Position(), goal);
        if (k.usePath) {
            EXPECT_GE(walk.Corners().size(), 3u) << "the path turns round the wall";
        }
        auto& input = w.world.GetService<Engine::Input>();
        // The feeder holds references to walk and planner, which live for one pass of the outer
        // loop. It has to be removed before the pass ends, and it is, right after the walk.
        input.SetFeeder([&](Engine::Input& in) {
            in.FeedStick(walk.Step(planner, player->GetTransform().Position(), yaw, 0.2f, DT));
        });
        // The smallest distance from the plane x = 0 while the player is within 3.5 m of the
        // middle in z. Going straight from x = -5 to 5 would bring it near 0. At 4 m/s a frame
        // covers about 0.07 m, so a walk through the wall cannot jump the 1 m band between -0.5
        // and 0.5 unseen.
        float minX = 1e9f;
        int frames = 0;
        // Ten seconds at most. A detour of 14 m at 4 m/s takes about 3.5, and the walk that never
        // arrives uses up the whole limit.
        for (; frames < 600 && !walk.Arrived(); ++frames) {
            w.Step(1, DT);
            const glm::vec3 p = player->GetTransform().Position();
            if (std::abs(p.z) < 3.5f) minX = std::min(minX, std::abs(p.x));
        }
        input.SetFeeder(nullptr);
        EXPECT_EQ(walk.Arrived(), k.reaches);
        if (k.reaches) {
            EXPECT_LE(Flat(player->GetTransform().Position(), goal), 0.25f);
            EXPECT_GT(minX, 0.5f) << "never walked through the wall";
            // About 14 m of detour at 4 m/s, not the 10 m straight line.
            EXPECT_GT(frames * DT, 10.0f / 4.0f);
        } else {
            EXPECT_LT(player->GetTransform().Position().x, 0.0f)
                << "the wall holds a straight walk";
        }
    }
}

// --- Presses -------------------------------------------------------------------------------------

TEST(AutoplayPresses, TapSelectsMerchandiseThroughTheMainCameraAndContinueIsClicked) {
    TestWorld w;
    LoadFixture(w, "merch.json");
    AutoplayBot bot(w.world);
    // The feeder keeps a reference to the bot, so it is taken out again at the end of the test,
    // while the bot still exists.
    w.world.GetService<Engine::Input>().SetFeeder([&](Engine::Input& in) { bot.Feed(in); });
    Engine::GameObject* continued = w.Find("Continued");
    ASSERT_NE(continued, nullptr);
    int frames = 0;
    // The scene's Continued object serves as the flag that the stage went on. It has to start
    // inactive, or the loop would end before the bot had a single frame. The limit is five
    // seconds.
    for (; frames < 300 && !continued->ActiveSelf(); ++frames) w.Step(1, DT);
    ASSERT_TRUE(continued->ActiveSelf()) << "the stage never continued";
    using Orvane::PrintSystem::Selections::MerchandiseSelectionManager;
    const auto* merch = MerchandiseSelectionManager::Instance.Get();
    ASSERT_NE(merch, nullptr);
    ASSERT_NE(merch->SelectedMerch(), nullptr) << "the tap reached a merchandise object";
    EXPECT_EQ(merch->SelectedMerch()->GetGameObject().Name(), "Tote")
        << "the first visit taps the second in view";
    // Stops the test if there are too few presses, because the next line reads the first entry.
    // That entry has to be the tap: a click on Continue before anything is selected would not do.
    ASSERT_GE(bot.PressLog().size(), 2u);
    EXPECT_EQ(bot.PressLog()[0].rfind("tap ", 0), 0u) << bot.PressLog()[0];
    EXPECT_TRUE(Logged(bot, "click Canvas/Continue"));
    EXPECT_EQ(bot.PrintingVisits(), 1);
    w.world.GetService<Engine::Input>().SetFeeder(nullptr);
}

TEST(AutoplayPresses, DesignGoalWalksIntoThePrinterZoneAndClicksThePanelButton) {
    TestWorld w;
    LoadFixture(w, "printer_zone.json");
    AutoplayBot bot(w.world);
    w.world.GetService<Engine::Input>().SetFeeder([&](Engine::Input& in) { bot.Feed(in); });
    Engine::GameObject* printing = w.Find("InPrinting");
    ASSERT_NE(printing, nullptr);
    bool choseDesign = false;
    // Up to twenty seconds for the walk, the click and the fade.
    for (int i = 0; i < 60 * 20 && !printing->ActiveSelf(); ++i) {
        w.Step(1, DT);
        // Collected over all frames, because by the time the printing mode is on, the bot may have
        // moved to another goal.
        choseDesign |= bot.CurrentGoal().kind == GoalKind::DesignPrinter;
    }
    w.world.GetService<Engine::Input>().SetFeeder(nullptr);
    EXPECT_TRUE(choseDesign);
    ASSERT_TRUE(printing->ActiveSelf()) << "the fade into the printing mode never completed";
    EXPECT_TRUE(Logged(bot, "click Canvas/PrinterPanel/Go"));
    using Orvane::StoreSystem::Printers::PrintersManager;
    ASSERT_NE(PrintersManager::Instance.Get(), nullptr);
    EXPECT_EQ(PrintersManager::Instance->currentPrinter.Get(),
              w.Find("Printer")->GetComponent<Orvane::StoreSystem::Printers::PrinterController>());
    EXPECT_EQ(bot.PrintingVisits(), 1);
    // The fade lasts several frames after the click. A bot that went on clicking the button
    // meanwhile would show more than one press here.
    EXPECT_EQ(bot.Presses(), 1) << "one press was enough";
}

// --- Choosing the next goal ----------------------------------------------------------------------

TEST(AutoplayStrategy, ChoosesTheNextGoalFromTheStore) {
    // Each spot is a position, a count and a key. The count is shirts for piles and shelves,
    // waiting customers for counters and the price for helper upgrades. The keys are unique across
    // all spots, so the key alone tells which one was chosen.
    const Spot printerA{{2, 0, 4}, 0, 11}, printerB{{6, 0, 4}, 0, 12};
    const Spot pileA{{3, 0, 3}, 5, 21}, pileB{{-3, 0, 3}, 8, 22};
    const Spot shelfFull{{1, 0, -2}, 6, 31}, shelfEmpty{{-4, 0, -2}, 0, 32};
    const Spot counterIdle{{0, 0, -5}, 0, 41}, counterQueue{{4, 0, -5}, 2, 42};
    const Spot upgrades{{-6, 0, 0}, 0, 51};
    // Builds a fresh view for each case, so a case states only what differs. Unchanged, it has no
    // money, no shirts, no printer to design and one idle counter, which leads to waiting at key
    // 41.
    auto base = [&] {
        WorldView v;
        v.player = {0, 0, 0};
        v.capacity = 4;
        v.shelves = {shelfFull, shelfEmpty};
        v.counterZones = {counterIdle};
        v.hasUpgradeZone = true;
        v.upgradeZone = upgrades;
        return v;
    };
    struct Case {
        const char* what;
        std::function<void(WorldView&)> set;
        // A block names a goal kind, a spot's key and the time it lasts until. The choice is made
        // at time 10, so 100.0 still holds and 5.0 has run out.
        std::vector<Blocked> blocked;
        GoalKind kind;
        uint32_t key;
    };
    const std::vector<Case> cases = {
        {"fresh store: design the first printer in scene order",
         [&](WorldView& v) {
             // The printer listed first is also the one further away, 7.2 m against 4.5 m, and has
             // the higher key. Key 12 can therefore only come from the scene order.
             v.printerZones = {printerB, printerA};
         },
         {},
         GoalKind::DesignPrinter,
         12},
        {"a queue comes before everything",
         [&](WorldView& v) {
             // A full stack and a printer without a design compete here, and each would win if
             // nobody were queueing.
             v.printerZones = {printerA};
             v.counterZones = {counterIdle, counterQueue};
             v.carried = 4;
         },
         {},
         GoalKind::Supervise,
         42},
        {"affordable upgrades before carrying",
         [&](WorldView& v) {
             v.upgradeAffordable = true;
             v.shirtPiles = {pileA};
         },
         {},
         GoalKind::BuyUpgrades,
         51},
        {"a full stack goes to the emptiest shelf",
         [&](WorldView& v) {
             // Four shirts are the whole capacity, so the pile cannot tempt the bot. The empty
             // shelf is 4.5 m away and the one holding 6 shirts only 2.2 m, so the stock decides
             // and not the distance.
             v.carried = 4;
             v.shirtPiles = {pileA};
         },
         {},
         GoalKind::StockShelf,
         32},
        {"carrying shirts: shelves before designing",
         [&](WorldView& v) {
             // One shirt of four is enough to go to a shelf here, because there is no pile to fill
             // the stack from.
             v.carried = 1;
             v.printerZones = {printerA};
         },
         {},
         GoalKind::StockShelf,
         32},
        {"room left: the biggest pile",
         [&](WorldView& v) {
             // With room for three more, filling up comes before the shelves. The pile of 8 beats
             // the pile of 5.
             v.carried = 1;
             v.shirtPiles = {pileA, pileB};
         },
         {},
         GoalKind::PickShirts,
         22},
        {"a blocked pile gives way to the other",
         [&](WorldView& v) {
             v.shirtPiles = {pileA, pileB};
         },
         {{GoalKind::PickShirts, 22, 100.0}},
         GoalKind::PickShirts,
         21},
        {"an expired block counts no more",
         [&](WorldView& v) {
             v.shirtPiles = {pileA, pileB};
         },
         {{GoalKind::PickShirts, 22, 5.0}},
         GoalKind::PickShirts,
         22},
        {"a blocked printer zone: the next printer",
         [&](WorldView& v) {
             v.printerZones = {printerA, printerB};
         },
         {{GoalKind::DesignPrinter, 11, 100.0}},
         GoalKind::DesignPrinter,
         12},
        {"every shelf stocked: a full stack waits by the counter",
         [&](WorldView& v) {
             // With no shelf to unload at and no room to pick up more, waiting at a counter
             // without a queue is what remains.
             v.carried = 4;
             v.shirtPiles = {pileA};
             for (Spot& shelf : v.shelves) shelf.count = SHELF_STOCKED;
         },
         {},
         GoalKind::Supervise,
         41},
        {"nothing to do: wait at the nearest counter",
         [&](WorldView& v) {
             // The further counter is listed first and its queue emptied: 6.4 m against 5 m.
             // Taking the first in the list would give 42.
             v.counterZones = {counterQueue, counterIdle};
             v.counterZones[0].count = 0;
         },
         {},
         GoalKind::Supervise,
         41},
        {"the panel bought out: a helper's level before the queue, with a full stack",
         [&](WorldView& v) {
             v.carried = 4;
             v.counterZones = {counterQueue};
             // A price of 0 stands for a panel with nothing left to sell. With a price of 5000 and
             // the same helper level, a case further down expects the queue to win instead.
             v.upgradePrice = 0;
             v.helperUpgradeSpots = {Spot{{-2, 0, 6}, 900, 61}};
         },
         {},
         GoalKind::PayAtSpot,
         61},
        {"a stack no shelf has room for: a helper's level at half the panel's price",
         [&](WorldView& v) {
             v.carried = 2;
             // The helper's 2500 is exactly half of 5000, so this case fixes the limit as
             // included. The stack is only half full, but no shelf has room for it.
             v.upgradePrice = 5000;
             for (Spot& shelf : v.shelves) shelf.count = SHELF_STOCKED;
             v.helperUpgradeSpots = {Spot{{-2, 0, 6}, 2500, 61}};
         },
         {},
         GoalKind::PayAtSpot,
         61},
        {"something left on the panel: the queue before a helper's level",
         [&](WorldView& v) {
             // The level costs 900, far below half the panel's price, and still loses: the bot
             // carries nothing that is stuck, and there are customers to serve.
             v.counterZones = {counterQueue};
             v.upgradePrice = 5000;
             v.helperUpgradeSpots = {Spot{{-2, 0, 6}, 900, 61}};
         },
         {},
         GoalKind::Supervise,
         42},
        {"no money, no counters, nothing carried: no goal",
         [&](WorldView& v) { v.counterZones.clear(); },
         {},
         GoalKind::None,
         0},
        {"upgrades affordable but the zone is gone",
         [&](WorldView& v) {
             v.upgradeAffordable = true;
             // The view still holds the zone's position from the base, so this flag alone has to
             // keep the bot from walking there.
             v.hasUpgradeZone = false;
         },
         {},
         GoalKind::Supervise,
         41},
        {"ties between piles go to the nearer one",
         [&](WorldView& v) {
             v.shirtPiles = {pileB, pileA};
             // Cut from 8 to 5 shirts, the first pile now equals the second. The player is 1 m
             // from key 21 and about 6.1 m from key 22, so taking the first in the list would
             // fail.
             v.shirtPiles[0].count = 5;
             v.player = {3, 0, 2};
         },
         {},
         GoalKind::PickShirts,
         21},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WorldView v = base();
        k.set(v);
        const Goal g = ChooseGoal(v, k.blocked, 10.0);
        // Compared by name, so that a failure prints the goal in words and not as a number.
        EXPECT_EQ(GoalName(g.kind), GoalName(k.kind));
        EXPECT_EQ(g.key, k.key);
    }
}

// --- The real game scene -------------------------------------------------------------------------

namespace {

// Some object of the world, active or not, has a T.
template <class T>
bool Has(const Engine::World& world) {
    for (const auto& o : world.Objects())
        if (o->GetComponent<T>()) return true;
    return false;
}

// Finds components by dynamic_cast, so a base class such as UpgradeBase brings in every class
// derived from it, on inactive objects as well. The pointers belong to the world and are good only
// while their components exist.
template <class T>
std::vector<T*> AllOf(const Engine::World& world) {
    std::vector<T*> out;
    for (const auto& o : world.Objects())
        for (const auto& c : o->Components())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

// The pieces a run needs to make a sale; empty when the game scene has them all.
std::string MissingPieces() {
    // The scene is loaded but never stepped, so this looks at what the file sets up and not at
    // what play would create later. A load error is returned as text too, and the caller treats it
    // like a missing piece.
    TestWorld w;
    auto errors = w.Load(ReadText(TestSupport::AssetsDir() / "scenes" / "game.json"), "game.json");
    if (!errors.empty()) return "the game scene does not load: " + errors[0].ToString();
    std::string missing;
    auto need = [&](bool present, const char* what) {
        if (!present) missing += std::string(missing.empty() ? "" : ", ") + what;
    };
    need(Has<Orvane::PlayerSystem::PlayerMovement>(w.world), "PlayerMovement");
    need(Has<Orvane::Zones::ActivatePrinterZone>(w.world), "ActivatePrinterZone");
    need(Has<Orvane::PrintSystem::Selections::MerchandiseSelectionManager>(w.world),
         "MerchandiseSelectionManager");
    need(Has<Orvane::StoreSystem::StackSystem::ShelfController>(w.world), "ShelfController");
    need(Has<Orvane::Zones::StoreCounterZone>(w.world), "StoreCounterZone");
    need(Has<Orvane::CustomerSystem::CustomersGenerationManager>(w.world),
         "CustomersGenerationManager");
    return missing;
}

// Returns standard output only. Standard error is dropped, so log lines there cannot upset the
// comparison of two runs.
std::string RunPrintshop(const std::string& args, int& code) {
    const std::string command = std::string(PRINTSHOP_BINARY) + " " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    if (!pipe) {
        code = -1;
        return out;
    }
    // Longer lines arrive in pieces of up to 511 characters and are joined again by the appending.
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    // This is the wait status and not the plain exit code: on Linux an exit with 2 arrives as 512.
    // Only a comparison with 0 means what it seems to; -1 says the pipe could not be opened or
    // closed.
    code = pclose(pipe);
    return out;
}

}  // namespace

TEST(AutoplayGame, FiveMinutesOfTheGameSceneMakeASaleAndTheSameLineTwice) {
    const std::string missing = MissingPieces();
    if (!missing.empty())
        GTEST_SKIP() << "the game scene lacks pieces the bot needs yet: " << missing;
    int code = 0;
    const std::string args = "--headless --autoplay --seconds 300 --seed 1";
    const std::string first = RunPrintshop(args, code);
    ASSERT_EQ(code, 0) << first;
    // The groups read below are 1 for time, 2 for sales and 3 for money. The speeds and orders
    // parts are optional and do not capture, so their presence does not shift those numbers.
    const std::regex line(
        R"(autoplay: time=([0-9.]+) sales=([0-9]+) money=(-?[0-9]+) levels=capacity:(\S+),patterns:(\S+),popularity:(\S+),storesize:(\S+)(?: speeds=walk:\S+,print:\S+)?(?: orders=\d+)?\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(first, m, line)) << first;
    EXPECT_EQ(m[1].str(), "300.00");
    EXPECT_GE(std::stoi(m[2].str()), 1) << "no sale in five minutes: " << m[0].str();
    EXPECT_GE(std::stoi(m[3].str()), 0);
    // The whole of standard output has to match, not just the summary line found above.
    const std::string second = RunPrintshop(args, code);
    EXPECT_EQ(second, first) << "the same seed plays the same game";
}

// An hour of play in the game scene: every printer gets a design, every upgrade is bought, sales go
// on at every store size reached, money never drops below zero, and
// the live objects stay bounded. Objects are counted in three kinds: shirts (anywhere: zones,
// the carried stack, shelves), customers with everything they carry, and the rest, which must
// not grow once the store runs (a sale's effect that never goes away would show here).
TEST(AutoplayGame, AnHourOfPlayDesignsEveryPrinterBuysEveryUpgradeAndStaysBounded) {
    using Orvane::StoreSystem::Printers::PrinterController;
    using Orvane::StoreSystem::StackSystem::Carrier;
    using Orvane::StoreSystem::StackSystem::ShelfController;
    using Orvane::StoreSystem::StackSystem::StackableShirt;
    TestWorld w(1);
    w.LoadOk(ReadText(TestSupport::AssetsDir() / "scenes" / "game.json"));
    AutoplayBot bot(w.world);
    w.world.GetService<Engine::Input>().SetFeeder([&](Engine::Input& in) { bot.Feed(in); });

    struct Census {
        int shirts = 0, customers = 0, rest = 0;
        int shirtBound = 0;  // what the printers' zones, the shelves and the stack may hold
        int customerLimit = 0, liveCustomers = 0;
    };
    auto census = [&] {
        Census c;
        for (const auto& o : w.world.Objects()) {
            if (!o->IsLive()) continue;
            bool shirt = false, customer = false;
            // Goes from the object itself up through its parents, so a part of a shirt counts as
            // shirt and a thing held by a customer counts with the customer.
            for (const Engine::Transform* t = &o->GetTransform(); t; t = t->Parent()) {
                shirt = shirt || t->GetComponent<StackableShirt>();
                customer =
                    customer || t->GetComponent<Orvane::CustomerSystem::CustomerController>();
            }
            // Only the object that has the component adds to the count, and everything under it is
            // then left out of the other kinds. A shirt with two child objects adds 1 to shirts
            // and nothing else, even in a customer's hands.
            if (o->GetComponent<StackableShirt>()) ++c.shirts;
            if (shirt) continue;
            (customer ? c.customers : c.rest) += 1;
            if (auto* p = o->GetComponent<PrinterController>())
                c.shirtBound += p->shirtsZoneData.maxShirts;
            // A shelf has no cap: it holds what was brought to it, and it must account for
            // every shirt on it.
            if (auto* shelf = o->GetComponent<ShelfController>(); shelf && o->ActiveInHierarchy())
                c.shirtBound += shelf->Count();
            if (auto* g = o->GetComponent<Orvane::CustomerSystem::CustomersGenerationManager>()) {
                c.customerLimit = g->maxCustomers;
                c.liveCustomers = g->LiveCustomers();
            }
        }
        // One stack is carried and one may be flying onto a shelf; a customer walks off with
        // at most one shirt.
        const auto* carrier = w.Find("Player")->GetComponent<Carrier>();
        // With a capacity of 4 and 3 customers in the store this adds 2 * 4 + 3 = 11 to what the
        // zones and shelves account for.
        c.shirtBound += 2 * carrier->maxCapacity + c.liveCustomers;
        return c;
    };

    const auto* game = Orvane::GameManager::Instance.Get();
    ASSERT_NE(game, nullptr);
    const Orvane::UpgradeSystem::UpgradeBase* storeSize = nullptr;
    for (auto* u : AllOf<Orvane::UpgradeSystem::UpgradeBase>(w.world))
        if (u->GetGameObject().Name() == "StoreSize") storeSize = u;
    ASSERT_NE(storeSize, nullptr);
    // Sales made while each store size stood: the customers still find shelves and counters
    // after every enlargement.
    std::vector<int> salesAtSize(static_cast<size_t>(storeSize->maxLevel) + 1, 0);
    int lastMoney = game->money, restAtTenMinutes = 0, mostRest = 0, mostShirts = 0;
    for (int minute = 1; minute <= 60; ++minute) {
        // One minute of play. Sixty of them make 216000 frames, the 3600 seconds that the bot's
        // summary must show at the end.
        for (int frame = 0; frame < 60 * 60; ++frame) {
            w.Step(1, DT);
            ASSERT_GE(game->money, 0) << "minute " << minute;
            // A rise in money within a frame is taken as a sale at the store size of that moment.
            // Purchases lower the money and are not counted. Two sales in one frame count once,
            // which is enough because the checks below only ask for more than none.
            if (game->money > lastMoney) ++salesAtSize[static_cast<size_t>(storeSize->level)];
            lastMoney = game->money;
        }
        const Census c = census();
        EXPECT_LE(c.shirts, c.shirtBound) << "minute " << minute;
        EXPECT_LE(c.liveCustomers, c.customerLimit) << "minute " << minute;
        // Ten minutes give the store time to settle. What it holds then is the measure for the
        // largest count of all later minutes.
        if (minute == 10) restAtTenMinutes = c.rest;
        if (minute > 10) mostRest = std::max(mostRest, c.rest);
        mostShirts = std::max(mostShirts, c.shirts);
    }
    // Effects in flight and a printing visit's pieces come and go; a leak of one object per sale
    // would add hundreds.
    EXPECT_LE(mostRest, restAtTenMinutes + 60) << "objects other than shirts and customers grew";
    // Without this, a run that never printed a shirt would pass the shirt limit every minute.
    EXPECT_GT(mostShirts, 0);
    for (auto* u : AllOf<Orvane::UpgradeSystem::UpgradeBase>(w.world))
        EXPECT_GE(u->level, 1) << u->GetGameObject().Name() << " was never bought";
    // Goes only as far as the size the run reached, so sizes that were not bought are not expected
    // to have sales.
    for (int size = 0; size <= storeSize->level; ++size)
        EXPECT_GT(salesAtSize[static_cast<size_t>(size)], 0) << "no sale at store size " << size;
    // Every printer of the store as it stands (a room not bought yet has its printer hidden).
    for (auto* p : AllOf<PrinterController>(w.world))
        EXPECT_TRUE(p->IsPrinting() || !p->GetGameObject().ActiveInHierarchy())
            << p->GetGameObject().Name() << " never got a design";
    EXPECT_NE(bot.Summary().find("time=3600.00"), std::string::npos) << bot.Summary();
}

// --- Carrying
// --------------------------------------------------------------------------------------

TEST(AutoplayCarrying, LandedShirtsGoOntoTheShelfInTripsOfAFullStack) {
    TestWorld w;
    LoadFixture(w, "carry.json");
    AutoplayBot bot(w.world);
    w.world.GetService<Engine::Input>().SetFeeder([&](Engine::Input& in) { bot.Feed(in); });
    const auto* shelf =
        w.Find("Shelf")->GetComponent<Orvane::StoreSystem::StackSystem::ShelfController>();
    ASSERT_NE(shelf, nullptr);
    int mostCarried = 0, trips = 0;
    GoalKind last = GoalKind::None;
    // Ends with the sixth shirt on the shelf, or after a minute of play.
    for (int i = 0; i < 60 * 60 && shelf->Count() < 6; ++i) {
        w.Step(1, DT);
        mostCarried = std::max(mostCarried, bot.View().carried);
        // Counts the changes into the goal and not the frames spent on it. Six shirts with a
        // capacity of four make one trip of 4 and one of 2.
        if (bot.CurrentGoal().kind == GoalKind::StockShelf && last != GoalKind::StockShelf) ++trips;
        last = bot.CurrentGoal().kind;
    }
    // One more second with the bot still steering, so that the view and the goal checked below
    // show the store after the last delivery.
    w.Step(60, DT);
    w.world.GetService<Engine::Input>().SetFeeder(nullptr);
    EXPECT_EQ(shelf->Count(), 6) << "every shirt reached the shelf";
    EXPECT_EQ(bot.View().carried, 0);
    EXPECT_EQ(mostCarried, 4) << "the first trip waits for a full stack";
    EXPECT_EQ(trips, 2);
    EXPECT_TRUE(bot.View().shirtPiles.empty());
    EXPECT_EQ(bot.CurrentGoal().kind, GoalKind::None) << "nothing is left to do in this store";
    EXPECT_EQ(bot.Presses(), 0) << "carrying needs only the stick";
}

// --- A printing visit
// ------------------------------------------------------------------------------

TEST(AutoplayPrinting, AVisitOfTwoPatternsIsPlayedThroughToThePrinter) {
    TestWorld w;
    LoadFixture(w, "printing.json");
    AutoplayBot bot(w.world);
    w.world.GetService<Engine::Input>().SetFeeder([&](Engine::Input& in) { bot.Feed(in); });
    w.Step(2, DT);
    using Orvane::StoreSystem::Printers::PrinterController;
    using Orvane::StoreSystem::Printers::PrintersManager;
    auto* printer = w.Find("Printer")->GetComponent<PrinterController>();
    ASSERT_NE(PrintersManager::Instance.Get(), nullptr);
    // The player chose this printer in its zone (not part of this scene) and pressed the panel.
    PrintersManager::Instance->currentPrinter = printer;
    Orvane::GameManager::Instance->GoToPrinting();
    Engine::GameObject* idleCamera = w.Find("IdleCamera");
    // The idle camera is active before the visit as well as after it. Waiting for it alone would
    // end the loop at once, so it must first be seen switched off.
    bool leftIdle = false;
    int frames = 0;
    for (; frames < 60 * 120 && !(leftIdle && idleCamera->ActiveSelf()); ++frames) {
        w.Step(1, DT);
        leftIdle |= !idleCamera->ActiveSelf();
    }
    w.world.GetService<Engine::Input>().SetFeeder(nullptr);
    // All presses in one text, so that a failure below shows how far the visit got.
    std::string log;
    for (const std::string& line : bot.PressLog()) log += line + "\n";
    ASSERT_TRUE(leftIdle);
    ASSERT_TRUE(idleCamera->ActiveSelf()) << "the visit never ended; presses:\n" << log;
    EXPECT_TRUE(printer->IsPrinting()) << "the printer got the design";
    EXPECT_NE(printer->merchandisePreset, nullptr);
    EXPECT_EQ(bot.PrintingVisits(), 1);
    // The stages in order: a tap, continue, then per pattern: pattern, finish, colour, finish.
    const std::vector<std::string> want = {
        "tap",     "click PrintStudio/Canvas/MerchPanel/Continue",
        "pattern", "click PrintStudio/Canvas/PatternPanel/Finish",
        "color",   "click PrintStudio/Canvas/ColorPanel/Finish",
        "pattern", "click PrintStudio/Canvas/PatternPanel/Finish",
        "color",   "click PrintStudio/Canvas/ColorPanel/Finish"};
    // Stops on a different length, which keeps the index in the loop within both lists and also
    // catches an extra press.
    ASSERT_EQ(bot.PressLog().size(), want.size()) << log;
    for (size_t i = 0; i < want.size(); ++i) {
        const std::string& got = bot.PressLog()[i];
        // Which pattern or colour the bot picks is left open: the line only has to name the right
        // group of buttons. The other entries are compared from the start of the line, so "tap"
        // fits whatever was tapped.
        if (want[i] == "pattern")
            EXPECT_NE(got.find("PatternButtons"), std::string::npos) << i << ": " << got;
        else if (want[i] == "color")
            EXPECT_NE(got.find("ColorButtons"), std::string::npos) << i << ": " << got;
        else
            EXPECT_EQ(got.rfind(want[i], 0), 0u) << i << ": " << got;
    }
}

// --- Upgrades
// --------------------------------------------------------------------------------------

TEST(AutoplayUpgrades, TheLowestLevelIsBoughtFirstThenTheCheapestWhileMoneyLasts) {
    TestWorld w;
    LoadFixture(w, "upgrades.json");
    AutoplayBot bot(w.world);
    w.world.GetService<Engine::Input>().SetFeeder([&](Engine::Input& in) { bot.Feed(in); });
    bool wentToZone = false;
    // Runs the full thirty seconds without stopping at the second purchase, so that a third one,
    // or a click without enough money, would still show.
    for (int i = 0; i < 60 * 30; ++i) {
        w.Step(1, DT);
        wentToZone |= bot.CurrentGoal().kind == GoalKind::BuyUpgrades;
    }
    w.world.GetService<Engine::Input>().SetFeeder(nullptr);
    EXPECT_TRUE(wentToZone);
    // 60 coins: popularity level 1 (12), then capacity level 1 (34); popularity level 2 (24)
    // is more than the 14 left.
    const auto* capacity =
        w.Find("Upgrades/Capacity")->GetComponent<Orvane::UpgradeSystem::UpgradeBase>();
    const auto* popularity =
        w.Find("Upgrades/Popularity")->GetComponent<Orvane::UpgradeSystem::UpgradeBase>();
    EXPECT_EQ(popularity->level, 1);
    EXPECT_EQ(capacity->level, 1);
    EXPECT_EQ(Orvane::GameManager::Instance->money, 14);
    // The order is the point: after popularity reaches level 1, its next level at 24 is cheaper
    // than capacity at 34, yet capacity comes next because it is still at level 0. The money goes
    // from 60 to 48 and then to 14.
    const std::vector<std::string> want = {"click Canvas/UpgradesPanel/Popularity",
                                           "click Canvas/UpgradesPanel/Capacity"};
    // Compares the whole log, so a repeated or useless click fails as well.
    EXPECT_EQ(bot.PressLog(), want);
    EXPECT_EQ(bot.View().capacity, 6) << "the capacity upgrade reached the carried stack";
    EXPECT_NE(bot.CurrentGoal().kind, GoalKind::BuyUpgrades)
        << "left the zone with nothing more to buy";
}
