// Hired helpers in the shipped game: a cashier hired on its pay spot walks to its post and sells
// alone at its counter; a stocker carries every printed shirt to the shelves at every store size
// with nothing lost; a pay spot paid in steps keeps what was paid.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ShippedCustomers.h"
#include "ShippedGame.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/Instantiate.h"
#include "engine/nav/Nav.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/customers/CustomerController.h"
#include "game/customers/CustomersGenerationManager.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/save/ProgressManager.h"
#include "game/save/ProgressSession.h"
#include "game/staff/Cashier.h"
#include "game/staff/HelperUpgrade.h"
#include "game/staff/Stocker.h"
#include "game/store/StoreCounter.h"
#include "game/store/printers/PrintersManager.h"
#include "game/store/stack/Carrier.h"
#include "game/store/stack/ShelfController.h"
#include "game/store/stack/ShelfStacker.h"
#include "game/store/stack/StackableShirt.h"
#include "game/upgrades/UpgradeStoreSize.h"
#include "game/upgrades/UpgradesManager.h"
#include "game/zones/ActivatePrinterZone.h"
#include "game/zones/PaySpot.h"

namespace {

using namespace ContentTest;
using Orvane::GameManager;
using Orvane::CustomerSystem::CustomerController;
using Orvane::Staff::Cashier;
using Orvane::Staff::Stocker;
using Orvane::StoreSystem::StoreCounter;
using Orvane::StoreSystem::StackSystem::Carrier;
using Orvane::StoreSystem::StackSystem::ShelfController;
using Orvane::StoreSystem::StackSystem::StackableShirt;
using Orvane::Zones::PaySpot;

// Fixture for the tests that buy a helper through its pay spot. It builds on ShippedCustomers,
// which supplies the running game, the customer generator and Join, and adds the purse and the
// player. Buying is a matter of place and time: the helpers here set money, put the player on a
// spot and step the game until the spot has taken its price. The ShippedStocker and
// ShippedStaffProgress tests make their own ShippedGame instead.
class ShippedStaff : public ShippedCustomers {
protected:
    ShippedStaff() : ShippedCustomers(11) {}
    void SetUp() override {
        ShippedCustomers::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so it has to be
        // looked for here before the scene is used.
        if (HasFatalFailure()) return;
        gm = GameManager::Instance.Get();
        player = game.Find("Player");
        ASSERT_TRUE(gm && player);
    }
    // A missing object is reported here and gives null; an object without the component gives null
    // with no report, so callers still assert the result.
    template <class T>
    T* On(const std::string& path) {
        Engine::GameObject* o = game.Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetComponent<T>() : nullptr;
    }
    // Sets the position outright, with no walking and no step of the game; what it brings about
    // shows once the caller steps.
    void Stand(const glm::vec3& at) { player->GetTransform().SetPosition(at); }
    void Away() { Stand({0.0f, 0.0f, -2.0f}); }
    // Pays for a spot as a player does: enough money, onto the spot until it is paid, then off.
    void Buy(PaySpot& spot) {
        // Tops the purse up to the missing sum but never lowers it: with 30 coins and 50 remaining
        // it becomes 50, with 80 it stays 80.
        gm->money = std::max(gm->money, spot.Remaining());
        // A spot shows itself when it can be afforded, so it gets one frame to notice the new
        // purse.
        game.Step(1, DT);
        ASSERT_TRUE(spot.Shown()) << spot.GetGameObject().Path();
        Stand(spot.GetTransform().Position());
        // Ends as soon as the spot is paid; the 600 frames are a limit, so a spot that takes no
        // money fails the next assertion rather than hanging the test.
        for (int f = 0; f < 600 && !spot.IsPaid(); ++f) game.Step(1, DT);
        ASSERT_TRUE(spot.IsPaid()) << spot.GetGameObject().Path();
        Away();
        game.Step(1, DT);
    }

    GameManager* gm = nullptr;
    Engine::GameObject* player = nullptr;
};

TEST_F(ShippedStaff, ACounterWithOnlyItsCashierSellsAndStopsWhenTheCashierIsGone) {
    // With the generator off, the queue holds just the customers the test sends by Join, and the
    // exact counts below can be relied on.
    generator->SetEnabled(false);
    auto* spot = On<PaySpot>("Staff/HireCashierA");
    auto* cashier = On<Cashier>("Staff/CashierA");
    ASSERT_TRUE(spot && cashier);
    StoreCounter* counter = cashier->counter.Get();
    ASSERT_NE(counter, nullptr);
    EXPECT_FALSE(cashier->Hired());
    Buy(*spot);
    EXPECT_TRUE(cashier->Hired()) << "paying the spot hires the cashier";
    // Waits for up to 1800 frames and stops at arrival, so the length of the walk is not fixed by
    // the test.
    for (int f = 0; f < 60 * 30 && !cashier->AtPost(); ++f) game.Step(1, DT);
    ASSERT_TRUE(cashier->AtPost()) << "the cashier walks to its post";
    const glm::vec3 at = cashier->GetTransform().Position();
    const glm::vec3 post = cashier->post->Position();
    // Compares x and z only, since the post and the cashier's origin may differ in height.
    EXPECT_LT(glm::length(glm::vec2(at.x - post.x, at.z - post.z)), 0.5f);
    EXPECT_TRUE(counter->isStaffed);
    EXPECT_FALSE(counter->isSupervised) << "the player is away";

    const int before = gm->money;
    // Each customer is started 0.9 to the side of a queue spot, so it has a short way to go to its
    // place.
    for (int i = 0; i < 3; ++i) Join(counter->QueueSpot(i) + glm::vec3(0.9f, 0, 0));
    for (int f = 0; f < 60 * 40 && counter->CustomersCount() > 0; ++f) game.Step(1, DT);
    EXPECT_EQ(counter->CustomersCount(), 0) << "the cashier alone served the queue";
    // The gain of a sale comes from a range, so the check is a lower bound: with a lowest gain of
    // 5, three sales must bring 15 or more.
    EXPECT_GE(gm->money, before + 3 * gm->moneyGainRange.x);

    // Switching the object off takes the cashier away without undoing the paid spot. The step
    // after it lets the counter's staffed flag follow before it is read.
    cashier->GetGameObject().SetActive(false);
    game.Step(1, DT);
    EXPECT_FALSE(counter->isStaffed);
    for (int i = 0; i < 2; ++i) Join(counter->QueueSpot(i) + glm::vec3(0.9f, 0, 0));
    // Taken after the customers have joined, as the baseline for twenty seconds in which the purse
    // must not change at all.
    const int without = gm->money;
    game.Step(60 * 20, DT);
    EXPECT_EQ(counter->CustomersCount(), 2) << "nobody sells at an unattended counter";
    EXPECT_EQ(gm->money, without);
}

TEST_F(ShippedStaff, PayingIntoASpotInStepsKeepsThePaidPart) {
    auto* spot = On<PaySpot>("Staff/HireCashierA");
    ASSERT_NE(spot, nullptr);
    // Runs with the opening purse untouched, to show that time alone does not bring the spot out.
    game.Step(60, DT);
    EXPECT_FALSE(spot->Shown()) << "the opening is unchanged: no spot before it is affordable";
    // The start delay rounded up to whole frames, plus 12 frames of paying: a delay of 0.5 s at 60
    // frames a second gives 30 + 12 = 42. The visit must be long enough to pay something and short
    // enough that three of them do not pay the whole price.
    const int visitFrames = static_cast<int>(std::ceil(spot->startDelay / DT)) + 12;
    // Exactly the price, so purse and spot together hold that sum throughout: at a price of 100, a
    // spot with 40 paid leaves 60 in the purse, and the last coin leaves it empty.
    gm->money = spot->price;
    game.Step(1, DT);
    ASSERT_TRUE(spot->Shown());
    int paidBefore = 0;
    for (int visit = 0; visit < 3; ++visit) {
        Stand(spot->GetTransform().Position());
        game.Step(visitFrames, DT);
        Away();
        // Half a second off the spot, so that a part payment given back or forgotten on leaving
        // would show in the checks that follow.
        game.Step(30, DT);
        EXPECT_GT(spot->paid, paidBefore) << "visit " << visit;
        EXPECT_LT(spot->paid, spot->price);
        EXPECT_EQ(gm->money + spot->paid, spot->price) << "every coin is in the purse or the spot";
        paidBefore = spot->paid;
    }
    // After three part payments the helper must still be switched off; it is the completed price
    // that brings it in.
    EXPECT_FALSE(game.Find("Staff/CashierA")->ActiveSelf());
    Stand(spot->GetTransform().Position());
    game.Step(120, DT);
    EXPECT_TRUE(spot->IsPaid());
    EXPECT_EQ(gm->money, 0);
    EXPECT_TRUE(game.Find("Staff/CashierA")->ActiveSelf());
}

// The shipped game at a store-size level with a design on every printer and one stocker, the
// player away, and the shelves emptied every few seconds as customers would: for ten minutes
// every shirt is in exactly one place, and the stocker keeps the printers' zones clear.
TEST(ShippedStocker, MovesEveryPrintedShirtToTheShelvesWithNothingLostAtEveryStoreSize) {
    // Counts the store sizes that ran to their end. The check after the loop wants at least two,
    // so a scene with no size upgrade to buy cannot pass by leaving the loop early.
    int sizes = 0;
    // The loop has no bound of its own because the highest level is known only from a loaded
    // scene. With a maxLevel of 1, levels 0 and 1 are played, and the game made for level 2 is
    // left at the break.
    for (int level = 0;; ++level) {
        SCOPED_TRACE("store size " + std::to_string(level));
        // A new game for each level, so no shirts, money or levels carry over from the size
        // before.
        ShippedGame game(3);
        game.Step(2, DT);
        auto* upgrades = Orvane::UpgradeSystem::UpgradesManager::Instance.Get();
        Orvane::UpgradeSystem::UpgradeStoreSize* size = nullptr;
        for (auto* u : AllOf<Orvane::UpgradeSystem::UpgradeStoreSize>(game.world)) size = u;
        ASSERT_TRUE(upgrades && size);
        if (level > size->maxLevel) break;
        for (int i = 0; i < level; ++i) {
            // Refilled before each purchase so that no price can stop it; the assertion on the
            // level after the loop catches a purchase that was refused.
            GameManager::Instance->money = 1'000'000;
            upgrades->TryUpgrade(*size);
        }
        ASSERT_EQ(size->level, level);
        GameManager::Instance->money = 0;
        Orvane::CustomerSystem::CustomersGenerationManager::Instance->SetEnabled(false);
        // The player has a Carrier too, and its stack is not among the places counted below. Kept
        // far away, it takes no shirts that would then seem lost.
        game.Find("Player")->GetTransform().SetPosition({0.0f, 0.0f, -8.0f});
        auto merch =
            AllOf<Orvane::PrintSystem::Selections::MerchandiseSelectionManager>(game.world);
        ASSERT_EQ(merch.size(), 1u);
        // The printers of the store at this size (not those of a room it has not bought).
        std::vector<Engine::Ref<Orvane::StoreSystem::Printers::PrinterController>> printers;
        for (const auto& p :
             Orvane::StoreSystem::Printers::PrintersManager::Instance->printerControllers)
            if (p && p->GetGameObject().ActiveInHierarchy()) printers.push_back(p);
        for (size_t i = 0; i < printers.size(); ++i) {
            const auto& presets = merch[0]->merchandisePresets;
            // The remainder hands the designs out in turn when there are more printers than
            // presets: with three presets, printers 0 to 3 get presets 0, 1, 2 and 0.
            printers[i]->ActivatePrinter(presets[i % presets.size()],
                                         std::make_shared<Engine::Material>());
            // The printer was given its design directly, so the zone that serves to activate it is
            // removed; comparing the printer leaves the other printers' zones alone.
            for (auto* zone : AllOf<Orvane::Zones::ActivatePrinterZone>(game.world))
                if (zone->printerController.Get() == printers[i].Get())
                    game.world.Destroy(zone->GetGameObject());
        }
        Engine::GameObject* stockerObject = game.Find("Staff/Stocker1");
        ASSERT_NE(stockerObject, nullptr);
        // Both of its upgrades bought to the top: one stocker then outpaces four printers.
        for (const char* path : {"Staff/StockerCapacity", "Staff/StockerSpeed"}) {
            // LevelUp is called on the upgrade itself, so no money, spot or visit is needed, and
            // Maxed ends the loop at whatever top level the scene sets.
            auto* upgrade = game.Find(path)->GetComponent<Orvane::Staff::HelperUpgrade>();
            ASSERT_NE(upgrade, nullptr) << path;
            while (!upgrade->Maxed()) upgrade->LevelUp();
        }
        stockerObject->SetActive(true);
        auto* carrier = stockerObject->GetComponent<Carrier>();
        auto* stocker = stockerObject->GetComponent<Stocker>();
        ASSERT_TRUE(carrier && stocker);

        int sold = 0;
        // Thirty frames a second: ten minutes at every store size stays quick under the sanitizers.
        constexpr float COARSE_DT = 1.0f / 30.0f;
        for (int second = 0; second < 600; ++second) {
            // Thirty steps of 1/30 s are one second of play, so the accounts below are drawn up
            // 600 times, once a second.
            game.Step(30, COARSE_DT);
            // True at seconds 4, 9, 14 and so on to 599. A shelf of 7 shirts loses 5, which are
            // added to the sold ones. No step runs between this and the count, so the count sees
            // the shelves as they were left.
            if (second % 5 == 4)  // customers take all but two from every shelf
                for (auto* shelf : AllOf<ShelfController>(game.world))
                    for (Engine::Ref<Orvane::StoreSystem::StackSystem::ShirtSource> from;
                         shelf->Count() > 2 && shelf->TakeNewestShirt(from);)
                        ++sold;
            // Every shirt is on a shelf, in the stocker's stack, or at its printer (being printed,
            // thrown, or lying in its zone).
            std::set<const StackableShirt*> placed;
            int shelved = 0, carried = 0, atPrinters = 0, live = 0;
            for (auto* shelf : AllOf<ShelfController>(game.world))
                for (const auto& ref : shelf->PiledShirts())
                    if (ref) placed.insert(ref.Get()), ++shelved;
            for (const auto& ref : carrier->stack)
                if (ref) placed.insert(ref.Get()), ++carried;
            // The set keeps a shirt once however often it is inserted. Ten shelved and four
            // carried make 14; if one of them were in both places, the set would hold 13.
            ASSERT_EQ(static_cast<int>(placed.size()), shelved + carried)
                << "a shirt is in two places at " << second << " s";
            for (auto* s : AllOf<StackableShirt>(game.world)) {
                // A shirt on its way out of the world is still found by the search but is no
                // longer in play, so it needs no place.
                if (s->GetGameObject().IsDestroying()) continue;
                ++live;
                if (placed.count(s)) continue;
                // Whatever is neither shelved nor carried must know its printer and be near it.
                const auto* printer = s->parentPrinter.Get();
                ASSERT_NE(printer, nullptr);
                // The distance is taken on the ground, without the height, because a thrown shirt
                // is in the air and lying ones may be piled up.
                const glm::vec3 d =
                    s->GetTransform().Position() - printer->GetTransform().Position();
                ASSERT_LT(glm::length(glm::vec2(d.x, d.z)), 3.5f)
                    << "a shirt neither shelved, carried nor at its printer at " << second << " s";
                ++atPrinters;
            }
            // The printers' own counts are set against the shirts really found: zones that claim
            // more shirts than there are around the printers have counted one that is gone or
            // carried.
            int lying = 0;
            for (const auto& p : printers) lying += p->ShirtsInZone();
            ASSERT_LE(lying, atPrinters);
            // After its first rounds the zones never hold more than a full stack per printer.
            if (second >= 60) {
                // The limit is on the sum over the zones, not on each of them: with a capacity of
                // 12 and four printers, 47 lying shirts pass and 48 fail, and one zone may hold
                // more than 12 while others hold less.
                ASSERT_LT(lying, stocker->Capacity() * static_cast<int>(printers.size()))
                    << "the stocker falls behind the printers at " << second << " s";
            }
            if (second == 599) {
                // What is on the shelves now and what was taken from them make up all the stocker
                // has delivered, so the total does not depend on when the shelves were last
                // emptied.
                EXPECT_GT(shelved + sold, 900) << "ten minutes of four printers";
            }
        }
        EXPECT_LE(carrier->CurrentCarriage(), stocker->Capacity());
        ++sizes;
    }
    EXPECT_GE(sizes, 2);
}

// Nobody buys: the stocker fills the emptiest shelves first and no shelf past the fill its stack
// allows; then it stops, and the printers' zones fill up to their own limits.
TEST(ShippedStocker, FillsTheEmptiestShelfFirstAndNoShelfPastItsRoom) {
    ShippedGame game(4);
    game.Step(2, DT);
    // With no customers and the player parked away from the shelves, nobody takes shirts off them,
    // so they can fill up and stay full.
    Orvane::CustomerSystem::CustomersGenerationManager::Instance->SetEnabled(false);
    game.Find("Player")->GetTransform().SetPosition({0.0f, 0.0f, -8.0f});
    auto merch = AllOf<Orvane::PrintSystem::Selections::MerchandiseSelectionManager>(game.world);
    ASSERT_EQ(merch.size(), 1u);
    for (const auto& p :
         Orvane::StoreSystem::Printers::PrintersManager::Instance->printerControllers)
        p->ActivatePrinter(merch[0]->merchandisePresets[0], std::make_shared<Engine::Material>());
    for (const char* path : {"Staff/StockerCapacity", "Staff/StockerSpeed"}) {
        auto* upgrade = game.Find(path)->GetComponent<Orvane::Staff::HelperUpgrade>();
        while (!upgrade->Maxed()) upgrade->LevelUp();
    }
    Engine::GameObject* helper = game.Find("Staff/Stocker1");
    helper->SetActive(true);
    // The stacker's own HasRoom and fillLayers are used as the measure, so the test follows the
    // scene's limits instead of repeating their numbers.
    const auto* stacker = helper->GetComponent<Orvane::StoreSystem::StackSystem::ShelfStacker>();
    const auto* stocker = helper->GetComponent<Stocker>();
    ASSERT_TRUE(stacker && stocker);
    ASSERT_GT(stacker->fillLayers, 0);
    std::vector<ShelfController*> shelves;
    for (auto* shelf : AllOf<ShelfController>(game.world))
        if (shelf->GetGameObject().ActiveInHierarchy()) shelves.push_back(shelf);
    ASSERT_FALSE(shelves.empty());
    int wrongShelf = 0;
    // Four minutes at 60 frames a second, checked at each frame so that a shelf overfilled for
    // just a moment is caught as well.
    for (int f = 0; f < 60 * 240; ++f) {
        game.Step(1, DT);
        // Null while the stocker is not filling a shelf; those frames have no choice to judge.
        if (const ShelfController* target = stocker->StockingShelf()) {
            // Starting from the target's own count gives a sensible answer even when no shelf has
            // room any more. Full shelves are left out, as they could not have been chosen. With a
            // fewest of 3 and a capacity of 12, a target of 15 is accepted and one of 16 is
            // counted as wrong, since a whole stack may have gone onto it since the choice.
            int fewest = target->Count();
            for (const ShelfController* shelf : shelves)
                if (stacker->HasRoom(*shelf)) fewest = std::min(fewest, shelf->Count());
            // Chosen as the emptiest with room; it may since have taken a few shirts.
            if (target->Count() > fewest + stocker->Capacity()) ++wrongShelf;
        }
        // Width times depth times layers: a shelf of 3 by 2 with 4 fill layers may hold 24 shirts.
        for (const ShelfController* shelf : shelves)
            ASSERT_LE(shelf->Count(),
                      shelf->dimensions.x * shelf->dimensions.y * stacker->fillLayers)
                << shelf->GetGameObject().Path() << " at frame " << f;
    }
    EXPECT_EQ(wrongShelf, 0) << "frames the stocker filled a shelf far fuller than another";
    // The upper limit alone would also hold for a stocker that did nothing; that no shelf has room
    // left shows that it served all of them.
    for (const ShelfController* shelf : shelves)
        EXPECT_FALSE(stacker->HasRoom(*shelf))
            << shelf->GetGameObject().Path() << " four minutes on";
}

// The player and a stocker reach the same pile in the same frame: each shirt goes to one stack.
TEST(ShippedStocker, NeverTakesAShirtThePlayersStackTakesInTheSameFrame) {
    ShippedGame game(6);
    game.Step(2, DT);
    Orvane::CustomerSystem::CustomersGenerationManager::Instance->SetEnabled(false);
    Engine::GameObject* player = game.Find("Player");
    // Keeps the player off the pile while it builds up, or it would take the shirts as they land.
    player->GetTransform().SetPosition({0.0f, 0.0f, -8.0f});
    auto merch = AllOf<Orvane::PrintSystem::Selections::MerchandiseSelectionManager>(game.world);
    ASSERT_EQ(merch.size(), 1u);
    auto* printer =
        Orvane::StoreSystem::Printers::PrintersManager::Instance->printerControllers[1].Get();
    printer->ActivatePrinter(merch[0]->merchandisePresets[0], std::make_shared<Engine::Material>());
    // Twelve shirts leave enough for both stacks to get some. The hour of frames is 3600, a minute
    // of play, and the assertion below reports a printer that did not get there.
    for (int f = 0; f < 60 * 60 && printer->ShirtsInZone() < 12; ++f) game.Step(1, DT);
    game.Step(60, DT);  // the last throw lands
    ASSERT_GE(printer->ShirtsInZone(), 12);
    // Switched on only now, so that the stocker cannot thin out the pile before the two meet at
    // it.
    Engine::GameObject* helper = game.Find("Staff/Stocker1");
    helper->SetActive(true);
    game.Step(1, DT);
    const glm::vec3 pile = printer->shirtsZoneData.zone->GetTransform().Position();
    // Both onto the pile before the next frame's pick-ups.
    player->GetTransform().SetPosition(pile);
    helper->GetTransform().SetPosition(pile);
    // Both positions were written by hand; this brings physics up to date with them, so the next
    // step finds the player and the stocker on the pile together.
    Engine::Physics::SyncTransforms();
    auto* mine = player->GetComponent<Carrier>();
    auto* theirs = helper->GetComponent<Carrier>();
    // All shirts of this printer's pile and both stacks before the contest, for the check on the
    // total at the end.
    const int before =
        printer->ShirtsInZone() + mine->CurrentCarriage() + theirs->CurrentCarriage();
    for (int f = 0; f < 30; ++f) {
        game.Step(1, DT);
        // Rebuilt each frame from the player's stack, then searched for each of the stocker's
        // shirts, so even a shirt shared for a single frame is found.
        std::set<const StackableShirt*> carried;
        for (const auto& ref : mine->stack) carried.insert(ref.Get());
        for (const auto& ref : theirs->stack)
            ASSERT_EQ(carried.count(ref.Get()), 0u) << "a shirt in both stacks at frame " << f;
    }
    // Both stacks must have grown, or there was no contest for the pile and the check in the loop
    // has shown nothing.
    EXPECT_GT(mine->CurrentCarriage(), 0);
    EXPECT_GT(theirs->CurrentCarriage(), 0) << "both took from the pile";
    // Allows for two new batches: from 12 shirts and a patternsCount of 1 the total may reach 14.
    // This bounds growth only; losses are the concern of the ten-minute test.
    EXPECT_LE(printer->ShirtsInZone() + mine->CurrentCarriage() + theirs->CurrentCarriage(),
              before + 2 * std::max(1, Orvane::GameManager::Instance->patternsCount))
        << "no shirt was made twice (a new batch may have come)";
}

// A walking stocker stops for the player right in its way, and walks on after a moment.
TEST(ShippedStocker, StopsForThePlayerInItsWayAndThenWalksOn) {
    ShippedGame game(8);
    game.Step(2, DT);
    Orvane::CustomerSystem::CustomersGenerationManager::Instance->SetEnabled(false);
    Engine::GameObject* player = game.Find("Player");
    player->GetTransform().SetPosition({-8.0f, 0.0f, -2.0f});
    auto merch = AllOf<Orvane::PrintSystem::Selections::MerchandiseSelectionManager>(game.world);
    auto* printer =
        Orvane::StoreSystem::Printers::PrintersManager::Instance->printerControllers[2].Get();
    printer->ActivatePrinter(merch.at(0)->merchandisePresets[0],
                             std::make_shared<Engine::Material>());
    for (int f = 0; f < 60 * 30 && printer->ShirtsInZone() < 3; ++f) game.Step(1, DT);
    Engine::GameObject* helper = game.Find("Staff/Stocker1");
    helper->SetActive(true);
    auto* stocker = helper->GetComponent<Stocker>();
    for (int f = 0; f < 60 * 5 && !stocker->Walking(); ++f) game.Step(1, DT);
    ASSERT_TRUE(stocker->Walking()) << "on its way to the pile";
    const auto* agent = helper->GetComponent<Engine::NavAgent>();
    // The direction of travel with the height dropped. Normalizing needs a vector that is not
    // zero, so the stocker is asserted to be walking first.
    const glm::vec3 heading =
        glm::normalize(glm::vec3(agent->Velocity().x, 0.0f, agent->Velocity().z));
    // Puts the player 0.8 ahead on the stocker's line of travel and at its height, close enough to
    // be in its way.
    player->GetTransform().SetPosition(helper->GetTransform().Position() + 0.8f * heading);
    Engine::Physics::SyncTransforms();
    // A few frames to come to a halt before the resting position is noted; otherwise the braking
    // distance would count as movement.
    game.Step(3, DT);
    const glm::vec3 stopped = helper->GetTransform().Position();
    game.Step(30, DT);
    EXPECT_LT(glm::length(helper->GetTransform().Position() - stopped), 0.05f)
        << "it waits while the player stands in its way";
    // The longest wait in frames plus 60 more to get going: a maxYieldSeconds of 2 at 60 frames a
    // second gives 120 + 60 = 180. The player has not moved, so the stocker has to go on in spite
    // of it.
    game.Step(static_cast<int>(stocker->maxYieldSeconds / DT) + 60, DT);
    EXPECT_GT(glm::length(helper->GetTransform().Position() - stopped), 0.3f)
        << "and walks on after a moment rather than stand stuck";
}

// A design's material as the studio leaves it: a painted texture (the save keeps its pixels).
std::shared_ptr<Engine::Material> PaintedMaterial() {
    auto material = std::make_shared<Engine::Material>();
    auto texture = std::make_shared<Engine::Texture2D>(256, 256);
    // Four bytes to a pixel. The cast keeps the product modulo 256, so byte 19 is 247 and byte 20
    // wraps to 4; the picture varies from pixel to pixel instead of being one flat colour.
    for (int i = 0; i < 256 * 256 * 4; ++i) texture->Data()[i] = static_cast<uint8_t>(i * 13);
    // The pixels were written straight through the data pointer, so the texture has to be told
    // that they changed.
    texture->MarkChanged();
    material->SetTexture("_MainTex", texture);
    return material;
}

// The time, in seconds, that both games of the progress test see. It lives outside the test
// because the session is given a plain function, which can capture nothing.
int64_t s_now = 1800000000;
int64_t FakeClock() {
    return s_now;
}

// Hired helpers, their levels, a half-paid spot and the stocker's stack are saved and resumed;
// the shop they kept running twelve hours earns for eight, and the welcome back says so.
TEST(ShippedStaffProgress, HelpersComeBackAsTheyWereSaved) {
    using Orvane::Save::ProgressManager;
    // Set again because the variable outlives a run of the test, which moves it twelve hours on.
    s_now = 1800000000;
    // Not a TempDir of this test: each game's world makes (and empties) that one.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("printshop-staff-" + std::to_string(::getpid()));
    // Clears what an earlier run under the same process number may have left, so the first game
    // does not start from an old save.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Has to be called on each new game before its first step, since the session belongs to that
    // game's world: it would otherwise start without this clock and this folder.
    auto keep = [&folder](ShippedGame& game) {
        auto& session = game.world.GetService<Orvane::Save::ProgressSession>();
        session.SetClock(&FakeClock);
        session.Configure(folder / "progress.xml", false);
    };
    // Copies of plain numbers, because the first game and its objects are gone when the second is
    // compared with them.
    struct Saved {
        int carried = 0, capacityLevel = 0, speedPaid = 0, money = 0;
    } saved;
    {
        // The block ends the first game before its save is edited and the second one is made; the
        // managers are reached through shared Instance handles, so the two should not overlap.
        ShippedGame game(5);
        keep(game);
        game.Step(2, DT);
        GameManager* gm = GameManager::Instance.Get();
        Engine::GameObject* player = game.Find("Player");
        ASSERT_TRUE(gm && player);
        auto stand = [&](const glm::vec3& at) { player->GetTransform().SetPosition(at); };
        auto buy = [&](const char* path) {
            auto* spot = game.Find(path)->GetComponent<PaySpot>();
            ASSERT_NE(spot, nullptr) << path;
            gm->money = std::max(gm->money, spot->Remaining());
            game.Step(1, DT);
            ASSERT_TRUE(spot->Shown()) << path;
            stand(spot->GetTransform().Position());
            // Waits until the spot has begun to take money, or is paid already. It does not wait
            // for IsPaid alone, because an upgrade's spot moves on to the price of its next level.
            for (int f = 0; f < 600 && !spot->IsPaid() && spot->paid == 0; ++f) game.Step(1, DT);
            // Once begun, the payment runs on until the spot stops taking money.
            for (int f = 0; f < 600 && spot->Paying(); ++f) game.Step(1, DT);
            stand({0.0f, 0.0f, -2.0f});
            game.Step(1, DT);
        };
        buy("Staff/HireCashierA");
        buy("Staff/HireStocker1");
        buy("Staff/StockerCapacitySpot");
        // Half of the speed upgrade's price, then away.
        auto* speedSpot = game.Find("Staff/StockerSpeedSpot")->GetComponent<PaySpot>();
        ASSERT_NE(speedSpot, nullptr);
        // Half the price cannot complete the purchase however long the player stands there: of 100
        // remaining, 50 are paid and the spot stays open.
        gm->money = speedSpot->Remaining() / 2;
        game.Step(1, DT);
        stand(speedSpot->GetTransform().Position());
        game.Step(120, DT);
        stand({0.0f, 0.0f, -2.0f});
        game.Step(1, DT);
        ASSERT_GT(speedSpot->paid, 0);
        ASSERT_FALSE(speedSpot->IsPaid());
        // A printer at work, until the stocker carries some of its shirts.
        auto merch =
            AllOf<Orvane::PrintSystem::Selections::MerchandiseSelectionManager>(game.world);
        ASSERT_EQ(merch.size(), 1u);
        auto& printers =
            Orvane::StoreSystem::Printers::PrintersManager::Instance->printerControllers;
        printers[0]->ActivatePrinter(merch[0]->merchandisePresets[0], PaintedMaterial());
        auto* carrier = game.Find("Staff/Stocker1")->GetComponent<Carrier>();
        ASSERT_NE(carrier, nullptr);
        // Waits for a stack of two or more, so that the save has a stack worth restoring.
        for (int f = 0; f < 60 * 120 && carrier->CurrentCarriage() < 2; ++f) game.Step(1, DT);
        ASSERT_GE(carrier->CurrentCarriage(), 2);
        // Noted with no step between here and the save, so these are the very values that go into
        // the file.
        saved.carried = carrier->CurrentCarriage();
        saved.capacityLevel =
            game.Find("Staff/StockerCapacity")->GetComponent<Orvane::Staff::HelperUpgrade>()->level;
        saved.speedPaid = speedSpot->paid;
        saved.money = gm->money;
        ASSERT_EQ(saved.capacityLevel, 1);
        ASSERT_TRUE(ProgressManager::Instance->Save());
        // Save may return before its file is written; the text is read back from disk below, so
        // the writing must be finished first.
        ProgressManager::Instance->WaitForWrites();
    }
    {
        // Sales of 8 coins each when the game was left.
        std::string text = ReadText(folder / "progress.xml");
        // Replaces the element's attributes up to its closing mark, which is kept. The saved time
        // equals the clock at saving, so the time away is exactly what the clock is moved by.
        const size_t at = text.find("<Sales ");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, text.find("/>", at) - at,
                     "<Sales savedAt=\"1800000000\" salesPerMinute=\"3\" averageSale=\"8\" ");
        // The unnamed stream is closed at the end of this statement, so the whole text is on disk
        // before the second game reads it.
        std::ofstream(folder / "progress.xml") << text;
    }
    s_now = 1800000000 + 12 * 3600;
    ShippedGame game(9);
    keep(game);
    game.Step(3, DT);
    ASSERT_EQ(ProgressManager::Instance->StartState(), "resumed");
    const auto& away = ProgressManager::Instance->PendingEarnings();
    // Twelve hours are 43200 seconds, but the count stops at the limit for a staffed shop.
    EXPECT_EQ(away.countedSeconds, Orvane::Save::MAX_STAFFED_SECONDS);
    EXPECT_GT(away.servedByCashiers, 0);
    EXPECT_GT(away.shelvedByStockers, 0);
    // With an average sale set to 8, ten sales make 80 coins, with no rounding to allow for.
    EXPECT_EQ(away.money, away.sales * 8);
    Engine::GameObject* said = game.Find("Canvas/WelcomeBack/Panel/Helpers");
    ASSERT_NE(said, nullptr);
    EXPECT_TRUE(said->ActiveSelf());
    const std::string line = said->GetComponent<Engine::Text>()->text;
    EXPECT_NE(line.find("cashiers served " + std::to_string(away.servedByCashiers)),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("stockers shelved " + std::to_string(away.shelvedByStockers)),
              std::string::npos)
        << line;
    EXPECT_TRUE(game.Find("Staff/CashierA")->ActiveSelf());
    EXPECT_TRUE(game.Find("Staff/Stocker1")->ActiveSelf());
    EXPECT_FALSE(game.Find("Staff/CashierB")->ActiveSelf()) << "not hired, not back";
    EXPECT_FALSE(game.Find("Staff/Stocker2")->ActiveSelf());
    auto* hire = game.Find("Staff/HireCashierA")->GetComponent<PaySpot>();
    EXPECT_TRUE(hire->IsPaid());
    EXPECT_FALSE(hire->Shown()) << "a helper is hired once";
    EXPECT_EQ(
        game.Find("Staff/StockerCapacity")->GetComponent<Orvane::Staff::HelperUpgrade>()->level,
        saved.capacityLevel);
    auto* speedSpot = game.Find("Staff/StockerSpeedSpot")->GetComponent<PaySpot>();
    EXPECT_EQ(speedSpot->paid, saved.speedPaid);
    EXPECT_TRUE(speedSpot->Shown());
    // Level 0 was bought and paid for, so the spot now asks for the step from level 1, which is
    // PriceAt(1).
    auto* capacitySpot = game.Find("Staff/StockerCapacitySpot")->GetComponent<PaySpot>();
    EXPECT_EQ(capacitySpot->price, game.Find("Staff/StockerCapacity")
                                       ->GetComponent<Orvane::Staff::HelperUpgrade>()
                                       ->PriceAt(1))
        << "the next level's price";
    EXPECT_EQ(GameManager::Instance->money, saved.money)
        << "the takings wait for the collect button";
    // Read before the long wait below, in which the stocker would go on and shelve what it
    // carries.
    EXPECT_EQ(game.Find("Staff/Stocker1")->GetComponent<Carrier>()->CurrentCarriage(),
              saved.carried);
    auto* cashier = game.Find("Staff/CashierA")->GetComponent<Cashier>();
    for (int f = 0; f < 60 * 30 && !cashier->AtPost(); ++f) game.Step(1, DT);
    EXPECT_TRUE(cashier->AtPost()) << "the resumed cashier walks back to its post";
    std::filesystem::remove_all(folder);
}

}  // namespace
