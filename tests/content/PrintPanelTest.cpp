// The print panel of the shipped game: it opens a printing visit only for the printer whose zone
// the player stands in. A press while the panel slides away after the player left the zone
// would start a visit whose design no printer receives.

#include <gtest/gtest.h>

#include "ShippedGame.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/UiSystem.h"
#include "game/store/printers/PrintersManager.h"
#include "game/zones/ActivatePrinterZone.h"

namespace {

using namespace ContentTest;
using Orvane::StoreSystem::Printers::PrintersManager;

constexpr const char* PRINT_BUTTON = "Canvas/ActivatePrinterPanel/PrintButton";

class PrintPanel : public testing::Test {
protected:
    void SetUp() override {
        auto zones = AllOf<Orvane::Zones::ActivatePrinterZone>(game.world);
        ASSERT_FALSE(zones.empty());
        zone = zones[0];
        player = game.Find("Player");
        studio = game.Find("PrintStudio");
        ASSERT_TRUE(player && studio);
        outside = player->GetTransform().Position();
        game.Step(2, DT);
    }
    // Stands in the zone until it has chosen its printer and the panel is up.
    void ChoosePrinter() {
        player->GetTransform().SetPosition(zone->GetTransform().Position());
        for (int f = 0; f < 600 && !PrintersManager::Instance->currentPrinter; ++f)
            game.Step(1, DT);
        ASSERT_TRUE(PrintersManager::Instance->currentPrinter)
            << "the zone never chose its printer";
        game.Step(60, DT);  // the panel slides all the way up
    }
    bool ClickPrint() { return game.world.GetService<Engine::UiSystem>().ClickPath(PRINT_BUTTON); }
    // Whether the studio shows within two seconds.
    bool StudioOpens() {
        for (int f = 0; f < 120; ++f) {
            game.Step(1, DT);
            if (studio->ActiveInHierarchy()) return true;
        }
        return false;
    }

    ShippedGame game{3};
    Orvane::Zones::ActivatePrinterZone* zone = nullptr;
    Engine::GameObject* player = nullptr;
    Engine::GameObject* studio = nullptr;
    glm::vec3 outside{0.0f};
};

TEST_F(PrintPanel, PressedInTheZoneItOpensTheStudioForThatPrinter) {
    ChoosePrinter();
    ASSERT_TRUE(ClickPrint());
    EXPECT_TRUE(StudioOpens());
    EXPECT_EQ(PrintersManager::Instance->currentPrinter.Get(), zone->printerController.Get());
}

TEST_F(PrintPanel, PressedWhileItSlidesAwayAfterTheZoneWasLeftItStartsNoVisit) {
    ChoosePrinter();
    player->GetTransform().SetPosition(outside);
    for (int f = 0; f < 600 && PrintersManager::Instance->currentPrinter; ++f) game.Step(1, DT);
    ASSERT_FALSE(PrintersManager::Instance->currentPrinter) << "leaving the zone keeps its printer";
    // The panel is still on its way down and its button still shown.
    ClickPrint();
    EXPECT_FALSE(StudioOpens()) << "a visit began with no printer to receive its design";
}

}  // namespace
