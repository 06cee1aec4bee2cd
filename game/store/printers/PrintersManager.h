#pragma once
// The store's printers, and the printer (with its activation zone) the player chose last.

#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "game/core/GloballyAccessibleBase.h"
#include "game/core/PrintingHost.h"
#include "game/store/printers/PrinterChoiceZone.h"
#include "game/store/printers/PrinterController.h"

namespace Orvane::StoreSystem::Printers {

class PrintersManager : public GloballyAccessibleBase<PrintersManager>, public PrintingHost {
    ENGINE_TYPE(PrintersManager)
public:
    // Set and cleared by a printer's activation zone; used and cleared on the return to idle.
    Engine::Ref<PrinterController> currentPrinter;
    // Every printer in the store.
    std::vector<Engine::Ref<PrinterController>> printerControllers;

    // Shows the right number of wings on every printer, in list order.
    void TogglePrinterWings();

    // Records the player's choice of `printer` in `zone` (a component that is a choice zone);
    // once the printer has the design, the zone goes or stays as it says itself.
    template <class Zone>
    void ChooseInZone(Engine::Ref<PrinterController> printer, Zone& zone) {
        static_assert(std::is_base_of_v<Engine::Component, Zone> &&
                          std::is_base_of_v<PrinterChoiceZone, Zone>,
                      "a printer is chosen in a component that is a PrinterChoiceZone");
        currentPrinter = printer;
        m_zoneComponent = &zone;
        m_zone = &zone;
    }
    // Clears the choice: the printer and its zone.
    void ForgetChoice();
    // The zone of the current choice; set at run time only, never from scene data (dumps).
    const Engine::Ref<Engine::Component>& CurrentPrinterZone() const { return m_zoneComponent; }

    void Awake() override;
    bool HasChosenPrinter() const override { return static_cast<bool>(currentPrinter); }
    // The chosen printer starts printing the studio's current design; its zone goes.
    void HandOverDesign() override;

private:
    // The zone of the choice twice, as the same object: a handle to its component, which reads
    // empty once it is destroyed, and the zone itself, read only while the handle is live.
    Engine::Ref<Engine::Component> m_zoneComponent;
    PrinterChoiceZone* m_zone = nullptr;
};

}  // namespace Orvane::StoreSystem::Printers
