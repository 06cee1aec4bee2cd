#pragma once
// The zone beside a printer: after the dwell it slides up the activate-printer panel and records
// its printer and itself as the player's choice; any body leaving slides the panel down and
// clears the choice.

#include "engine/core/Object.h"
#include "game/store/printers/PrinterChoiceZone.h"
#include "game/zones/ZoneBase.h"

namespace Orvane::UI {
class LiftingUI;
}
namespace Orvane::StoreSystem::Printers {
class PrinterController;
}

namespace Orvane::Zones {

class ActivatePrinterZone : public ZoneBase, public StoreSystem::Printers::PrinterChoiceZone {
    ENGINE_TYPE(ActivatePrinterZone)
public:
    Engine::Ref<UI::LiftingUI> activatePrinterLiftingUI;
    Engine::Ref<StoreSystem::Printers::PrinterController> printerController;
    // False: the zone goes once its printer has a design. True: it stays, so the printer can be
    // given a new design later (its shirts already printed keep the old one).
    bool keepAfterDesign = false;

    bool StaysAfterDesign() const override { return keepAfterDesign; }

    void Start() override;
    void OnTriggerExit(Engine::Collider& other) override;

protected:
    void OnZoneLoaded() override;
};

}  // namespace Orvane::Zones
