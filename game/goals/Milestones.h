#pragma once
// Milestones with rewards: sell so many shirts of a merchandise, fill so many orders, make a
// design of so many patterns. Each one pays its reward once, the moment it is reached; the goals
// panel shows the next milestone of each kind with its progress.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Object.h"
#include "engine/data/Codecs.h"
#include "engine/data/TypeDecl.h"
#include "engine/ui/Text.h"
#include "game/core/GloballyAccessibleBase.h"

namespace Engine {
class ValidationReport;
}

namespace Orvane::Goals {

enum class MilestoneKind : int32_t { SellMerchandise = 0, FillOrders = 1, DesignPatterns = 2 };

struct Milestone {
    ENGINE_TYPE_NAMED(Milestone, "Orvane.Goals.Milestone")
public:
    MilestoneKind kind = MilestoneKind::SellMerchandise;
    int32_t merchandise = 0;  // for SellMerchandise: index into the merchandise stage's presets
    std::string name;         // what the panel calls the merchandise ("T-SHIRTS")
    int32_t target = 1;       // shirts, orders or patterns
    int32_t reward = 0;       // coins
};

class Milestones : public GloballyAccessibleBase<Milestones> {
    ENGINE_TYPE(Milestones)
public:
    std::vector<Milestone> milestones;             // each kind's in the order they are reached
    std::vector<Engine::Ref<Engine::Text>> lines;  // the goals panel: one next milestone each
    Engine::EventList onReached;

    // How far the player has come towards a milestone of `kind` (`merchandise` for sales).
    int32_t Progress(MilestoneKind kind, int32_t merchandise) const;
    bool Reached(size_t index) const { return index < m_reached.size() && m_reached[index]; }
    int32_t ReachedCount() const;
    int64_t PaidTotal() const { return m_paid; }

    // Counters as the store reports them.
    void ShirtSold(int32_t merchandise);
    // A resumed game's counters and the milestones already paid.
    void Restore(std::vector<int32_t> sold, int32_t mostPatterns, std::vector<bool> reached,
                 int64_t paid);
    const std::vector<int32_t>& Sold() const { return m_sold; }
    int32_t MostPatterns() const { return m_mostPatterns; }
    const std::vector<bool>& ReachedList() const { return m_reached; }

    void Start() override;
    void Update() override;

    static void Check(const Milestones& m, Engine::ValidationReport& r);

private:
    void Evaluate();
    void Show();

    std::vector<int32_t> m_sold;  // shirts sold, by merchandise
    int32_t m_mostPatterns = 0;   // the most patterns any printer's design has held
    std::vector<bool> m_reached;
    int64_t m_paid = 0;
    bool m_dirty = true;
    float m_sinceLook = 0.0f;
};

}  // namespace Orvane::Goals

namespace Engine {
template <>
struct EnumNames<Orvane::Goals::MilestoneKind> {
    static const std::vector<std::pair<std::string_view, int>>& Get() {
        static const std::vector<std::pair<std::string_view, int>> s_names = {
            {"SellMerchandise", 0}, {"FillOrders", 1}, {"DesignPatterns", 2}};
        return s_names;
    }
};
}  // namespace Engine
