/*
 * Turns the progress of a dwell zone or a pay spot into the angle of an arc. Start settles which
 * of the two is followed and gives the band and the fill their ring mask; LateUpdate then reads
 * the progress and writes whole degrees to the fill's material. The two share m_shownDegrees, the
 * last angle written, so a frame that rounds to the same angle leaves the material alone.
 */
#include "game/zones/ZoneProgressDisplay.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Codecs.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Sprite.h"
#include "game/zones/PaySpot.h"
#include "game/zones/ZoneBase.h"

namespace Orvane::Zones {

ENGINE_REGISTER(ZoneProgressDisplay) {
    t.Field("zone", &ZoneProgressDisplay::zone);
    t.Field("paySpot", &ZoneProgressDisplay::paySpot);
    t.Field("fill", &ZoneProgressDisplay::fill).Required();
    t.Field("track", &ZoneProgressDisplay::track);
    t.Field("ringThickness", &ZoneProgressDisplay::ringThickness).Range(0, 1);
    t.Property("ShownDegrees", &ZoneProgressDisplay::ShownDegrees);
    t.Validate(&ZoneProgressDisplay::Check);
}

void ZoneProgressDisplay::Check(const ZoneProgressDisplay& d, Engine::ValidationReport& r) {
    // Written as a negated range so that NaN, which fails both comparisons, is reported too.
    if (!(d.ringThickness > 0.0f && d.ringThickness <= 1.0f))
        r.Error("ringThickness",
                "ringThickness is a fraction of the radius, above 0 and at "
                "most 1");
}

void ZoneProgressDisplay::Start() {
    // Checked here rather than at load: a ring template is loaded on its own, outside any zone.
    if (!zone && !paySpot) zone = GetGameObject().GetComponentInParent<ZoneBase>();
    // Searched only when no zone turned up, so a ring below both follows the zone.
    if (!zone && !paySpot) paySpot = GetGameObject().GetComponentInParent<PaySpot>();
    if (!zone && !paySpot)
        Engine::Log::Error("ZoneProgressDisplay on \"" + GetGameObject().Path() +
                           "\": no zone set and none on this object or its parents; set \"zone\" "
                           "or place the ring under a zone or a pay spot");
    auto ring = Engine::Sprite::Ring(ringThickness);
    auto mask = [&ring](Engine::MeshRenderer& renderer, int degrees) {
        Engine::Material& material = renderer.GetMaterial();
        if (ring) material.SetTexture("_MainTex", ring->texture);
        material.SetInt(ARC_PROPERTY, degrees);
    };
    // The band gets its full 360 degrees here, and LateUpdate touches only the fill.
    if (Engine::MeshRenderer* band = track.Get()) mask(*band, 360);
    if (Engine::MeshRenderer* renderer = fill.Get()) {
        mask(*renderer, 0);
        m_shownDegrees = 0;
    }
}

void ZoneProgressDisplay::LateUpdate() {
    const ZoneBase* watched = zone.Get();
    const PaySpot* spot = paySpot.Get();
    Engine::MeshRenderer* renderer = fill.Get();
    if ((!watched && !spot) || !renderer) return;
    float progress = watched ? watched->ProgressNormalized() : spot->ProgressNormalized();
    // Must precede the clamp, which would turn infinity (time over a zero duration) into a full
    // ring.
    if (!std::isfinite(progress)) progress = 0.0f;  // a zero duration counts nothing visibly
    progress = std::fmin(std::fmax(progress, 0.0f), 1.0f);
    // Rounds to the nearest degree: 50 of 80 coins paid is 0.625, so 225 degrees.
    const auto degrees = static_cast<int32_t>(std::lround(progress * 360.0f));
    if (degrees == m_shownDegrees) return;  // no material write, no redraw state change
    renderer->GetMaterial().SetInt(ARC_PROPERTY, degrees);
    m_shownDegrees = degrees;
}

}  // namespace Orvane::Zones
