// The order board of the shipped scene: which sold shirts count towards an order, the bonus of a
// filled one and the order that takes its row.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ShippedGame.h"
#include "game/core/GameManager.h"
#include "game/goals/Milestones.h"
#include "game/goals/OrderBoard.h"
#include "game/print/DesignValue.h"

namespace {

using namespace ContentTest;
using Orvane::GameManager;
using Orvane::Goals::Order;
using Orvane::Goals::OrderBoard;
using Orvane::PrintSystem::PrintDesign;

// An order for the T-shirt with pattern 2 in colour 1 and pattern 5 in colour 0: only shirts
// whose design holds both pairs, on that merchandise, count.
TEST(OrderBoard, AnOrderCountsOnlyShirtsOfTheDesignItAsksFor) {
    struct Case {
        const char* what;
        std::shared_ptr<const PrintDesign> design;
        bool counts;
    };
    const std::vector<Case> cases = {
        {"the asked design", Design(0, {2, 5}, {1, 0}), true},
        {"its turns in the other order", Design(0, {5, 2}, {0, 1}), true},
        {"with one more pattern", Design(0, {2, 7, 5}, {1, 3, 0}), true},
        {"other merchandise", Design(1, {2, 5}, {1, 0}), false},
        {"a pattern in another colour", Design(0, {2, 5}, {1, 2}), false},
        {"one pattern missing", Design(0, {2, 3}, {1, 0}), false},
        {"the colours swapped", Design(0, {2, 5}, {0, 1}), false},
        {"one pair twice, the other missing", Design(0, {2, 2}, {1, 1}), false},
        {"no design known", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShippedGame g;
        g.Step(3);
        OrderBoard* board = OrderBoard::Instance.Get();
        ASSERT_NE(board, nullptr) << "the shipped scene has no order board";
        Order asked;
        asked.merchandise = 0;
        asked.patterns = {2, 5};
        asked.colors = {1, 0};
        asked.shirts = 3;
        asked.bonus = 77;
        std::vector<Order> orders(board->rows.size(), asked);
        orders[0] = asked;
        for (size_t i = 1; i < orders.size(); ++i) orders[i].merchandise = 2;  // others want totes
        board->Restore(orders, 0, 0);
        GameManager* gm = GameManager::Instance.Get();
        gm->SellItem(1.0f, c.design);
        EXPECT_EQ(board->Orders()[0].sold, c.counts ? 1 : 0);
        for (size_t i = 1; i < orders.size(); ++i) EXPECT_EQ(board->Orders()[i].sold, 0);
    }
}

// The last shirt of an order pays its bonus on top of the sale; the filled order shows on the
// board for a moment and a new open one takes its row.
TEST(OrderBoard, TheLastShirtPaysTheBonusAndANewOrderTakesTheRow) {
    ShippedGame g;
    g.Step(3);
    OrderBoard* board = OrderBoard::Instance.Get();
    ASSERT_NE(board, nullptr);
    GameManager* gm = GameManager::Instance.Get();
    ASSERT_EQ(board->Orders().size(), board->rows.size());
    for (const Order& o : board->Orders()) {
        EXPECT_TRUE(o.Open());
        EXPECT_GE(o.shirts, board->shirtsRange.x);
        EXPECT_LT(o.shirts, board->shirtsRange.y);
        EXPECT_GE(static_cast<int>(o.patterns.size()), 1);
        EXPECT_LE(static_cast<int>(o.patterns.size()), gm->patternsCount)
            << "asks for more patterns than owned";
        EXPECT_EQ(o.merchandise, 0) << "asks for merchandise still locked";
        EXPECT_GT(o.bonus, 0);
    }
    const Order first = board->Orders()[0];
    const auto design = Design(first.merchandise, first.patterns, first.colors);
    int salesEarned = 0;
    const int before = gm->money;
    const auto* goals = Orvane::Goals::Milestones::Instance.Get();
    const int64_t goalsBefore = goals ? goals->PaidTotal() : 0;
    for (int i = 0; i < first.shirts; ++i) {
        gm->SellItem(1.0f, design);
        salesEarned += gm->LastSale();
    }
    // A milestone reached on the way (the first order filled) pays on top.
    const int64_t goalsPaid = goals ? goals->PaidTotal() - goalsBefore : 0;
    EXPECT_EQ(gm->money - before, salesEarned + first.bonus + goalsPaid);
    EXPECT_EQ(board->Filled(), 1);
    EXPECT_EQ(board->PaidTotal(), first.bonus);
    EXPECT_FALSE(board->Orders()[0].Open());
    gm->SellItem(1.0f, design);  // a filled order takes no more
    EXPECT_EQ(board->Orders()[0].sold, first.shirts);
    g.Step(static_cast<int>(board->replaceDelay / DT) + 2, DT);
    EXPECT_TRUE(board->Orders()[0].Open()) << "no new order took the filled one's row";
    EXPECT_EQ(board->Orders()[0].sold, 0);
}

}  // namespace
