#pragma once
// What the shop earns while the game is closed, and the meter of recent sales it is based on.
//
// The estimate: the sales per minute of the last minutes of play, times the minutes away, times
// the average sale. Nothing is earned for an absence under MIN_AWAY_SECONDS (or a clock that went
// backwards); at most MAX_COUNTED_SECONDS of an absence count; and no more shirts are sold than
// the shelves held when the game was left (whole sales only).

#include <array>
#include <cstdint>

#include "game/save/ProgressData.h"

namespace Orvane::Save {

inline constexpr int64_t MIN_AWAY_SECONDS = 5 * 60;
inline constexpr int64_t MAX_COUNTED_SECONDS = 2 * 60 * 60;
inline constexpr int64_t MAX_STAFFED_SECONDS = 8 * 60 * 60;

struct OfflineEarnings {
    int64_t awaySeconds = 0;       // wall-clock seconds since the save (negative: clock went back)
    int64_t countedSeconds = 0;    // the part of them that earns
    int32_t sales = 0;             // shirts sold meanwhile
    int32_t money = 0;             // what they earned
    int32_t servedByCashiers = 0;  // of the sales, those the cashiers served
    int32_t shelvedByStockers =
        0;  // shirts the stockers brought to the shelves meanwhile (what
            // sold beyond the first stock, and what the shelves had room for)
};

OfflineEarnings EstimateOfflineEarnings(const SalesData& sales, int64_t now, int32_t shelvedShirts,
                                        const StaffRatesData& staff = {});

// The sales of the last WINDOW_SECONDS of play, from the money the sales brought in. Fixed
// storage: recording a sale never allocates.
class SalesMeter {
public:
    static constexpr double WINDOW_SECONDS = 5.0 * 60.0;

    void Record(double time, int32_t amount);
    // The rate at `now` (seconds of play): sales over the window, or over the time played when
    // shorter (at least a minute, so one early sale does not count as a rush).
    float SalesPerMinute(double now) const;
    // Money per sale over the window; 0 without sales.
    float AverageSale(double now) const;

private:
    struct Sale {
        double time = 0.0;
        int32_t amount = 0;
    };
    std::array<Sale, 1024> m_sales{};
    size_t m_next = 0;
    size_t m_count = 0;
    double m_firstTime = -1.0;
};

}  // namespace Orvane::Save
