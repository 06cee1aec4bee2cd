/*
 * Moves goal progress between the live scene and a plain record: CaptureGoals reads it, CheckGoals
 * compares a record with the scene, and ApplyGoals hands it to the components through their
 * Restore calls. The check has to come before applying, because ApplyGoals has no way to report a
 * misfit. The board, the milestones and the gift are looked up separately, and a scene may lack
 * any of them: capture then leaves that part at its defaults and ApplyGoals skips it.
 */
#include "game/save/GoalsState.h"

#include <algorithm>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/goals/DailyGift.h"
#include "game/goals/Milestones.h"
#include "game/goals/OrderBoard.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/print/PatternColorSelectionManager.h"
#include "game/print/PatternSelectionManager.h"

namespace Orvane::Save {

using Goals::DailyGift;
using Goals::Milestones;
using Goals::OrderBoard;

namespace {

// The scene's one component of type T, active or not; null when there is none.
template <class T>
T* Find(const Engine::World& world) {
    return world.FindObjectOfTypeIncludingInactive<T>();
}

bool CheckOrders(const Engine::World& world, const GoalsData& g, std::string& error) {
    auto fail = [&error](std::string what) {
        error = std::move(what);
        return false;
    };
    const OrderBoard* board = Find<OrderBoard>(world);
    if (!board) {
        // A store without a board still accepts a record with no orders and none filled, which is
        // what CaptureGoals produces there.
        if (!g.orders.empty() || g.ordersFilled > 0)
            return fail("the file lists orders, but this store has no order board");
        return true;
    }
    if (g.orders.size() > board->rows.size())
        return fail("the file lists " + std::to_string(g.orders.size()) +
                    " orders; the board shows " + std::to_string(board->rows.size()));
    const auto* merch = board->merchandiseStage.Get();
    const auto* patterns = board->patternStage.Get();
    const auto* colors = board->colorStage.Get();
    // A missing stage counts as zero choices, so the tests below refuse whatever index an order
    // gives for it.
    const size_t presets = merch ? merch->merchandisePresets.size() : 0;
    const size_t patternKinds = patterns ? patterns->patternPresets.size() : 0;
    const size_t colorKinds = colors ? colors->colors.size() : 0;
    for (size_t i = 0; i < g.orders.size(); ++i) {
        const OrderData& o = g.orders[i];
        const std::string who = "the order in row " + std::to_string(i + 1);
        // The order of these tests matters: without a merchandise stage presets is 0, so the
        // second test settles the condition before merch is dereferenced. An empty slot in the
        // preset list is refused too, although its index is in range.
        if (o.merchandise < 0 || static_cast<size_t>(o.merchandise) >= presets ||
            !merch->merchandisePresets[static_cast<size_t>(o.merchandise)])
            return fail(who + " asks for merchandise " + std::to_string(o.merchandise) + " of " +
                        std::to_string(presets));
        if (o.patterns.empty() || static_cast<int32_t>(o.patterns.size()) > board->maxPatterns)
            return fail(who + " asks for " + std::to_string(o.patterns.size()) +
                        " patterns; an order asks for 1 to " + std::to_string(board->maxPatterns));
        // Colours are counted against patterns, one for each: three patterns with two colours are
        // refused.
        if (o.colors.size() != o.patterns.size())
            return fail(who + " gives " + std::to_string(o.colors.size()) + " colours for " +
                        std::to_string(o.patterns.size()) + " patterns");
        for (int32_t p : o.patterns)
            if (p < 0 || static_cast<size_t>(p) >= patternKinds)
                return fail(who + " asks for pattern " + std::to_string(p) + ", but there are " +
                            std::to_string(patternKinds));
        for (int32_t c : o.colors)
            if (c < 0 || static_cast<size_t>(c) >= colorKinds)
                return fail(who + " asks for colour " + std::to_string(c) + ", but there are " +
                            std::to_string(colorKinds));
        // Equal numbers pass: CaptureGoals writes a filled order that way, and ApplyGoals
        // recognises it by them.
        if (o.sold > o.shirts)
            return fail(who + " has sold " + std::to_string(o.sold) + " of its " +
                        std::to_string(o.shirts) + " shirts");
    }
    return true;
}

bool CheckMilestones(const Engine::World& world, const MilestonesData& m, std::string& error) {
    auto fail = [&error](std::string what) {
        error = std::move(what);
        return false;
    };
    const Milestones* milestones = Find<Milestones>(world);
    if (!milestones) {
        if (!m.sold.empty() || !m.reached.empty() || m.mostPatterns > 0 || m.paid > 0)
            return fail("the file counts milestones, but this store has none");
        return true;
    }
    const auto* merch = Find<PrintSystem::Selections::MerchandiseSelectionManager>(world);
    const size_t presets = merch ? merch->merchandisePresets.size() : 0;
    // A shorter list passes; only counts for kinds beyond the store's presets are refused.
    if (m.sold.size() > presets)
        return fail("the milestones count sales of " + std::to_string(m.sold.size()) +
                    " kinds of merchandise; there are " + std::to_string(presets));
    std::set<int32_t> seen;
    for (int32_t r : m.reached) {
        if (r < 0 || static_cast<size_t>(r) >= milestones->milestones.size())
            return fail("milestone " + std::to_string(r) + " is reached, but there are " +
                        std::to_string(milestones->milestones.size()));
        // insert gives false in second when the value was already there, so the list 0, 2, 0 fails
        // at its third entry.
        if (!seen.insert(r).second)
            return fail("milestone " + std::to_string(r) + " is reached twice");
    }
    return true;
}

bool CheckGift(const Engine::World& world, const GiftData& g, std::string& error) {
    auto fail = [&error](std::string what) {
        error = std::move(what);
        return false;
    };
    if (!Find<DailyGift>(world)) {
        // Day 0 is a valid claim day, so a gift never claimed is marked by a negative day, and the
        // test has to be >= 0.
        if (g.lastClaimDay >= 0 || g.streak > 0 || g.paid > 0)
            return fail("the file keeps a gift's streak, but this store has no daily gift");
        return true;
    }
    // Day and streak have to agree: a gift never claimed goes with a streak of 0, while a claim
    // makes the streak at least 1, because the claim day itself counts.
    if (g.lastClaimDay < 0 && g.streak != 0)
        return fail("the gift's streak is " + std::to_string(g.streak) +
                    " days, but no gift was ever claimed");
    if (g.lastClaimDay >= 0 && g.streak == 0)
        return fail("a gift was claimed, but its streak is 0 days");
    // A streak counts days in a row up to the last claim: no more than there were since 1970.
    if (g.lastClaimDay >= 0 && g.streak > g.lastClaimDay + 1)
        return fail("the gift's streak of " + std::to_string(g.streak) +
                    " days is longer than the days up to its last claim");
    return true;
}

}  // namespace

GoalsData CaptureGoals(const Engine::World& world) {
    GoalsData g;
    if (const OrderBoard* board = Find<OrderBoard>(world)) {
        // An order that is no longer open is written with sold equal to shirts, whatever its own
        // count says. The record has no field for the time it was filled, so ApplyGoals tells
        // filled from open by these two numbers alone. A filled order of 20 shirts is saved as 20
        // of 20.
        for (const Goals::Order& o : board->Orders())
            g.orders.push_back({o.merchandise, o.patterns, o.colors, o.shirts,
                                o.Open() ? o.sold : o.shirts, o.bonus});
        g.ordersFilled = board->Filled();
        g.ordersPaid = board->PaidTotal();
    }
    if (const Milestones* m = Find<Milestones>(world)) {
        g.milestones.sold = m->Sold();
        g.milestones.mostPatterns = m->MostPatterns();
        const std::vector<bool>& reached = m->ReachedList();
        // The flags become the indexes of those that are set: true, false, true is saved as 0 and
        // 2. ApplyGoals turns them back into flags.
        for (size_t i = 0; i < reached.size(); ++i)
            if (reached[i]) g.milestones.reached.push_back(static_cast<int32_t>(i));
        g.milestones.paid = m->PaidTotal();
    }
    if (const DailyGift* gift = Find<DailyGift>(world)) {
        g.gift.lastClaimDay = gift->LastClaimDay();
        g.gift.streak = gift->Streak();
        g.gift.paid = gift->PaidTotal();
    }
    return g;
}

bool CheckGoals(const Engine::World& world, const GoalsData& goals, std::string& error) {
    // The first failing check ends the chain, so error describes one misfit and the later parts
    // are left untested.
    return CheckOrders(world, goals, error) && CheckMilestones(world, goals.milestones, error) &&
           CheckGift(world, goals.gift, error);
}

void ApplyGoals(Engine::World& world, const GoalsData& goals) {
    if (OrderBoard* board = Find<OrderBoard>(world)) {
        std::vector<Goals::Order> orders;
        for (const OrderData& saved : goals.orders) {
            Goals::Order o;
            o.merchandise = saved.merchandise;
            o.patterns = saved.patterns;
            o.colors = saved.colors;
            o.shirts = saved.shirts;
            o.sold = saved.sold;
            o.bonus = saved.bonus;
            // Filled: its row is taken by the next order (Restore draws it).
            o.filledAt = saved.sold >= saved.shirts ? 0.0f : -1.0f;
            orders.push_back(std::move(o));
        }
        board->Restore(std::move(orders), goals.ordersFilled, goals.ordersPaid);
    }
    if (Milestones* m = Find<Milestones>(world)) {
        // The flags are sized by the scene's milestones, not by the record, so one the record does
        // not name starts as not reached. With 5 milestones and 0 and 2 saved, the flags are true,
        // false, true, false, false.
        std::vector<bool> reached(m->milestones.size(), false);
        for (int32_t r : goals.milestones.reached)
            if (r >= 0 && static_cast<size_t>(r) < reached.size())
                reached[static_cast<size_t>(r)] = true;
        m->Restore(goals.milestones.sold, goals.milestones.mostPatterns, std::move(reached),
                   goals.milestones.paid);
    }
    if (DailyGift* gift = Find<DailyGift>(world))
        gift->Restore(goals.gift.lastClaimDay, goals.gift.streak, goals.gift.paid);
}

}  // namespace Orvane::Save
