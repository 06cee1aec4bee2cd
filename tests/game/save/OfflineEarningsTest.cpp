// The earnings of a closed shop, and the meter of recent sales they come from.

#include <gtest/gtest.h>

#include <cmath>

#include "game/save/OfflineEarnings.h"

namespace {

using Orvane::Save::EstimateOfflineEarnings;
using Orvane::Save::SalesData;
using Orvane::Save::SalesMeter;

TEST(OfflineEarnings, FollowTheRuleForEveryKindOfAbsence) {
    // 2 sales a minute at 3.5 coins each, saved at t = 1,000,000 s.
    const SalesData sales{1000000, 2.0f, 3.5f};
    struct Case {
        const char* what;
        int64_t away;  // seconds
        int32_t shelved;
        int32_t sales;
        int32_t money;
    } cases[] = {
        {"back at once", 0, 50, 0, 0},
        {"four minutes: too short", 4 * 60, 50, 0, 0},
        {"one second short of five minutes", 5 * 60 - 1, 50, 0, 0},
        {"five minutes: ten sales", 5 * 60, 50, 10, 35},
        {"seven and a half minutes: whole sales only", 7 * 60 + 30, 50, 15, 53},
        {"three hours count as two: 240 sales, but the shelves held 50", 3 * 60 * 60, 50, 50, 175},
        {"three hours with full shelves: two hours' sales", 3 * 60 * 60, 1000, 240, 840},
        {"empty shelves sell nothing", 60 * 60, 0, 0, 0},
        {"the clock went backwards", -60 * 60, 50, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto e = EstimateOfflineEarnings(sales, sales.savedAt + c.away, c.shelved);
        EXPECT_EQ(e.awaySeconds, c.away);
        EXPECT_EQ(e.sales, c.sales);
        EXPECT_EQ(e.money, c.money);
        EXPECT_LE(e.countedSeconds, Orvane::Save::MAX_COUNTED_SECONDS);
    }
}

// With helpers the shop runs for up to eight hours at what they can do: the cashiers serve the
// buyers who come (the slower of the two), from the shelves' stock plus what the stockers bring
// from the printers (the slower of those two). The same shop, 2 sales a minute when it was left.
TEST(OfflineEarnings, FollowWhatTheHelpersCanDo) {
    using Orvane::Save::StaffRatesData;
    const SalesData sales{1000000, 2.0f, 3.5f};
    const int64_t HOUR = 60 * 60;
    struct Case {
        const char* what;
        StaffRatesData staff;  // cashiers, stockers, printed, buyers per minute, shelf room
        int64_t away;
        int32_t shelved;
        int32_t sales, money, served, brought;
        int64_t counted;
    } cases[] = {
        {"no helpers: two hours at the rate of play, from the shelves",
         {},
         3 * HOUR,
         1000,
         240,
         840,
         0,
         0,
         2 * HOUR},
        {"a cashier faster than the buyers: the buyers' rate",
         {6, 0, 0, 4},
         HOUR,
         1000,
         240,
         840,
         240,
         0,
         HOUR},
        {"a cashier slower than the buyers: the cashier's rate",
         {3, 0, 0, 4},
         HOUR,
         1000,
         180,
         630,
         180,
         0,
         HOUR},
        {"a cashier with nothing brought: the shelves run out",
         {3, 0, 0, 4},
         HOUR,
         50,
         50,
         175,
         50,
         0,
         HOUR},
        {"a stocker brings from the printers at its pace",
         {3, 1, 5, 4},
         HOUR,
         50,
         110,
         385,
         110,
         60,
         HOUR},
        {"the printers slower than the stocker", {3, 10, 0.5f, 4}, HOUR, 50, 80, 280, 80, 30, HOUR},
        {"a stocker and no cashier: the rate of play",
         {0, 2, 5, 4},
         HOUR,
         10,
         120,
         420,
         0,
         110,
         HOUR},
        {"what is not sold stays on the shelves, as far as they have room",
         {1, 5, 5, 4, 40},
         HOUR,
         10,
         60,
         210,
         60,
         90,
         HOUR},
        {"twelve hours count as eight",
         {3, 5, 5, 4, 50},
         12 * HOUR,
         100,
         1440,
         5040,
         1440,
         1390,
         8 * HOUR},
        {"with helpers four minutes is still too short", {3, 5, 5, 4}, 4 * 60, 100, 0, 0, 0, 0, 0},
        {"rates that are not numbers count as none",
         {NAN, -5, INFINITY, 4},
         3 * HOUR,
         1000,
         240,
         840,
         0,
         0,
         2 * HOUR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto e = EstimateOfflineEarnings(sales, sales.savedAt + c.away, c.shelved, c.staff);
        EXPECT_EQ(e.countedSeconds, c.counted);
        EXPECT_EQ(e.sales, c.sales);
        EXPECT_EQ(e.money, c.money);
        EXPECT_EQ(e.servedByCashiers, c.served);
        EXPECT_EQ(e.shelvedByStockers, c.brought);
    }
}

TEST(OfflineEarnings, AShopThatSoldNothingEarnsNothing) {
    const SalesData idle{1000, 0.0f, 0.0f};
    EXPECT_EQ(EstimateOfflineEarnings(idle, 1000 + 3600, 100).money, 0);
}

TEST(SalesMeter, CountsTheLastFiveMinutesOfPlay) {
    SalesMeter meter;
    EXPECT_EQ(meter.SalesPerMinute(0.0), 0.0f);
    // One sale of 4 every 10 s for 20 minutes, then one of 10.
    for (int i = 0; i < 120; ++i) meter.Record(i * 10.0, 4);
    EXPECT_FLOAT_EQ(meter.SalesPerMinute(1195.0), 6.0f);  // 30 sales in the window of 5 minutes
    EXPECT_FLOAT_EQ(meter.AverageSale(1195.0), 4.0f);
    meter.Record(1195.0, 10);
    EXPECT_NEAR(meter.AverageSale(1195.0), (30 * 4.0f + 10.0f) / 31.0f, 1e-4f);
    // Ten minutes of no sales: the window is empty.
    EXPECT_EQ(meter.SalesPerMinute(1195.0 + 600.0), 0.0f);
}

TEST(SalesMeter, AShortSessionIsNotARush) {
    SalesMeter meter;
    meter.Record(10.0, 5);
    // Played for 5 s since the first sale: counted as a minute.
    EXPECT_FLOAT_EQ(meter.SalesPerMinute(15.0), 1.0f);
    meter.Record(100.0, 5);
    EXPECT_FLOAT_EQ(meter.SalesPerMinute(130.0), 1.0f);  // 2 sales over 120 s
}

}  // namespace
