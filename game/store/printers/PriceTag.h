#pragma once
// A label that says what a shirt sells for: the newest shirt on a shelf, a printer's design, or
// the design of the printer the player has chosen (the print panel). It shows the coins a sale
// can earn ("$18-26") and nothing while there is nothing to sell.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/ui/Text.h"
#include "engine/ui/WorldDisplay.h"

namespace Engine {
class ValidationReport;
}

namespace Orvane::StoreSystem::StackSystem {
class ShelfController;
}

namespace Orvane::StoreSystem::Printers {

class PrinterController;

class PriceTag : public Engine::Component {
    ENGINE_TYPE(PriceTag)
public:
    // What is priced: a shelf, a printer, or (both empty) the printer chosen in its zone.
    Engine::Ref<StackSystem::ShelfController> shelf;
    Engine::Ref<Printers::PrinterController> printer;
    // Where the price is written: a HUD text or a text in the store.
    Engine::Ref<Engine::Text> text;
    Engine::Ref<Engine::WorldText> worldText;
    std::string prefix;  // written before the price ("SELLS FOR ")

    // The value priced now (a factor of the sale's draw); 0 when nothing is for sale.
    float PricedValue() const;
    // "$low-high" (or "$n" when the draw is one amount) for a shirt of `value`; "" for 0.
    static std::string Describe(float value);

    void LateUpdate() override;

    static void Check(const PriceTag& tag, Engine::ValidationReport& r);

private:
    float m_shown = -1.0f;  // the value last written; -1 before the first frame
};

}  // namespace Orvane::StoreSystem::Printers
