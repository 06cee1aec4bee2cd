/*
 * Estimates what the closed shop sold, and keeps the recent sales that such an estimate starts
 * from. The estimate works in double: the time away is capped, demand is limited by stock, and
 * whole sales become money that is clamped to int32_t. SalesMeter is a ring buffer whose two
 * readers filter by age, so their now has to come from the same clock as Record's time.
 */
#include "game/save/OfflineEarnings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvane::Save {

OfflineEarnings EstimateOfflineEarnings(const SalesData& sales, int64_t now, int32_t shelvedShirts,
                                        const StaffRatesData& staff) {
    OfflineEarnings e;
    e.awaySeconds = now - sales.savedAt;
    if (e.awaySeconds < MIN_AWAY_SECONDS) return e;  // also a clock that went backwards
    const bool staffed = staff.Any();
    e.countedSeconds = std::min(e.awaySeconds, staffed ? MAX_STAFFED_SECONDS : MAX_COUNTED_SECONDS);
    const double minutes = static_cast<double>(e.countedSeconds) / 60.0;
    auto rate = [](float perMinute) {
        return std::isfinite(perMinute) ? std::max(0.0, static_cast<double>(perMinute)) : 0.0;
    };
    const bool cashiers = rate(staff.cashierSalesPerMinute) > 0.0;
    // With cashiers, the slower of cashiers and buyers sets the pace, and the recorded sales rate
    // is left out.
    const double sellRate =
        cashiers ? std::min(rate(staff.cashierSalesPerMinute), rate(staff.buyersPerMinute))
                 : rate(sales.salesPerMinute);
    const double brought = std::floor(
        std::min(rate(staff.stockerShirtsPerMinute), rate(staff.printedPerMinute)) * minutes);
    const double stock = static_cast<double>(std::max(0, shelvedShirts)) + brought;
    const double sold = std::floor(std::min(sellRate * minutes, stock));
    constexpr double MOST = static_cast<double>(std::numeric_limits<int32_t>::max());
    e.sales = static_cast<int32_t>(std::clamp(sold, 0.0, MOST));
    e.servedByCashiers = cashiers ? e.sales : 0;
    // On the shelves went what sold beyond the first stock, and what the shelves had room for.
    const double shelvedFirst = std::min(sold, static_cast<double>(std::max(0, shelvedShirts)));
    const double room = static_cast<double>(std::max(0, staff.shelfRoom));
    // With 10 shirts on the shelves, 30 brought, 25 sold and room for 5, shelvedFirst is 10, so 25
    // - 10 + 5 = 20 of the 30 reached the shelves.
    e.shelvedByStockers =
        static_cast<int32_t>(std::clamp(std::min(brought, sold - shelvedFirst + room), 0.0, MOST));
    const double money =
        std::round(static_cast<double>(e.sales) * static_cast<double>(sales.averageSale));
    e.money = static_cast<int32_t>(
        std::clamp(money, 0.0, static_cast<double>(std::numeric_limits<int32_t>::max())));
    return e;
}

void SalesMeter::Record(double time, int32_t amount) {
    if (m_firstTime < 0.0) m_firstTime = time;
    m_sales[m_next] = {time, amount};
    // Once the ring is full the oldest entry is overwritten, so at most the last 1024 sales count.
    m_next = (m_next + 1) % m_sales.size();
    m_count = std::min(m_count + 1, m_sales.size());
}

float SalesMeter::SalesPerMinute(double now) const {
    size_t n = 0;
    for (size_t i = 0; i < m_count; ++i)
        if (now - m_sales[i].time <= WINDOW_SECONDS) ++n;
    if (n == 0) return 0.0f;
    // Two sales in the first 20 seconds of play give 2 * 60 / 60 = 2 per minute, not 6.
    const double played = std::clamp(now - m_firstTime, 60.0, WINDOW_SECONDS);
    return static_cast<float>(static_cast<double>(n) * 60.0 / played);
}

float SalesMeter::AverageSale(double now) const {
    size_t n = 0;
    double sum = 0.0;
    for (size_t i = 0; i < m_count; ++i)
        if (now - m_sales[i].time <= WINDOW_SECONDS) {
            ++n;
            sum += m_sales[i].amount;
        }
    return n ? static_cast<float>(sum / static_cast<double>(n)) : 0.0f;
}

}  // namespace Orvane::Save
