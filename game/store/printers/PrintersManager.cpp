/*
 * Passes a finished design from the selection managers to the printer the player chose, then
 * clears that choice. The choice is a printer plus the zone it was made in, and the zone's object
 * is destroyed unless it says it stays. Wing visibility for the registered printers is refreshed
 * from here too.
 */
#include "game/store/printers/PrintersManager.h"

#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/print/PatternSelectionManager.h"

namespace Orvane::StoreSystem::Printers {

ENGINE_REGISTER(PrintersManager) {
    t.Field("currentPrinter", &PrintersManager::currentPrinter);
    // Only written into dumps: the zone sets it at run time.
    t.Property("currentPrinterZone", &PrintersManager::CurrentPrinterZone);
    t.Field("printerControllers", &PrintersManager::printerControllers);
    t.Method("TogglePrinterWings", &PrintersManager::TogglePrinterWings);
}

void PrintersManager::Awake() {
    if (GloballyAccessibleBase::Register()) RegisterHost(*this);
}

void PrintersManager::HandOverDesign() {
    if (PrinterController* printer = currentPrinter.Get()) {
        auto* merch = PrintSystem::Selections::MerchandiseSelectionManager::Instance.Get();
        auto* patterns = PrintSystem::Patterns::PatternSelectionManager::Instance.Get();
        printer->ActivatePrinter(merch ? merch->SelectedMerchandisePreset() : nullptr,
                                 patterns ? patterns->ShirtMaterial() : nullptr);
        // SetDesign follows ActivatePrinter because it values the design against the preset stored
        // there.
        if (patterns) {
            printer->SetDesign(patterns->VisitDesign());
            printer->SetDesignSource(patterns->DesignShirt());
        }
    }
    // m_zone is a plain pointer into the zone component, so the tracked reference is tested first
    // and m_zone is used only while that component exists.
    if (Engine::Component* zone = m_zoneComponent.Get(); zone && !m_zone->StaysAfterDesign())
        GetWorld().Destroy(zone->GetGameObject());
    // Reached without a printer as well, so no choice outlives the hand-over.
    ForgetChoice();
}

void PrintersManager::ForgetChoice() {
    currentPrinter.Reset();
    m_zoneComponent.Reset();
    m_zone = nullptr;
}

void PrintersManager::TogglePrinterWings() {
    for (auto& printer : printerControllers)
        if (PrinterController* p = printer.Get()) p->ToggleWings();
}

}  // namespace Orvane::StoreSystem::Printers
