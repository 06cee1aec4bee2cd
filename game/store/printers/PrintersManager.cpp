#include "game/store/printers/PrintersManager.h"

#include "engine/data/Codecs.h"
#include "game/zones/ActivatePrinterZone.h"

namespace Orvane::StoreSystem::Printers {

ENGINE_REGISTER(PrintersManager) {
    t.Field("currentPrinter", &PrintersManager::currentPrinter);
    // Only written into dumps: reading a zone reference would tie this area to the zones' code.
    t.Property("currentPrinterZone", &PrintersManager::CurrentPrinterZone);
    t.Field("printerControllers", &PrintersManager::printerControllers);
    t.Method("TogglePrinterWings", &PrintersManager::TogglePrinterWings);
}

void PrintersManager::TogglePrinterWings() {
    for (auto& printer : printerControllers)
        if (PrinterController* p = printer.Get()) p->ToggleWings();
}

}  // namespace Orvane::StoreSystem::Printers
