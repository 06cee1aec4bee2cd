/*
 * Each frame the label works out the value it stands for and, when that differs from the value
 * last written, turns it into a dollar range and writes it to whichever texts are wired. The range
 * comes from GameManager's SaleAmount at both ends of moneyGainRange. A value of 0 gives an empty
 * line, without the prefix.
 */
#include "game/store/printers/PriceTag.h"

#include "engine/data/Codecs.h"
#include "game/core/GameManager.h"
#include "game/store/printers/PrintersManager.h"
#include "game/store/stack/ShelfController.h"

namespace Orvane::StoreSystem::Printers {

using StackSystem::ShelfController;
using StackSystem::StackableShirt;

ENGINE_REGISTER(PriceTag) {
    t.Field("shelf", &PriceTag::shelf);
    t.Field("printer", &PriceTag::printer);
    t.Field("text", &PriceTag::text);
    t.Field("worldText", &PriceTag::worldText);
    t.Field("prefix", &PriceTag::prefix).MaxLength(64);
    t.Property("PricedValue", &PriceTag::PricedValue);
    t.Validate(&PriceTag::Check);
}

void PriceTag::Check(const PriceTag& tag, Engine::ValidationReport& r) {
    if (tag.shelf && tag.printer)
        r.Error("printer", "a price tag prices a shelf or a printer, not both");
    if (!tag.text && !tag.worldText)
        r.Error("text", "needs a text or a worldText to write the price in");
}

float PriceTag::PricedValue() const {
    // A wired shelf decides alone: while it is empty the result is 0 and no printer is asked.
    if (const ShelfController* s = shelf.Get()) {
        const auto& piled = s->PiledShirts();
        const StackableShirt* newest = piled.empty() ? nullptr : piled.back().Get();
        return newest ? newest->saleValue : 0.0f;
    }
    const PrinterController* p = printer.Get();
    if (!p)
        if (const auto* printers = PrintersManager::Instance.Get())
            p = printers->currentPrinter.Get();
    // An idle printer's SaleValue is 1, so the preset check is what keeps it from showing a price.
    return p && p->merchandisePreset ? p->SaleValue() : 0.0f;
}

std::string PriceTag::Describe(float value) {
    if (value <= 0.0f) return {};
    const GameManager* game = GameManager::Instance.Get();
    const glm::ivec2 range = game ? game->moneyGainRange : glm::ivec2(1, 1);
    // The draw is x..y-1 (x alone when they are equal).
    const int32_t low = GameManager::SaleAmount(std::min(range.x, range.y), value);
    // A range of 10..15 uses 10 for low and 14 for high; 5..5 uses 5 for both and prints a single
    // amount.
    const int32_t high = GameManager::SaleAmount(range.y > range.x ? range.y - 1 : range.x, value);
    std::string out = "$" + std::to_string(low);
    if (high != low) out += "-" + std::to_string(high);
    return out;
}

void PriceTag::LateUpdate() {
    const float value = PricedValue();
    // m_shown starts at -1, so a first value of 0 is still written.
    if (value == m_shown) return;  // written only when it changes
    m_shown = value;
    const std::string price = Describe(value);
    const std::string line = price.empty() ? std::string() : prefix + price;
    if (Engine::Text* t = text.Get()) t->SetText(line);
    if (Engine::WorldText* w = worldText.Get()) w->SetText(line);
}

}  // namespace Orvane::StoreSystem::Printers
