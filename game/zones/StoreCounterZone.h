#pragma once
// The zone at a checkout counter: after the dwell the counter is supervised (it sells only then),
// the zone's effect tween is smoothly rewound and its particles take the supervised colours; any
// body leaving ends the supervision, replays the effect and restores the unsupervised colours.

#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/data/Codecs.h"
#include "game/zones/ZoneBase.h"

namespace Engine {
class ParticleSystem;
}
namespace Orvane::StoreSystem {
class StoreCounter;
}
namespace Orvane::Tweens {
class Scale;
}

namespace Orvane::Zones {

class StoreCounterZone : public ZoneBase {
    ENGINE_TYPE(StoreCounterZone)
public:
    using ParticleColors = Engine::Dictionary<Engine::Ref<Engine::ParticleSystem>, Engine::Color>;

    Engine::Ref<StoreSystem::StoreCounter> storeCounter;
    Engine::Ref<Tweens::Scale> vfxScale;  // the effect's scale tween
    ParticleColors colorByParticlesUnsupervised;
    ParticleColors colorByParticlesSupervised;

    void Start() override;
    void OnTriggerExit(Engine::Collider& other) override;

protected:
    void OnZoneLoaded() override;

private:
    static void ApplyColors(const ParticleColors& colors);
};

}  // namespace Orvane::Zones
