#pragma once
// Remembers what the player chose in each printing visit (merchandise, and per turn the pattern
// and the colour) and which printer received the design, by watching the print stages' state
// once a frame. A pure read of the game: it changes nothing and draws no random number.

#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "game/print/PatternColorSelectionManager.h"

namespace Engine {
class PaintableTexture;
class World;
}  // namespace Engine

namespace Orvane::StoreSystem::Printers {
class PrinterController;
}

namespace Orvane::Save {

struct DesignChoices {
    int32_t merchandise = 0;
    std::vector<int32_t> patterns;
    std::vector<int32_t> colors;
};

class DesignRecorder {
public:
    // Looks at the print stages and the printers; call once a frame.
    void Observe(const Engine::World& world);
    // The choices behind a printer's design; null when unknown.
    const DesignChoices* ChoicesOf(const StoreSystem::Printers::PrinterController& printer) const;
    // A resumed printer's choices.
    void Remember(const StoreSystem::Printers::PrinterController& printer, DesignChoices choices);
    // Counts printers handed a design since the start; rises by one per finished printing visit.
    int DesignsHanded() const { return m_handed; }

private:
    struct Known {
        Engine::Ref<StoreSystem::Printers::PrinterController> printer;
        const void* material = nullptr;  // the design material it had when last seen
        DesignChoices choices;
    };
    std::vector<Known> m_known;
    DesignChoices m_visit;  // the visit in progress
    Engine::Ref<Engine::PaintableTexture> m_visitShirt;
    Engine::Ref<PrintSystem::Patterns::PatternColorSelectionManager> m_colorStage;
    int m_seenSelections = 0;
    int m_handed = 0;
};

}  // namespace Orvane::Save
