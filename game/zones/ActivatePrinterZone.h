#pragma once
// The zone beside a printer: after the dwell it slides up the activate-printer panel and records
// its printer and itself as the player's choice; any body leaving slides the panel down and
// clears the choice.

#include "engine/core/Object.h"
#include "game/zones/ZoneBase.h"

namespace Orvane::UI {
class LiftingUI;
}
namespace Orvane::StoreSystem::Printers {
class PrinterController;
}

namespace Orvane::Zones {

class ActivatePrinterZone : public ZoneBase {
    ENGINE_TYPE(ActivatePrinterZone)
public:
    Engine::Ref<UI::LiftingUI> activatePrinterLiftingUI;
    Engine::Ref<StoreSystem::Printers::PrinterController> printerController;

    void Start() override;
    void OnTriggerExit(Engine::Collider& other) override;

protected:
    void OnZoneLoaded() override;
};

}  // namespace Orvane::Zones
