/*
 * Offers one gift of coins per local calendar day, its size set by the streak of claimed days.
 * Refresh compares today's day number with that of the last claim and settles whether a gift is
 * open and for which streak day; Start, Update, Claim and Restore all go through it. Claim then
 * records the day, pays through GameManager, redraws and invokes onClaimed.
 */
#include "game/goals/DailyGift.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "game/core/GameManager.h"

namespace Orvane::Goals {

namespace {
constexpr float LOOK_EVERY = 5.0f;  // seconds of play between two looks at the calendar

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years start in March here, so that a leap day comes last; January and February belong to the
    // year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080
    // - 719468 gives 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
}  // namespace

ENGINE_REGISTER(DailyGift) {
    t.Field("rewards", &DailyGift::rewards).MaxLength(64).Range(0, 1000000000);
    t.Field("offer", &DailyGift::offer);
    t.Field("label", &DailyGift::label);
    t.Field("claimButton", &DailyGift::claimButton);
    t.Field("onClaimed", &DailyGift::onClaimed);
    t.DumpOnly("m_lastClaimDay", &DailyGift::m_lastClaimDay);
    t.DumpOnly("m_streak", &DailyGift::m_streak);
    t.DumpOnly("m_available", &DailyGift::m_available);
    t.DumpOnly("m_paid", &DailyGift::m_paid);
    t.Method("Claim", &DailyGift::Claim);
    t.Method("Show", &DailyGift::Show);
    t.Validate(&DailyGift::Check);
}

void DailyGift::Check(const DailyGift& g, Engine::ValidationReport& r) {
    if (g.rewards.empty()) r.Error("rewards", "the gift needs the coins of at least day 1");
}

// Going through the local date makes the day change at local midnight; tm_year counts from 1900
// and tm_mon from 0.
int64_t DailyGift::LocalDay(int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    return DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday));
}

// With rewards 10, 20, 50, day 2 pays 20 and day 7 the last entry, 50. The empty case must return
// first, as clamp needs a lower bound no greater than the upper.
int32_t DailyGift::RewardFor(int32_t streakDay) const {
    if (rewards.empty()) return 0;
    const size_t at = static_cast<size_t>(
                          std::clamp<int32_t>(streakDay, 1, static_cast<int32_t>(rewards.size()))) -
                      1;
    return rewards[at];
}

void DailyGift::Start() {
    if (!clock)
        clock = [] {
            return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());
        };
    if (Engine::Button* b = claimButton.Get()) {
        Engine::Ref<DailyGift> self(this);
        m_clickListener = b->onClick.AddListener([self] {
            if (self) self->Claim();
        });
    }
    Refresh();
}

void DailyGift::Update() {
    m_sinceLook += Engine::Time::DeltaTime();
    if (m_sinceLook < LOOK_EVERY) return;
    m_sinceLook = 0.0f;
    Refresh();
}

// A negative m_lastClaimDay means never claimed. After a claim on day 100 with streak 3, day 101
// offers day 4 and day 102 offers day 1 again.
void DailyGift::Refresh() {
    const int64_t today = clock ? LocalDay(clock()) : 0;
    const bool was = m_available;
    const int32_t wasDay = m_offerDay;
    if (m_lastClaimDay < 0) {
        m_available = true;
        m_offerDay = 1;
    } else if (today == m_lastClaimDay + 1) {
        m_available = true;
        m_offerDay = m_streak + 1;
    } else if (today > m_lastClaimDay + 1) {
        m_available = true;  // a day was missed: the streak starts again
        m_offerDay = 1;
    } else {
        m_available = false;  // claimed today, or the clock stands before the last claim
    }
    if (was != m_available || wasDay != m_offerDay) Show();
}

void DailyGift::Claim() {
    // Update looks only every few seconds, so the day is checked afresh before paying.
    Refresh();
    if (!m_available) return;
    const int32_t coins = RewardFor(m_offerDay);
    m_lastClaimDay = clock ? LocalDay(clock()) : 0;
    m_streak = m_offerDay;
    m_available = false;
    m_paid += coins;
    if (GameManager* game = GameManager::Instance.Get()) game->EarnReward(coins);
    Show();
    onClaimed.Invoke();
}

void DailyGift::Restore(int64_t lastClaimDay, int32_t streak, int64_t paid) {
    m_lastClaimDay = lastClaimDay;
    m_streak = std::max(0, streak);
    m_paid = paid;
    Refresh();
    // Refresh redraws only on a change, so the restored state is shown here regardless.
    Show();
}

void DailyGift::Show() {
    if (Engine::GameObject* o = offer.Get()) o->SetActive(m_available);
    if (Engine::Text* t = label.Get())
        t->SetText("DAY " + std::to_string(m_offerDay) + " GIFT +$" +
                   std::to_string(RewardFor(m_offerDay)));
}

}  // namespace Orvane::Goals
