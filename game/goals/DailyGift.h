#pragma once
// A gift once per calendar day: the first play of a day offers it, a claim pays the coins of the
// streak's day (consecutive days in a row), and the next offer waits for the next calendar day. A
// missed day starts the streak again; a clock that went back before the last claim offers
// nothing until its day comes round again. Nothing is bought and nothing is shown but the gift.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/GloballyAccessibleBase.h"

namespace Engine {
class ValidationReport;
}

namespace Orvane::Goals {

class DailyGift : public GloballyAccessibleBase<DailyGift> {
    ENGINE_TYPE(DailyGift)
public:
    // Coins for day 1, 2, ... of a streak; days past the list take its last entry.
    std::vector<int32_t> rewards;
    Engine::Ref<Engine::GameObject> offer;  // shown while a gift waits
    Engine::Ref<Engine::Text> label;        // "DAY 3 GIFT +$150"
    Engine::Ref<Engine::Button> claimButton;
    Engine::EventList onClaimed;

    // The calendar day (days since 1970-01-01 in local time) of a wall-clock second.
    static int64_t LocalDay(int64_t unixSeconds);
    // Wall-clock seconds now; tests put their own clock here.
    std::function<int64_t()> clock;

    bool Available() const { return m_available; }
    // The day of the streak the waiting (or last) gift belongs to, from 1.
    int32_t StreakDay() const { return m_available ? m_offerDay : m_streak; }
    int32_t RewardFor(int32_t streakDay) const;
    int64_t PaidTotal() const { return m_paid; }
    int64_t LastClaimDay() const { return m_lastClaimDay; }
    // Days in a row, counting the last claim; 0 before the first.
    int32_t Streak() const { return m_streak; }

    // Pays the waiting gift; nothing when none waits.
    void Claim();
    // Looks at the calendar again (at start, then every few seconds: midnight may pass in play).
    void Refresh();
    // A resumed game's streak.
    void Restore(int64_t lastClaimDay, int32_t streak, int64_t paid);
    // Shows the offer while a gift waits and hides it otherwise (again after a screen that hid
    // it, such as the studio).
    void Show();

    void Start() override;
    void Update() override;

    static void Check(const DailyGift& g, Engine::ValidationReport& r);

private:
    int64_t m_lastClaimDay = -1;  // -1: never claimed
    int32_t m_streak = 0;         // days in a row, counting the last claim
    int32_t m_offerDay = 1;       // the streak day a waiting gift counts as
    bool m_available = false;
    int64_t m_paid = 0;
    float m_sinceLook = 0.0f;
    int m_clickListener = -1;
};

}  // namespace Orvane::Goals
