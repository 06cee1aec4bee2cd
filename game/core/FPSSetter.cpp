/*
 * Hands the configured frame rate, 60 by default, to the engine's global time settings on waking.
 */
#include "game/core/FPSSetter.h"

#include "engine/core/Time.h"
#include "engine/data/Codecs.h"

namespace Orvane {

ENGINE_REGISTER(FPSSetter) {
    t.Field("targetFrameRate", &FPSSetter::targetFrameRate).Range(-1, 1000);
}

void FPSSetter::Awake() {
    Engine::Time::SetTargetFrameRate(targetFrameRate);
}

}  // namespace Orvane
