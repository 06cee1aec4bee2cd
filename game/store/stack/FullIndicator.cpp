/*
 * Compares the carrier's count with its capacity each frame and switches the sprite object to
 * match.
 */
#include "game/store/stack/FullIndicator.h"

#include "engine/data/Codecs.h"

namespace Orvane::StoreSystem::StackSystem {

ENGINE_REGISTER(FullIndicator) {
    t.Field("carrier", &FullIndicator::carrier).Required();
    t.Field("indicatorSprite", &FullIndicator::indicatorSprite).Required();
}

void FullIndicator::LateUpdate() {
    const Carrier* c = carrier.Get();
    Engine::GameObject* sprite = indicatorSprite.Get();
    if (!c || !sprite) return;
    const bool full = c->CurrentCarriage() == c->maxCapacity;
    // Calls SetActive only when the state changes; otherwise the sprite is left alone.
    if (sprite->ActiveSelf() != full) sprite->SetActive(full);
}

}  // namespace Orvane::StoreSystem::StackSystem
