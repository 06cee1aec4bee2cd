/*
 * Turns shirt sales, filled orders and pattern counts into one-time coin rewards and writes the
 * next goals to the panel's lines. Sales arrive through the GameManager's sold event, while order
 * and pattern counts are polled on a timer in Update; both paths end in Evaluate, which pays.
 * m_reached runs parallel to the milestones list by index and keeps a reward from being paid
 * twice. A sale, a payout or a restore sets m_dirty, and Update then calls Show.
 */
#include "game/goals/Milestones.h"

#include <algorithm>
#include <string>

#include "engine/core/World.h"
#include "game/core/GameManager.h"
#include "game/goals/OrderBoard.h"
#include "game/print/DesignValue.h"
#include "game/store/printers/PrintersManager.h"

namespace Orvane::Goals {

namespace {
constexpr float LOOK_EVERY = 0.5f;  // seconds between two looks at orders and designs
}

ENGINE_REGISTER(Milestone) {
    t.Field("kind", &Milestone::kind);
    t.Field("merchandise", &Milestone::merchandise).Range(0, 1000);
    t.Field("name", &Milestone::name).MaxLength(40);
    t.Field("target", &Milestone::target).Range(1, 100000000);
    t.Field("reward", &Milestone::reward).Range(0, 1000000000);
}

ENGINE_REGISTER(Milestones) {
    t.Field("milestones", &Milestones::milestones).MaxLength(256);
    t.Field("lines", &Milestones::lines).MaxLength(8);
    t.Field("onReached", &Milestones::onReached);
    t.DumpOnly("m_sold", &Milestones::m_sold);
    t.DumpOnly("m_mostPatterns", &Milestones::m_mostPatterns);
    t.DumpOnly("m_paid", &Milestones::m_paid);
    t.Property("ReachedCount", &Milestones::ReachedCount);
    t.Validate(&Milestones::Check);
}

void Milestones::Check(const Milestones& m, Engine::ValidationReport& r) {
    if (m.milestones.empty()) r.Error("milestones", "list at least one milestone");
}

int32_t Milestones::Progress(MilestoneKind kind, int32_t merchandise) const {
    switch (kind) {
        // m_sold may be shorter than the range of merchandise, as it grows on demand, so an index
        // past its end has sold nothing yet and counts as 0.
        case MilestoneKind::SellMerchandise:
            return merchandise >= 0 && static_cast<size_t>(merchandise) < m_sold.size()
                       ? m_sold[static_cast<size_t>(merchandise)]
                       : 0;
        case MilestoneKind::FillOrders:
            return OrderBoard::Instance ? OrderBoard::Instance->Filled() : 0;
        case MilestoneKind::DesignPatterns:
            return m_mostPatterns;
    }
    return 0;
}

int32_t Milestones::ReachedCount() const {
    return static_cast<int32_t>(std::count(m_reached.begin(), m_reached.end(), true));
}

void Milestones::Start() {
    m_reached.resize(milestones.size(), false);
    if (GameManager* game = GameManager::Instance.Get()) {
        Engine::Ref<Milestones> self(this);
        Engine::Ref<GameManager> gm(game);
        game->onItemSold.AddListener([self, gm] {
            if (!self || !gm) return;
            if (const PrintSystem::PrintDesign* d = gm->LastSoldDesign())
                self->ShirtSold(d->merchandise);
        });
    }
    // Evaluate comes first so that the panel skips milestones the counters already meet.
    Evaluate();
    Show();
}

void Milestones::ShirtSold(int32_t merchandise) {
    // The upper bound equals the range of a milestone's merchandise field and caps how far one odd
    // index can grow m_sold.
    if (merchandise < 0 || merchandise > 1000) return;
    // With two entries, a sale of merchandise 4 grows the list to five, the new ones at 0.
    if (m_sold.size() <= static_cast<size_t>(merchandise))
        m_sold.resize(static_cast<size_t>(merchandise) + 1, 0);
    ++m_sold[static_cast<size_t>(merchandise)];
    Evaluate();
    m_dirty = true;
}

void Milestones::Restore(std::vector<int32_t> sold, int32_t mostPatterns, std::vector<bool> reached,
                         int64_t paid) {
    m_sold = std::move(sold);
    m_mostPatterns = mostPatterns;
    m_reached = std::move(reached);
    // A saved list shorter than the milestones leaves the added ones unreached; the next Evaluate
    // pays those the restored counters already meet.
    m_reached.resize(milestones.size(), false);
    m_paid = paid;
    m_dirty = true;
}

void Milestones::Update() {
    m_sinceLook += Engine::Time::DeltaTime();
    if (m_sinceLook >= LOOK_EVERY) {
        m_sinceLook = 0.0f;
        // The count is a running maximum, so a design that later loses patterns takes no progress
        // back. Printers without a merchandise preset are left out.
        if (const auto* printers = StoreSystem::Printers::PrintersManager::Instance.Get())
            for (const auto& p : printers->printerControllers)
                if (p && p->merchandisePreset)
                    m_mostPatterns =
                        std::max(m_mostPatterns, static_cast<int32_t>(p->Design().patterns.size()));
        Evaluate();
    }
    if (m_dirty) Show();
}

void Milestones::Evaluate() {
    m_reached.resize(milestones.size(), false);
    for (size_t i = 0; i < milestones.size(); ++i) {
        if (m_reached[i]) continue;
        const Milestone& m = milestones[i];
        if (Progress(m.kind, m.merchandise) < m.target) continue;
        // Marked before the payout and the event, so a listener that leads back into Evaluate
        // finds it already reached and cannot have it paid again.
        m_reached[i] = true;
        m_paid += m.reward;
        m_dirty = true;
        if (GameManager* game = GameManager::Instance.Get()) game->EarnReward(m.reward);
        onReached.Invoke();
    }
}

void Milestones::Show() {
    m_dirty = false;
    // The next milestone of each kind, in the order the kinds first appear in the list.
    std::vector<size_t> next;
    std::vector<std::pair<MilestoneKind, int32_t>> kinds;
    for (size_t i = 0; i < milestones.size(); ++i) {
        // Only sales are told apart by merchandise. A FillOrders entry with merchandise 2 and
        // another with 0 share one key, so a stray value can't give that kind two lines.
        const auto key = std::make_pair(
            milestones[i].kind,
            milestones[i].kind == MilestoneKind::SellMerchandise ? milestones[i].merchandise : 0);
        if (m_reached.size() > i && m_reached[i]) continue;
        if (std::find(kinds.begin(), kinds.end(), key) != kinds.end()) continue;
        kinds.push_back(key);
        next.push_back(i);
    }
    for (size_t l = 0; l < lines.size(); ++l) {
        Engine::Text* text = lines[l].Get();
        if (!text) continue;
        // Spare lines are blanked, since they may still show a goal that has been reached; goals
        // beyond the last line wait unseen.
        if (l >= next.size()) {
            text->SetText("");
            continue;
        }
        const Milestone& m = milestones[next[l]];
        // Capped at the target: 12 orders filled of 10, counted between two looks, reads 10/10.
        const int32_t now = std::min(Progress(m.kind, m.merchandise), m.target);
        std::string what;
        switch (m.kind) {
            case MilestoneKind::SellMerchandise:
                what = "SELL " + std::to_string(m.target) + " " + m.name;
                break;
            case MilestoneKind::FillOrders:
                what = "FILL " + std::to_string(m.target) + " ORDERS";
                break;
            case MilestoneKind::DesignPatterns:
                what = "DESIGN " + std::to_string(m.target) + " PATTERNS";
                break;
        }
        text->SetText(what + "  " + std::to_string(now) + "/" + std::to_string(m.target) + "  +$" +
                      std::to_string(m.reward));
    }
}

}  // namespace Orvane::Goals
