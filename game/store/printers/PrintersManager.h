#pragma once
// The store's printers, and the printer (with its activation zone) the player chose last.

#include <vector>

#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "game/core/GloballyAccessibleBase.h"
#include "game/core/PrintingHost.h"
#include "game/store/printers/PrinterController.h"

namespace Orvane::StoreSystem::Printers {

class PrintersManager : public GloballyAccessibleBase<PrintersManager>, public PrintingHost {
    ENGINE_TYPE(PrintersManager)
public:
    // Set and cleared by a printer's activation zone; used and cleared on the return to idle.
    // The zone is destroyed once its printer has the design.
    Engine::Ref<PrinterController> currentPrinter;
    Engine::Ref<Engine::Component> currentPrinterZone;
    // Set with the zone: it stays once its printer has a design (a zone that lets the player
    // design again).
    bool currentPrinterZoneStays = false;
    // Every printer in the store.
    std::vector<Engine::Ref<PrinterController>> printerControllers;

    // Shows the right number of wings on every printer, in list order.
    void TogglePrinterWings();

    // For dumps: the zone is set at run time only, never from scene data.
    const Engine::Ref<Engine::Component>& CurrentPrinterZone() const { return currentPrinterZone; }

    void Awake() override;
    bool HasChosenPrinter() const override { return static_cast<bool>(currentPrinter); }
    // The chosen printer starts printing the studio's current design; its zone goes.
    void HandOverDesign() override;
};

}  // namespace Orvane::StoreSystem::Printers
