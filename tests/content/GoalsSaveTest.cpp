// The goals of the shipped game across a save: the orders on the board with their progress, the
// milestones' counters and rewards, and the daily gift's streak come back as they were saved; a
// milestone pays once, not again after a resume; goals that do not fit the store set the file
// aside and the game starts new.

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SaveFixtures.h"
#include "engine/render/Texture.h"
#include "engine/ui/Text.h"
#include "engine/ui/WorldDisplay.h"
#include "game/core/GameManager.h"
#include "game/goals/DailyGift.h"
#include "game/goals/Milestones.h"
#include "game/goals/OrderBoard.h"
#include "game/print/DesignValue.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/print/SolidPainter.h"
#include "game/save/ProgressData.h"
#include "game/store/printers/PrintersManager.h"

namespace {

using namespace ContentTest;
using Orvane::GameManager;
using Orvane::Goals::DailyGift;
using Orvane::Goals::Milestones;
using Orvane::Goals::Order;
using Orvane::Goals::OrderBoard;
using Orvane::PrintSystem::PrintDesign;
namespace fs = std::filesystem;

// Wall-clock seconds at noon, local time, `day` days after 2027-03-10.
int64_t Noon(int day) {
    std::tm t{};
    t.tm_year = 2027 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 10 + day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

int64_t s_giftNow = 0;

// The shipped game keeping its progress in `file`, its gift reading the test's calendar.
class GoalsGame : public KeptGame {
public:
    explicit GoalsGame(const fs::path& file, uint64_t seed = 1) : KeptGame(file, seed) {
        if (Engine::GameObject* goals = Find("Goals"))
            if (auto* gift = goals->GetComponent<DailyGift>())
                gift->clock = [] { return s_giftNow; };
        Step(3);
    }
    OrderBoard& Board() { return *OrderBoard::Instance; }
    Milestones& Goals() { return *Milestones::Instance; }
    DailyGift& Gift() { return *DailyGift::Instance; }
    GameManager& Game() { return *GameManager::Instance; }
};

// A design that fills `o`.
std::shared_ptr<const PrintDesign> DesignFor(const Order& o) {
    return Design(o.merchandise, o.patterns, o.colors);
}

// A T-shirt no order counts: every order asks for a pattern.
std::shared_ptr<const PrintDesign> PlainShirt() {
    return Design(0, {}, {});
}

std::string Numbers(const std::vector<int32_t>& list) {
    std::string out;
    for (int32_t v : list) out += std::to_string(v) + " ";
    return out;
}

// What a player sees of the goals, as comparable text per key.
std::map<std::string, std::string> GoalsDigest(GoalsGame& g) {
    std::map<std::string, std::string> d;
    const auto& orders = g.Board().Orders();
    for (size_t i = 0; i < orders.size(); ++i) {
        const Order& o = orders[i];
        d["order " + std::to_string(i)] =
            std::to_string(o.merchandise) + " | " + Numbers(o.patterns) + "| " + Numbers(o.colors) +
            "| " + std::to_string(o.sold) + "/" + std::to_string(o.shirts) + " +" +
            std::to_string(o.bonus) + (o.Open() ? "" : " filled");
        if (const auto* text = g.Board().rows[i].progress.Get())
            d["order " + std::to_string(i) + " shows"] = text->text;
    }
    d["orders filled"] = std::to_string(g.Board().Filled());
    d["orders paid"] = std::to_string(g.Board().PaidTotal());
    d["sold by merchandise"] = Numbers(g.Goals().Sold());
    d["most patterns"] = std::to_string(g.Goals().MostPatterns());
    std::string reached;
    for (size_t i = 0; i < g.Goals().milestones.size(); ++i)
        reached += g.Goals().Reached(i) ? '1' : '0';
    d["milestones reached"] = reached;
    d["milestones paid"] = std::to_string(g.Goals().PaidTotal());
    for (size_t i = 0; i < g.Goals().lines.size(); ++i)
        if (const auto* text = g.Goals().lines[i].Get())
            d["goals line " + std::to_string(i)] = text->text;
    d["gift last claim"] = std::to_string(g.Gift().LastClaimDay());
    d["gift streak"] = std::to_string(g.Gift().Streak());
    d["gift paid"] = std::to_string(g.Gift().PaidTotal());
    d["gift waits"] = g.Gift().Available() ? "yes" : "no";
    // The label is shown, and its day kept up to date, while a gift waits.
    if (const auto* label = g.Gift().label.Get(); label && g.Gift().Available())
        d["gift label"] = label->text;
    d["money"] = std::to_string(g.Game().money);
    return d;
}

// A short game: two days of gifts, an order filled (its row waiting for the next one), another
// part-way, plain T-shirts sold until the first milestone pays.
void PlayTheGoals(GoalsGame& g) {
    s_giftNow = Noon(0);
    g.Gift().Refresh();
    g.Gift().Claim();
    s_giftNow = Noon(1);
    g.Gift().Refresh();
    g.Gift().Claim();
    ASSERT_EQ(g.Gift().Streak(), 2);
    ASSERT_GE(g.Board().Orders().size(), 2u);
    const Order first = g.Board().Orders()[0];
    for (int i = 0; i < first.shirts; ++i) g.Game().SellItem(1.0f, DesignFor(first));
    ASSERT_FALSE(g.Board().Orders()[0].Open());
    const Order second = g.Board().Orders()[1];
    ASSERT_TRUE(second.Open());
    ASSERT_FALSE(second.FilledBy(*DesignFor(first))) << "the test needs two different orders";
    for (int i = 0; i < 2; ++i) g.Game().SellItem(1.0f, DesignFor(second));
    for (int i = 0; i < 25; ++i) g.Game().SellItem(1.0f, PlainShirt());
    g.Step(60);  // the milestones look, the board shows; the filled order still waits
    ASSERT_FALSE(g.Board().Orders()[0].Open());
    ASSERT_EQ(g.Board().Orders()[1].sold, 2);
    ASSERT_GT(g.Goals().PaidTotal(), 0) << "no milestone was reached";
}

TEST(GoalsProgress, OrdersMilestonesAndTheStreakComeBackAsTheyWereSaved) {
    SaveFolder folder;
    std::map<std::string, std::string> saved;
    {
        GoalsGame game(folder.File());
        PlayTheGoals(game);
        ASSERT_TRUE(SavedToDisk());
        saved = GoalsDigest(game);
    }
    GoalsGame game(folder.File(), 7);
    ASSERT_EQ(game.Progress().StartState(), "resumed");
    game.Step(2);  // the board shows what it resumed
    std::map<std::string, std::string> resumed = GoalsDigest(game);
    // The filled order's row has a new open order: nothing sold of it yet.
    const Order& next = game.Board().Orders()[0];
    EXPECT_TRUE(next.Open());
    EXPECT_EQ(next.sold, 0);
    EXPECT_EQ(resumed["order 0 shows"],
              "0/" + std::to_string(next.shirts) + "  +$" + std::to_string(next.bonus));
    for (const char* key : {"order 0", "order 0 shows"}) {
        EXPECT_NE(saved[key], resumed[key]) << key << ": the filled order came back";
        saved.erase(key);
        resumed.erase(key);
    }
    EXPECT_NE(saved["order 1 shows"].find("2/"), std::string::npos) << saved["order 1 shows"];
    EXPECT_EQ(saved["gift waits"], "no");
    EXPECT_EQ(saved["gift streak"], "2");
    EXPECT_EQ(resumed, saved);
    // The next day's gift continues the streak.
    s_giftNow = Noon(2);
    game.Gift().Refresh();
    EXPECT_TRUE(game.Gift().Available());
    EXPECT_EQ(game.Gift().StreakDay(), 3);
}

// An older game's file has no goals: they start as a new game starts them.
TEST(GoalsProgress, AFileFromBeforeTheGoalsStartsThemNew) {
    SaveFolder folder;
    fs::copy_file(TestSupport::FixturesDir() / "saves" / "autoplay-240s.xml", folder.File());
    s_giftNow = Noon(0);
    GoalsGame game(folder.File());
    ASSERT_EQ(game.Progress().StartState(), "resumed");
    EXPECT_EQ(game.Game().money, 182);
    EXPECT_EQ(game.Board().Orders().size(), game.Board().rows.size());
    for (const Order& o : game.Board().Orders()) {
        EXPECT_TRUE(o.Open());
        EXPECT_EQ(o.sold, 0);
    }
    EXPECT_EQ(game.Board().Filled(), 0);
    EXPECT_EQ(game.Goals().ReachedCount(), 0);
    EXPECT_EQ(game.Goals().PaidTotal(), 0);
    EXPECT_TRUE(game.Gift().Available());
    EXPECT_EQ(game.Gift().StreakDay(), 1);
    EXPECT_EQ(game.Gift().LastClaimDay(), -1);
}

// A texture of the size a saved design has.
std::shared_ptr<Engine::Material> DesignMaterial() {
    const int size = Orvane::PrintSystem::SolidPainter::TextureSize();
    auto material = std::make_shared<Engine::Material>();
    auto tex = std::make_shared<Engine::Texture2D>(size, size);
    for (int i = 0; i < size * size * 4; ++i) tex->Data()[i] = static_cast<uint8_t>(i * 7);
    tex->MarkChanged();
    material->SetTexture("_MainTex", tex);
    return material;
}

// Gives the first printer a T-shirt design of `patterns` patterns.
void DesignWith(GoalsGame& g, int patterns) {
    auto* printer =
        Orvane::StoreSystem::Printers::PrintersManager::Instance->printerControllers[0].Get();
    const auto merch = AllOf<Orvane::PrintSystem::Selections::MerchandiseSelectionManager>(g.world);
    ASSERT_EQ(merch.size(), 1u);
    if (!printer->merchandisePreset)
        printer->ActivatePrinter(merch[0]->merchandisePresets[0], DesignMaterial());
    PrintDesign design;
    design.merchandise = 0;
    for (int i = 0; i < patterns; ++i) {
        design.patterns.push_back(i);
        design.colors.push_back(0);
    }
    printer->SetDesign(design);
}

// A milestone of each kind of the shipped list, reached the way play reaches it: it pays its
// reward the moment it is reached and never again, neither when play goes on past it nor after a
// resume.
TEST(Milestones, AMilestonePaysItsRewardOnceAndNotAgainAfterAResume) {
    struct Case {
        const char* what;
        Orvane::Goals::MilestoneKind kind;
        int32_t target;
        std::function<void(GoalsGame&)> approach;  // up to just before the milestone
        std::function<void(GoalsGame&)> reach;     // the step that reaches it
        std::function<void(GoalsGame&)> more;      // play on, past it
    };
    using Kind = Orvane::Goals::MilestoneKind;
    auto sell = [](int n) {
        return [n](GoalsGame& g) {
            for (int i = 0; i < n; ++i) g.Game().SellItem(1.0f, PlainShirt());
        };
    };
    auto fillOrder = [](size_t row) {
        return [row](GoalsGame& g) {
            const Order o = g.Board().Orders()[row];
            ASSERT_TRUE(o.Open());
            for (int i = 0; i < o.shirts; ++i) g.Game().SellItem(1.0f, DesignFor(o));
        };
    };
    const Case cases[] = {
        {"sell 25 T-shirts", Kind::SellMerchandise, 25, sell(24), sell(1), sell(10)},
        {"fill an order", Kind::FillOrders, 1, [](GoalsGame&) {}, fillOrder(1), fillOrder(2)},
        {"a design of two patterns", Kind::DesignPatterns, 2,
         [](GoalsGame& g) { DesignWith(g, 1); }, [](GoalsGame& g) { DesignWith(g, 2); },
         [](GoalsGame& g) { DesignWith(g, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveFolder folder;
        s_giftNow = Noon(0);
        int64_t paid = 0;
        int32_t money = 0;
        size_t index = 0;
        {
            GoalsGame game(folder.File());
            const auto& list = game.Goals().milestones;
            while (index < list.size() &&
                   !(list[index].kind == c.kind && list[index].target == c.target))
                ++index;
            ASSERT_LT(index, list.size()) << "the shipped list has no such milestone";
            const int32_t reward = list[index].reward;
            ASSERT_GT(reward, 0);
            // Money beside the sales: the milestones' rewards and an order's bonus.
            auto rewards = [&game] { return game.Goals().PaidTotal() + game.Board().PaidTotal(); };
            auto step = [&](const std::function<void(GoalsGame&)>& act) {
                const int64_t before = game.Game().money - rewards();
                int64_t sales = 0;
                const int listener = game.Game().onItemSold.AddListener(
                    [&sales, &game] { sales += game.Game().LastSale(); });
                act(game);
                game.Step(40);  // the milestones look at designs and orders twice a second
                game.Game().onItemSold.RemoveListener(listener);
                EXPECT_EQ(game.Game().money - rewards() - before, sales)
                    << "money came from something other than sales and rewards";
            };
            step(c.approach);
            EXPECT_FALSE(game.Goals().Reached(index)) << "reached before its target";
            const int64_t before = game.Goals().PaidTotal();
            step(c.reach);
            EXPECT_TRUE(game.Goals().Reached(index));
            EXPECT_EQ(game.Goals().PaidTotal() - before, reward);
            step(c.more);
            EXPECT_EQ(game.Goals().PaidTotal() - before, reward) << "paid again";
            paid = game.Goals().PaidTotal();
            ASSERT_TRUE(SavedToDisk());
            money = game.Game().money;
        }
        GoalsGame game(folder.File(), 7);
        ASSERT_EQ(game.Progress().StartState(), "resumed");
        EXPECT_TRUE(game.Goals().Reached(index));
        game.Step(120);  // four looks
        EXPECT_EQ(game.Goals().PaidTotal(), paid) << "paid again after the resume";
        EXPECT_EQ(game.Game().money, money);
        c.more(game);
        game.Step(40);
        EXPECT_EQ(game.Goals().PaidTotal(), paid) << "paid again after the resume";
    }
}

// Goals that do not fit the store, written as the game writes a file: each file is set aside
// byte for byte with its reason, and the game starts new.
TEST(GoalsProgress, GoalsThatDoNotFitTheStoreSetTheFileAside) {
    SaveFolder folder;
    Orvane::Save::ProgressData good;
    {
        GoalsGame game(folder.File());
        PlayTheGoals(game);
        ASSERT_TRUE(SavedToDisk());
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(folder.File().c_str()));
        std::string error;
        ASSERT_TRUE(Orvane::Save::ReadProgress(doc, good, error)) << error;
    }
    ASSERT_GE(good.goals.orders.size(), 2u);
    ASSERT_EQ(good.goals.orders[1].patterns.size(), good.goals.orders[1].colors.size());
    using Orvane::Save::ProgressData;
    struct Damaged {
        const char* what;
        std::function<void(ProgressData&)> spoil;
        const char* reason;
    };
    const Damaged cases[] = {
        {"an order for merchandise that does not exist",
         [](ProgressData& d) { d.goals.orders[1].merchandise = 7; }, "asks for merchandise 7 of 3"},
        {"an order for a pattern that does not exist",
         [](ProgressData& d) { d.goals.orders[1].patterns[0] = 99; }, "asks for pattern 99"},
        {"an order in a colour that does not exist",
         [](ProgressData& d) { d.goals.orders[1].colors[0] = 99; }, "asks for colour 99"},
        {"an order without patterns",
         [](ProgressData& d) {
             d.goals.orders[1].patterns.clear();
             d.goals.orders[1].colors.clear();
         },
         "asks for 0 patterns; an order asks for 1 to 3"},
        {"an order of more patterns than a row shows",
         [](ProgressData& d) {
             d.goals.orders[1].patterns = {0, 1, 2, 3};
             d.goals.orders[1].colors = {0, 0, 0, 0};
         },
         "asks for 4 patterns; an order asks for 1 to 3"},
        {"an order's colours apart from its patterns",
         [](ProgressData& d) { d.goals.orders[1].colors.push_back(0); }, "colours for"},
        {"more shirts sold than the order asks",
         [](ProgressData& d) { d.goals.orders[1].sold = d.goals.orders[1].shirts + 1; },
         "the order in row 2 has sold"},
        {"more orders than rows",
         [](ProgressData& d) { d.goals.orders.push_back(d.goals.orders[1]); },
         "the file lists 4 orders; the board shows 3"},
        {"a milestone that does not exist",
         [](ProgressData& d) { d.goals.milestones.reached = {40}; },
         "milestone 40 is reached, but there are 18"},
        {"a milestone reached twice",
         [](ProgressData& d) {
             d.goals.milestones.reached = {0, 0};
         },
         "milestone 0 is reached twice"},
        {"sales of merchandise that does not exist",
         [](ProgressData& d) { d.goals.milestones.sold.resize(5, 1); },
         "sales of 5 kinds of merchandise; there are 3"},
        {"a streak with no claim",
         [](ProgressData& d) {
             d.goals.gift.lastClaimDay = -1;
             d.goals.gift.streak = 3;
         },
         "streak is 3 days, but no gift was ever claimed"},
        {"a claim without a streak", [](ProgressData& d) { d.goals.gift.streak = 0; },
         "its streak is 0 days"},
        {"a streak longer than the calendar",
         [](ProgressData& d) {
             d.goals.gift.lastClaimDay = 5;
             d.goals.gift.streak = 10;
         },
         "longer than the days up to its last claim"},
        {"a streak out of range", [](ProgressData& d) { d.goals.gift.streak = 100001; },
         "Goals/Gift/@streak: expected a value from 0 to 100000"},
        {"a negative count of orders filled", [](ProgressData& d) { d.goals.ordersFilled = -1; },
         "Goals/@ordersFilled: expected a value from 0"},
    };
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& old : folder.SetAside()) fs::remove(old);
        ProgressData spoiled = good;
        c.spoil(spoiled);
        pugi::xml_document doc;
        Orvane::Save::WriteProgress(spoiled, doc);
        doc.save_file(folder.File().c_str());
        const std::string text = ReadText(folder.File());
        LogLines log;
        s_giftNow = Noon(1);
        GoalsGame game(folder.File());
        EXPECT_EQ(game.Progress().StartState(), "set aside");
        EXPECT_NE(log.Joined().find(c.reason), std::string::npos) << log.Joined();
        const auto aside = folder.SetAside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadText(aside[0]), text) << "the set-aside file must be the file as it was";
        // A new game: no money, fresh goals.
        EXPECT_EQ(game.Game().money, 0);
        EXPECT_EQ(game.Board().Filled(), 0);
        for (const Order& o : game.Board().Orders()) EXPECT_EQ(o.sold, 0);
        EXPECT_EQ(game.Goals().ReachedCount(), 0);
        EXPECT_EQ(game.Gift().LastClaimDay(), -1);
        EXPECT_TRUE(game.Gift().Available());
        game.Step(60);
    }
}

}  // namespace
