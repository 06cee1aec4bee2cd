/*
 * Opens a lifting panel when the dwell completes and closes it on exit; with no panel set, Start
 * logs an error and both steps pass over it.
 */
#include "game/zones/UpgradeZone.h"

#include "engine/data/Codecs.h"
#include "game/ui/LiftingUI.h"

namespace Orvane::Zones {

ENGINE_REGISTER(UpgradeZone) {
    t.Base<ZoneBase>();
    t.Field("activatePrinterLiftingUI", &UpgradeZone::activatePrinterLiftingUI).Required();
}

void UpgradeZone::Start() {
    ReportMissing(!activatePrinterLiftingUI, "activatePrinterLiftingUI");
}

void UpgradeZone::OnZoneLoaded() {
    if (UI::LiftingUI* panel = activatePrinterLiftingUI.Get()) panel->Open();
}

void UpgradeZone::OnTriggerExit(Engine::Collider& other) {
    // Clears the dwell when the player is the one leaving.
    ZoneBase::OnTriggerExit(other);
    if (UI::LiftingUI* panel = activatePrinterLiftingUI.Get()) panel->Close();
}

}  // namespace Orvane::Zones
