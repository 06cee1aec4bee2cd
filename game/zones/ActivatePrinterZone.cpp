/*
 * Ties a trigger zone to the choice of a printer: loading the zone opens the panel and gives
 * PrintersManager the printer together with this zone, and leaving undoes both. The panel and the
 * manager are handled separately, so one still works when the other is absent.
 */
#include "game/zones/ActivatePrinterZone.h"

#include "engine/data/Codecs.h"
#include "game/store/printers/PrintersManager.h"
#include "game/ui/LiftingUI.h"

namespace Orvane::Zones {

using StoreSystem::Printers::PrintersManager;

ENGINE_REGISTER(ActivatePrinterZone) {
    t.Base<ZoneBase>();
    t.Field("activatePrinterLiftingUI", &ActivatePrinterZone::activatePrinterLiftingUI).Required();
    t.Field("printerController", &ActivatePrinterZone::printerController).Required();
    t.Field("keepAfterDesign", &ActivatePrinterZone::keepAfterDesign);
}

// Reports unset references once at start; the later methods still test the panel before using it.
void ActivatePrinterZone::Start() {
    ReportMissing(!activatePrinterLiftingUI, "activatePrinterLiftingUI");
    ReportMissing(!printerController, "printerController");
}

void ActivatePrinterZone::OnZoneLoaded() {
    if (UI::LiftingUI* panel = activatePrinterLiftingUI.Get()) panel->Open();
    if (PrintersManager* printers = PrintersManager::Instance.Get())
        printers->ChooseInZone(printerController, *this);
}

void ActivatePrinterZone::OnTriggerExit(Engine::Collider& other) {
    // The base class handles the exit before the panel closes and the choice is dropped.
    ZoneBase::OnTriggerExit(other);
    if (UI::LiftingUI* panel = activatePrinterLiftingUI.Get()) panel->Close();
    if (PrintersManager* printers = PrintersManager::Instance.Get()) printers->ForgetChoice();
}

}  // namespace Orvane::Zones
