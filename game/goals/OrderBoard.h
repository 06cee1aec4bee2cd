#pragma once
// The order board: up to one order per row, each asking for shirts of a design (a merchandise
// and some patterns, each in a given colour) drawn from what the player has. A sold shirt whose
// design holds everything an open order asks for counts towards it; the last one pays the
// order's bonus, and a new order takes the filled one's row a moment later.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/EventList.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/ui/WorldDisplay.h"
#include "game/core/GloballyAccessibleBase.h"
#include "game/print/DesignValue.h"

namespace Engine {
class ValidationReport;
}
namespace Orvane::PrintSystem::Selections {
class MerchandiseSelectionManager;
class SelectableMerch;
}  // namespace Orvane::PrintSystem::Selections
namespace Orvane::PrintSystem::Patterns {
class PatternSelectionManager;
class PatternColorSelectionManager;
}  // namespace Orvane::PrintSystem::Patterns

namespace Orvane::Goals {

struct Order {
    ENGINE_TYPE_NAMED(Order, "Orvane.Goals.Order")
public:
    int32_t merchandise = 0;        // index into the merchandise stage's presets
    std::vector<int32_t> patterns;  // each with the colour of the same place
    std::vector<int32_t> colors;
    int32_t shirts = 1;      // shirts to sell
    int32_t sold = 0;        // sold so far
    int32_t bonus = 0;       // coins paid when the last one sells
    float filledAt = -1.0f;  // game time it was filled; -1 while open

    bool Open() const { return filledAt < 0.0f; }
    // The design holds the order's merchandise and each of its patterns in its colour.
    bool FilledBy(const PrintSystem::PrintDesign& design) const;
};

// One row of the board in the store.
struct OrderRow {
    ENGINE_TYPE_NAMED(OrderRow, "Orvane.Goals.OrderRow")
public:
    Engine::Ref<Engine::GameObject> root;                       // shown while the row has an order
    Engine::Ref<Engine::WorldText> title;                       // the merchandise
    Engine::Ref<Engine::WorldText> progress;                    // "3/8  +$240", "FILLED!"
    std::vector<Engine::Ref<Engine::SpriteRenderer>> swatches;  // a pattern in its colour each
};

class OrderBoard : public GloballyAccessibleBase<OrderBoard> {
    ENGINE_TYPE(OrderBoard)
public:
    // Where the choices come from (the studio's stages; read, never changed).
    Engine::Ref<PrintSystem::Selections::MerchandiseSelectionManager> merchandiseStage;
    std::vector<Engine::Ref<PrintSystem::Selections::SelectableMerch>> merchandise;
    Engine::Ref<PrintSystem::Patterns::PatternSelectionManager> patternStage;
    Engine::Ref<PrintSystem::Patterns::PatternColorSelectionManager> colorStage;
    std::vector<OrderRow> rows;    // one order each
    glm::ivec2 shirtsRange{4, 9};  // shirts per order, x inclusive, y exclusive
    int32_t maxPatterns = 3;       // patterns an order asks for at most
    float bonusPerShirt = 25.0f;   // coins per shirt of the order, times the design's value
    float replaceDelay = 4.0f;     // seconds a filled order stays before the next one
    Engine::EventList onOrderFilled;

    const std::vector<Order>& Orders() const { return m_orders; }
    int32_t Filled() const { return m_filled; }
    // Every coin the board has paid out.
    int64_t PaidTotal() const { return m_paid; }
    // The open order a shirt of `design` would count towards; null when none.
    const Order* OrderFor(const PrintSystem::PrintDesign& design) const;

    // A shirt of `design` was sold.
    void ShirtSold(const PrintSystem::PrintDesign& design);
    // A resumed board.
    void Restore(std::vector<Order> orders, int32_t filled, int64_t paid);

    void Start() override;
    void Update() override;
    void LateUpdate() override;

    static void Check(const OrderBoard& b, Engine::ValidationReport& r);

private:
    Order Draw() const;
    void Show();
    std::shared_ptr<Engine::Sprite> SwatchSprite(int32_t pattern);

    std::vector<Order> m_orders;  // by row
    int32_t m_filled = 0;
    int64_t m_paid = 0;
    bool m_dirty = true;
    int m_soldListener = -1;
    std::vector<std::shared_ptr<Engine::Sprite>>
        m_swatchSprites;  // by pattern, made when first shown
};

}  // namespace Orvane::Goals
