#pragma once
// Shows a zone's dwell (or a pay spot's paid part) on the floor: a ring that fills clockwise
// with its ProgressNormalized. The fill is a renderer whose material uses the "Arc" shader; its own
// material gets a ring-shaped mask texture so the arc shows as a band, and "_Arc1" (whole
// degrees) follows the progress every frame after the updates.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"

namespace Engine {
class MeshRenderer;
class ValidationReport;
}  // namespace Engine

namespace Orvane::Zones {

class ZoneBase;
class PaySpot;

class ZoneProgressDisplay : public Engine::Component {
    ENGINE_TYPE(ZoneProgressDisplay)
public:
    static constexpr const char* ARC_PROPERTY = "_Arc1";

    Engine::Ref<ZoneBase> zone;               // null: the zone on this object or a parent
    Engine::Ref<PaySpot> paySpot;             // shown instead of a zone (null: none, or a parent's)
    Engine::Ref<Engine::MeshRenderer> fill;   // the arc renderer (a flat disc or plane)
    Engine::Ref<Engine::MeshRenderer> track;  // optional: the whole band under the fill, same mask
    float ringThickness = 0.22f;              // band width as a fraction of the outer radius (0..1]

    // Degrees currently shown.
    int32_t ShownDegrees() const { return m_shownDegrees; }

    void Start() override;
    void LateUpdate() override;

    static void Check(const ZoneProgressDisplay& d, Engine::ValidationReport& r);

private:
    int32_t m_shownDegrees = -1;
};

}  // namespace Orvane::Zones
