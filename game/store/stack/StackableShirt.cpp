/*
 * Registers the shirt's data and ends its motion when a new holder takes over.
 */
#include "game/store/stack/StackableShirt.h"

#include "engine/data/Codecs.h"
#include "engine/tween/TweenCodecs.h"

namespace Orvane::StoreSystem::StackSystem {

ENGINE_REGISTER(StackableShirt) {
    t.Field("parentPrinter", &StackableShirt::parentPrinter);
    t.Field("size", &StackableShirt::size).Range(0, 100);
    t.Field("animated", &StackableShirt::animated);
    t.Field("collider", &StackableShirt::collider);
    t.DumpOnly("saleValue", &StackableShirt::saleValue);
    t.DumpOnly("m_flight", &StackableShirt::m_flight);
}

// Killing the flight alone is not enough: the carrier's re-position moves are separate tweens on
// the same transform, never stored in m_flight.
void StackableShirt::StopMotion() {
    m_flight.Kill();
    m_flight = Engine::Tween();
    if (auto* tweens = GetWorld().FindService<Engine::TweenManager>()) tweens->Kill(GetTransform());
}

}  // namespace Orvane::StoreSystem::StackSystem
