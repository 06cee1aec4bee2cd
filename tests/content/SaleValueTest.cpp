// What a sale earns on the shipped content: the draw times the value of the shirt's design, its
// merchandise's tier times what the design holds; and the labels that say so.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShippedGame.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/data/Instantiate.h"
#include "game/core/GameManager.h"
#include "game/customers/CustomerController.h"
#include "game/customers/CustomersGenerationManager.h"
#include "game/goals/Milestones.h"
#include "game/print/DesignValue.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/print/PatternColorSelectionManager.h"
#include "game/store/printers/PriceTag.h"
#include "game/store/printers/PrinterController.h"
#include "game/store/stack/ShelfController.h"

namespace {

using namespace ContentTest;
using Orvane::GameManager;
using Orvane::CustomerSystem::CustomerController;
using Orvane::PrintSystem::DesignValues;
using Orvane::PrintSystem::PrintDesign;
using Orvane::StoreSystem::Printers::PriceTag;
using Orvane::StoreSystem::Printers::PrinterController;
using Orvane::StoreSystem::StackSystem::ShelfController;

PrintDesign Design(int merch, int patterns, int colors) {
    PrintDesign d;
    d.merchandise = merch;
    for (int i = 0; i < patterns; ++i) {
        d.patterns.push_back(i);
        d.colors.push_back(i % colors);
    }
    return d;
}

struct Shop {
    ShippedGame game;
    GameManager* gm = nullptr;
    PrinterController* printer = nullptr;
    ShelfController* shelf = nullptr;
    CustomerController* customer = nullptr;
    std::vector<std::shared_ptr<Orvane::PrintSystem::MerchandisePreset>> presets;

    Shop() {
        game.Step(3);
        gm = GameManager::Instance.Get();
        printer = AllOf<PrinterController>(game.world).at(0);
        for (ShelfController* s : AllOf<ShelfController>(game.world))
            if (s->GetGameObject().ActiveInHierarchy()) shelf = s;
        presets = AllOf<Orvane::PrintSystem::Selections::MerchandiseSelectionManager>(game.world)
                      .at(0)
                      ->merchandisePresets;
        auto* generator = Orvane::CustomerSystem::CustomersGenerationManager::Instance.Get();
        customer = Engine::Instantiate(*generator->maleCustomerTemplate)
                       .GetComponent<CustomerController>();
        game.Step(1);
    }
    // One shirt of `design` printed, shelved, taken by the customer and paid for; returns the
    // coins earned and the draw the sale was made from.
    int Sell(const PrintDesign& design, int& draw, uint64_t seed) {
        printer->ActivatePrinter(presets.at(static_cast<size_t>(design.merchandise)),
                                 printer->shirtMaterial);
        printer->SetDesign(design);
        auto* shirt = printer->MakeShirt();
        EXPECT_NE(shirt, nullptr);
        if (!shirt) return 0;
        shelf->PlaceOnShelf(*shirt);
        shelf->GiveToCustomer(*customer);
        Engine::Random::InitState(seed);
        draw = Engine::Random::Range(gm->moneyGainRange.x, gm->moneyGainRange.y);
        Engine::Random::InitState(seed);
        const int before = gm->money;
        const auto* goals = Orvane::Goals::Milestones::Instance.Get();
        const int64_t goalsBefore = goals ? goals->PaidTotal() : 0;
        customer->ItemBought();
        // A milestone the sale reaches pays on top of it.
        return gm->money - before - static_cast<int>(goals ? goals->PaidTotal() - goalsBefore : 0);
    }
};

// Every tier with every patterns count and colours count the shipped studio offers: a sale
// earns the draw times tier x patterns factor x colours factor, rounded to whole coins.
TEST(SaleValue, ASaleEarnsTheDrawTimesTheTierAndTheDesignForEveryTierAndDesign) {
    Shop shop;
    const DesignValues* values = DesignValues::Instance.Get();
    ASSERT_NE(values, nullptr) << "the shipped scene prices no design";
    const int colorsOffered = static_cast<int>(
        AllOf<Orvane::PrintSystem::Patterns::PatternColorSelectionManager>(shop.game.world)
            .at(0)
            ->colors.size());
    uint64_t seed = 11;
    for (size_t m = 0; m < shop.presets.size(); ++m)
        for (int patterns = 1; patterns <= 7; ++patterns)
            for (int colors = 1; colors <= std::min(patterns, colorsOffered); ++colors) {
                const PrintDesign design = Design(static_cast<int>(m), patterns, colors);
                ASSERT_EQ(design.DistinctColors(), colors);
                const float expected =
                    shop.presets[m]->saleValue *
                    values->patternsValues.at(static_cast<size_t>(
                        std::min<size_t>(patterns, values->patternsValues.size()) - 1)) *
                    values->colorsValues.at(static_cast<size_t>(
                        std::min<size_t>(colors, values->colorsValues.size()) - 1));
                int draw = 0;
                const int earned = shop.Sell(design, draw, ++seed);
                EXPECT_FLOAT_EQ(shop.printer->SaleValue(), expected);
                EXPECT_EQ(earned, static_cast<int>(std::lround(draw * double(expected))))
                    << "merchandise " << m << ", " << patterns << " patterns, " << colors
                    << " colours, draw " << draw;
                EXPECT_EQ(shop.gm->LastSale(), earned);
            }
}

// The shipped tiers and design factors rise: dearer merchandise and fuller designs earn more,
// and the first merchandise with one pattern in one colour earns the draw as it is.
TEST(SaleValue, DearerMerchandiseAndFullerDesignsEarnMoreAndThePlainestEarnsTheDraw) {
    Shop shop;
    float cheapest = 1e9f;
    for (const auto& p : shop.presets) cheapest = std::min(cheapest, p->saleValue);
    EXPECT_FLOAT_EQ(cheapest, 1.0f);
    for (size_t a = 0; a < shop.presets.size(); ++a)
        for (size_t b = a + 1; b < shop.presets.size(); ++b)
            EXPECT_NE(shop.presets[a]->saleValue, shop.presets[b]->saleValue)
                << "two merchandise kinds of one tier";
    const DesignValues* values = DesignValues::Instance.Get();
    for (int n = 2; n <= 7; ++n)
        EXPECT_GT(values->DesignFactor(n, 1), values->DesignFactor(n - 1, 1));
    EXPECT_GT(values->DesignFactor(3, 3), values->DesignFactor(3, 1));
    int draw = 0;
    const int earned = shop.Sell(Design(0, 1, 1), draw, 5);
    EXPECT_EQ(earned, draw);
}

// The shelf's and the printer's labels say what their next sale earns; an empty shelf says
// nothing.
TEST(SaleValue, TheShelfAndThePrinterShowWhatTheirDesignSellsFor) {
    Shop shop;
    PriceTag* shelfTag = nullptr;
    PriceTag* printerTag = nullptr;
    for (PriceTag* t : AllOf<PriceTag>(shop.game.world)) {
        if (t->shelf.Get() == shop.shelf) shelfTag = t;
        if (t->printer.Get() == shop.printer) printerTag = t;
    }
    ASSERT_NE(shelfTag, nullptr);
    ASSERT_NE(printerTag, nullptr);
    ASSERT_NE(shelfTag->worldText.Get(), nullptr);
    shop.game.Step(1);
    EXPECT_EQ(shelfTag->worldText->text, "");
    shop.printer->ActivatePrinter(shop.presets.at(1), shop.printer->shirtMaterial);
    shop.printer->SetDesign(Design(1, 3, 2));
    shop.shelf->PlaceOnShelf(*shop.printer->MakeShirt());
    shop.game.Step(1);
    const float v = shop.printer->SaleValue();
    const glm::ivec2 r = shop.gm->moneyGainRange;
    const std::string expected = "$" + std::to_string(GameManager::SaleAmount(r.x, v)) + "-" +
                                 std::to_string(GameManager::SaleAmount(r.y - 1, v));
    EXPECT_EQ(shelfTag->worldText->text, expected);
    EXPECT_EQ(printerTag->worldText->text, expected);
}

}  // namespace
