#pragma once
// A zone for trying the dwell out: its action writes one log line.

#include "game/zones/ZoneBase.h"

namespace Orvane::Zones {

class TestZone : public ZoneBase {
    ENGINE_TYPE(TestZone)
public:
    static constexpr const char* LOADED_LINE = "Zone Loaded.";

protected:
    void OnZoneLoaded() override;
};

}  // namespace Orvane::Zones
