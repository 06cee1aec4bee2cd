/*
 * Switches a counter between two states with a mirrored pair of methods: OnZoneLoaded raises
 * isSupervised, rewinds the effect and applies one colour map, and OnTriggerExit lowers the flag,
 * plays the effect and applies the other. The counter and the effect are each tested on their own,
 * so one missing reference does not stop the rest.
 */
#include "game/zones/StoreCounterZone.h"

#include "engine/render/ParticleSystem.h"
#include "game/store/StoreCounter.h"
#include "game/tweens/Scale.h"

namespace Orvane::Zones {

ENGINE_REGISTER(StoreCounterZone) {
    t.Base<ZoneBase>();
    t.Field("storeCounter", &StoreCounterZone::storeCounter).Required();
    t.Field("vfxScale", &StoreCounterZone::vfxScale).Required();
    t.Field("colorByParticlesUnsupervised", &StoreCounterZone::colorByParticlesUnsupervised);
    t.Field("colorByParticlesSupervised", &StoreCounterZone::colorByParticlesSupervised);
}

void StoreCounterZone::ApplyColors(const ParticleColors& colors) {
    // Touches only the systems listed in the given map, so one that should change colour and
    // change back needs an entry in both maps.
    for (const auto& [particles, color] : colors.entries)
        if (Engine::ParticleSystem* system = particles.Get()) system->SetStartColor(color);
}

void StoreCounterZone::Start() {
    ReportMissing(!storeCounter, "storeCounter");
    ReportMissing(!vfxScale, "vfxScale");
}

void StoreCounterZone::OnZoneLoaded() {
    if (StoreSystem::StoreCounter* counter = storeCounter.Get()) counter->isSupervised = true;
    if (Tweens::Scale* vfx = vfxScale.Get()) vfx->Tweener().SmoothRewind();
    ApplyColors(colorByParticlesSupervised);
}

void StoreCounterZone::OnTriggerExit(Engine::Collider& other) {
    ZoneBase::OnTriggerExit(other);
    if (StoreSystem::StoreCounter* counter = storeCounter.Get()) counter->isSupervised = false;
    if (Tweens::Scale* vfx = vfxScale.Get()) vfx->PlayTween();
    ApplyColors(colorByParticlesUnsupervised);
}

}  // namespace Orvane::Zones
