/*
 * Requests publisher set-up on waking, then asks the world for the game scene in Start.
 */
#include "game/core/QuickerNubraInit.h"

#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "game/core/PublisherSdk.h"

ENGINE_REGISTER(QuickerNubraInit) {}

void QuickerNubraInit::Awake() {
    Orvane::PublisherSdk::Initialize();
}

void QuickerNubraInit::Start() {
    GetWorld().LoadScene(GAME_SCENE_INDEX);
}
