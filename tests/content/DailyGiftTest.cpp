// The daily gift of the shipped scene against the calendar: once per day, a streak that grows
// day after day, a missed day that starts it again, midnight passing in play, and a clock that
// went backwards.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "ShippedGame.h"
#include "game/core/GameManager.h"
#include "game/goals/DailyGift.h"

namespace {

using namespace ContentTest;
using Orvane::Goals::DailyGift;

// Wall-clock seconds of a local time on day `day` after 2027-03-10 (DST-safe through mktime).
int64_t At(int day, int hour, int minute = 0, int second = 0) {
    std::tm t{};
    t.tm_year = 2027 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 10 + day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

struct Step {
    int64_t now;
    bool claim;      // press the claim button's action
    bool available;  // a gift waits (after the claim, if any)
    int streakDay;   // the day of the streak shown or last claimed
    int paid;        // coins this step earned
};

struct Case {
    const char* what;
    std::vector<Step> steps;
};

TEST(DailyGift, OncePerCalendarDayWithAStreakThatMidnightMissedDaysAndABackwardClockTreatRight) {
    // The shipped rewards, read from a game of its own (one game at a time holds the gift).
    std::vector<int32_t> rewards;
    {
        ShippedGame probe;
        probe.Step(2);
        ASSERT_NE(DailyGift::Instance.Get(), nullptr) << "the shipped scene has no daily gift";
        rewards = DailyGift::Instance->rewards;
    }
    ASSERT_GE(rewards.size(), 3u);
    EXPECT_LT(rewards[0], rewards[1]) << "the streak does not grow";
    EXPECT_LT(rewards[1], rewards[2]) << "the streak does not grow";
    auto r = [&](int day) { return rewards.at(static_cast<size_t>(day - 1)); };
    const std::vector<Case> cases = {
        {"a first day, a claim, nothing more that day, midnight in play, the next day",
         {{At(0, 9), false, true, 1, 0},
          {At(0, 9), true, false, 1, r(1)},
          {At(0, 9), true, false, 1, 0},
          {At(0, 23, 59, 59), false, false, 1, 0},
          {At(1, 0, 0, 0), false, true, 2, 0},
          {At(1, 0, 0, 1), true, false, 2, r(2)},
          {At(2, 18), true, false, 3, r(3)}}},
        {"a missed day starts the streak again",
         {{At(0, 10), true, false, 1, r(1)},
          {At(1, 10), true, false, 2, r(2)},
          {At(3, 10), false, true, 1, 0},
          {At(3, 10), true, false, 1, r(1)}}},
        {"a clock gone back before the last claim offers nothing until the next day comes",
         {{At(5, 12), true, false, 1, r(1)},
          {At(4, 12), false, false, 1, 0},
          {At(4, 12), true, false, 1, 0},
          {At(5, 20), true, false, 1, 0},
          {At(6, 8), false, true, 2, 0},
          {At(6, 8), true, false, 2, r(2)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShippedGame g;
        int64_t now = c.steps.front().now;
        g.Step(1);
        DailyGift* gift = DailyGift::Instance.Get();
        ASSERT_NE(gift, nullptr);
        gift->clock = [&now] { return now; };
        gift->Refresh();
        auto* gm = Orvane::GameManager::Instance.Get();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            now = s.now;
            g.Step(static_cast<int>(6.0f / DT), DT);  // the gift looks at the calendar in play
            const int before = gm->money;
            if (s.claim) gift->Claim();
            EXPECT_EQ(gift->Available(), s.available);
            EXPECT_EQ(gift->StreakDay(), s.streakDay);
            EXPECT_EQ(gm->money - before, s.paid);
            ASSERT_NE(gift->offer.Get(), nullptr);
            EXPECT_EQ(gift->offer->ActiveSelf(), s.available);
        }
    }
}

}  // namespace
