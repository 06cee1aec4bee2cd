#pragma once
// The store's printers, and the printer (with its activation zone) the player chose last.

#include <vector>

#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "game/core/GloballyAccessibleBase.h"
#include "game/store/printers/PrinterController.h"

namespace Orvane::Zones {
class ActivatePrinterZone;
}

namespace Orvane::StoreSystem::Printers {

class PrintersManager : public GloballyAccessibleBase<PrintersManager> {
    ENGINE_TYPE(PrintersManager)
public:
    // Set and cleared by a printer's activation zone; used and cleared on the return to idle.
    Engine::Ref<PrinterController> currentPrinter;
    Engine::Ref<Zones::ActivatePrinterZone> currentPrinterZone;
    // Every printer in the store.
    std::vector<Engine::Ref<PrinterController>> printerControllers;

    // Shows the right number of wings on every printer, in list order.
    void TogglePrinterWings();

    // For dumps: the zone is set at run time only, never from scene data.
    const Engine::Ref<Zones::ActivatePrinterZone>& CurrentPrinterZone() const {
        return currentPrinterZone;
    }
};

}  // namespace Orvane::StoreSystem::Printers
