/*
 * Writes one fixed log line when the dwell completes and adds no state.
 */
#include "game/zones/TestZone.h"

#include "engine/core/Log.h"
#include "engine/data/Codecs.h"

namespace Orvane::Zones {

ENGINE_REGISTER(TestZone) {
    t.Base<ZoneBase>();
}

void TestZone::OnZoneLoaded() {
    Engine::Log::Info(LOADED_LINE);
}

}  // namespace Orvane::Zones
