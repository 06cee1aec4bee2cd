#pragma once
// The zone that opens the upgrades panel after the dwell; any body leaving closes it.

#include "engine/core/Object.h"
#include "game/zones/ZoneBase.h"

namespace Orvane::UI {
class LiftingUI;
}

namespace Orvane::Zones {

class UpgradeZone : public ZoneBase {
    ENGINE_TYPE(UpgradeZone)
public:
    Engine::Ref<UI::LiftingUI> activatePrinterLiftingUI;  // the upgrades panel

    void Start() override;
    void OnTriggerExit(Engine::Collider& other) override;

protected:
    void OnZoneLoaded() override;
};

}  // namespace Orvane::Zones
