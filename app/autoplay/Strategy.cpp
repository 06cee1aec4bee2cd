#include "app/autoplay/Strategy.h"

#include <algorithm>

namespace App::Autoplay {

std::string_view GoalName(GoalKind kind) {
    switch (kind) {
        case GoalKind::None:
            return "none";
        case GoalKind::Supervise:
            return "supervise";
        case GoalKind::BuyUpgrades:
            return "upgrades";
        case GoalKind::DesignPrinter:
            return "design";
        case GoalKind::PickShirts:
            return "pick";
        case GoalKind::StockShelf:
            return "stock";
        case GoalKind::PayAtSpot:
            return "pay";
    }
    return "?";
}

namespace {

float Flat(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

bool IsBlocked(const std::vector<Blocked>& blocked, GoalKind kind, uint32_t key, double now) {
    return std::any_of(blocked.begin(), blocked.end(), [&](const Blocked& b) {
        return b.kind == kind && b.key == key && b.until > now;
    });
}

// The best spot by `better` among those not blocked (and passing `keep`); null when none is left.
template <class Better, class Keep>
const Spot* Pick(const std::vector<Spot>& spots, GoalKind kind, const std::vector<Blocked>& blocked,
                 double now, Better better, Keep keep) {
    const Spot* best = nullptr;
    for (const Spot& s : spots) {
        if (!keep(s) || IsBlocked(blocked, kind, s.key, now)) continue;
        if (!best || better(s, *best)) best = &s;
    }
    return best;
}
template <class Better>
const Spot* Pick(const std::vector<Spot>& spots, GoalKind kind, const std::vector<Blocked>& blocked,
                 double now, Better better) {
    return Pick(spots, kind, blocked, now, better, [](const Spot&) { return true; });
}

Goal Make(GoalKind kind, const Spot& s) {
    return Goal{kind, s.key, s.position};
}

}  // namespace

Goal ChooseGoal(const WorldView& v, const std::vector<Blocked>& blocked, double now) {
    auto nearer = [&](const Spot& a, const Spot& b) {
        return Flat(a.position, v.player) < Flat(b.position, v.player);
    };
    // Ties go to the nearer spot, then to the earlier one in scene order (strict comparisons).
    auto more = [&](const Spot& a, const Spot& b) {
        return a.count != b.count ? a.count > b.count : nearer(a, b);
    };
    auto fewer = [&](const Spot& a, const Spot& b) {
        return a.count != b.count ? a.count < b.count : nearer(a, b);
    };

    // 0. The panel has nothing left: a helper's next level, what there is still to buy, comes
    // before the queues and whatever is carried (in a busy late store some counter always has a
    // queue and every shelf may be stocked, and the money would only pile up).
    if (v.upgradePrice == 0)
        if (const Spot* s = Pick(v.helperUpgradeSpots, GoalKind::PayAtSpot, blocked, now, fewer))
            return Make(GoalKind::PayAtSpot, *s);

    // 1. Customers wait at a counter: a sale is money, and the queue blocks the next customers.
    if (const Spot* s = Pick(v.counterZones, GoalKind::Supervise, blocked, now, more,
                             [](const Spot& z) { return z.count > 0; }))
        return Make(GoalKind::Supervise, *s);

    // 2. Money to spend: a helper to hire first (it works from then on), then the upgrades panel.
    if (const Spot* s = Pick(v.hireSpots, GoalKind::PayAtSpot, blocked, now, fewer))
        return Make(GoalKind::PayAtSpot, *s);
    const bool panel = v.hasUpgradeZone && v.upgradeAffordable &&
                       !IsBlocked(blocked, GoalKind::BuyUpgrades, v.upgradeZone.key, now);
    if (v.hasUpgradeZone && v.upgradeAffordable &&
        !IsBlocked(blocked, GoalKind::BuyUpgrades, v.upgradeZone.key, now))
        return Make(GoalKind::BuyUpgrades, v.upgradeZone);

    auto hasRoom = [](const Spot& shelf) { return shelf.count < SHELF_STOCKED; };

    // 3. A full stack goes to the shelves first.
    const bool full = v.capacity > 0 && v.carried >= v.capacity;
    if (full)
        if (const Spot* s = Pick(v.shelves, GoalKind::StockShelf, blocked, now, fewer, hasRoom))
            return Make(GoalKind::StockShelf, *s);

    // 4. Printers still without a design, in scene order, with empty hands.
    if (v.carried == 0)
        if (const Spot* s = Pick(v.printerZones, GoalKind::DesignPrinter, blocked, now,
                                 [](const Spot&, const Spot&) { return false; }))
            return Make(GoalKind::DesignPrinter, *s);

    // 4b. A helper's next level, once every printer has a design and while the panel's next
    // upgrade is out of reach: one that costs at most half of it (anything once the panel has
    // nothing left), so that the helpers never starve the store's own upgrades. With empty hands,
    // or with a stack that no shelf has room for (it would wait in the arms all the same).
    const bool shelfWants = std::any_of(v.shelves.begin(), v.shelves.end(), hasRoom);
    if (!panel && (v.carried == 0 || !shelfWants))
        if (const Spot* s = Pick(v.helperUpgradeSpots, GoalKind::PayAtSpot, blocked, now, fewer))
            if (v.upgradePrice == 0 || 2 * s->count <= v.upgradePrice)
                return Make(GoalKind::PayAtSpot, *s);

    // 5. Printed shirts to pick up while there is room (and, with stockers at work, while some
    // shelf wants more: they keep the floor clear, and the stack would only pile up shelves).
    if (!full && (v.stockers == 0 || shelfWants))
        if (const Spot* s = Pick(v.shirtPiles, GoalKind::PickShirts, blocked, now, more))
            return Make(GoalKind::PickShirts, *s);

    // 6. Whatever is carried goes onto a shelf.
    if (v.carried > 0)
        if (const Spot* s = Pick(v.shelves, GoalKind::StockShelf, blocked, now, fewer, hasRoom))
            return Make(GoalKind::StockShelf, *s);

    // 7. Nothing to do: wait by a counter for the next customer.
    if (const Spot* s = Pick(v.counterZones, GoalKind::Supervise, blocked, now, nearer))
        return Make(GoalKind::Supervise, *s);
    return Goal{};
}

}  // namespace App::Autoplay
