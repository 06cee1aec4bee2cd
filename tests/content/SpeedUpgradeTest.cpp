// The walking-speed and printing-pace upgrades of the shipped scene: geometric prices beside the
// four stepped ones, and the effect of every level.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ShippedGame.h"
#include "game/core/GameManager.h"
#include "game/player/PlayerMovement.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/store/printers/PrinterController.h"
#include "game/upgrades/UpgradeCapacity.h"
#include "game/upgrades/UpgradePatterns.h"
#include "game/upgrades/UpgradePopularity.h"
#include "game/upgrades/UpgradeSpeed.h"
#include "game/upgrades/UpgradeStoreSize.h"
#include "game/upgrades/UpgradesManager.h"

namespace {

using namespace ContentTest;
using namespace Orvane::UpgradeSystem;

template <class T>
T* Only(ShippedGame& g) {
    auto all = AllOf<T>(g.world);
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? nullptr : all[0];
}

// Every level of both speed upgrades costs basePrice x priceRate^level and puts its entry in
// force; the stepped four keep their prices level by level.
TEST(SpeedUpgrades, EachLevelCostsTheGeometricPriceAndPutsItsEntryInForce) {
    ShippedGame g;
    g.Step(3);
    auto* gm = Orvane::GameManager::Instance.Get();
    auto* manager = UpgradesManager::Instance.Get();
    auto* walk = Only<UpgradeWalkSpeed>(g);
    auto* pace = Only<UpgradePrintPace>(g);
    ASSERT_TRUE(walk && pace);
    auto* player = walk->playerMovement.Get();
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(player->speed, walk->speedPerLevel.at(0));
    const auto printers = AllOf<Orvane::StoreSystem::Printers::PrinterController>(g.world);
    struct Case {
        GeometricUpgrade* upgrade;
        std::function<float()> effect;
        const std::vector<float>* perLevel;
    };
    for (const Case& c :
         {Case{walk, [&] { return player->speed; }, &walk->speedPerLevel},
          Case{pace, [&] { return printers.at(0)->Pace(); }, &pace->pacePerLevel}}) {
        SCOPED_TRACE(c.upgrade->GetGameObject().Path());
        EXPECT_GT(c.upgrade->priceRate, 1.0f) << "prices do not grow";
        EXPECT_GE(c.upgrade->maxLevel, 6);
        int previous = 0;
        while (!c.upgrade->Maxed()) {
            const int level = c.upgrade->level;
            const int price = c.upgrade->NextLevelCost();
            EXPECT_EQ(price,
                      static_cast<int>(std::lround(c.upgrade->basePrice *
                                                   std::pow(double(c.upgrade->priceRate), level))))
                << "level " << level;
            EXPECT_GT(price, previous);
            previous = price;
            gm->money = price - 1;
            manager->TryUpgrade(*c.upgrade);
            EXPECT_EQ(c.upgrade->level, level) << "bought without the money";
            gm->money = price;
            manager->TryUpgrade(*c.upgrade);
            ASSERT_EQ(c.upgrade->level, level + 1);
            EXPECT_EQ(gm->money, 0);
            EXPECT_FLOAT_EQ(c.effect(), c.perLevel->at(static_cast<size_t>(level + 1)));
            EXPECT_GT(c.effect(), c.perLevel->at(static_cast<size_t>(level)));
        }
    }
    for (auto* p : printers)
        EXPECT_FLOAT_EQ(p->Pace(), pace->pacePerLevel.back()) << p->GetGameObject().Path();
    // The stepped four as they always were.
    EXPECT_EQ(Only<UpgradeCapacity>(g)->NextLevelCost(), 34);
    EXPECT_EQ(Only<UpgradePatterns>(g)->NextLevelCost(), 100);
    EXPECT_EQ(Only<UpgradePopularity>(g)->NextLevelCost(), 12);
    EXPECT_EQ(Only<UpgradeStoreSize>(g)->NextLevelCost(), 500);
}

// A printer at twice the pace, bought in the middle of a cycle, prints twice as many shirts in
// the same time.
TEST(SpeedUpgrades, APrinterAtTwiceThePacePrintsTwiceAsManyShirts) {
    auto batches = [](float pace) {
        ShippedGame g;
        g.Step(3);
        auto* printer = AllOf<Orvane::StoreSystem::Printers::PrinterController>(g.world).at(0);
        auto presets = AllOf<Orvane::PrintSystem::Selections::MerchandiseSelectionManager>(g.world)
                           .at(0)
                           ->merchandisePresets;
        printer->ActivatePrinter(presets.at(0), nullptr);
        g.Step(7, DT);  // into the first cycle's turn
        printer->SetPace(pace);
        g.Step(static_cast<int>(20.0f / DT), DT);
        return printer->BatchCount();
    };
    const int plain = batches(1.0f);
    const int twice = batches(2.0f);
    ASSERT_GT(plain, 3);
    EXPECT_NEAR(twice, 2 * plain, 2) << "pace 1: " << plain << " shirts, pace 2: " << twice;
}

}  // namespace
