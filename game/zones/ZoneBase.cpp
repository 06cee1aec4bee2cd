/*
 * Counts the player's time inside a trigger and, once it reaches duration, invokes onZoneFilled
 * and then the derived zone's OnZoneLoaded. The trigger callbacks only change the entered flag and
 * the timer, while Update does the counting and the firing.
 */
#include "game/zones/ZoneBase.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/Codecs.h"
#include "engine/physics/Collider.h"
#include "game/core/Tags.h"

namespace Orvane::Zones {

ENGINE_REGISTER(ZoneBase) {
    t.Abstract();
    t.Field("duration", &ZoneBase::duration).Range(0, 600);
    t.Field("onZoneFilled", &ZoneBase::onZoneFilled);
    t.DumpOnly("m_timer", &ZoneBase::m_timer);
    t.DumpOnly("m_zoneEntered", &ZoneBase::m_zoneEntered);
    t.Property("ProgressNormalized", &ZoneBase::ProgressNormalized);
    t.Validate(&ZoneBase::Check);
}

void ZoneBase::Check(const ZoneBase& zone, Engine::ValidationReport& r) {
    // Written as a negation so that NaN is reported too; a plain test for less than 0 would let it
    // through.
    if (!(zone.duration >= 0.0f))
        r.Error("duration", "duration is the seconds the player must stay and must be 0 or more");
}

void ZoneBase::ReportMissing(bool missing, const char* field) const {
    if (missing)
        Engine::Log::Error("zone \"" + GetGameObject().Path() + "\": \"" + field +
                           "\" is not set; the zone acts without it (set it in the scene)");
}

void ZoneBase::OnTriggerEnter(Engine::Collider& other) {
    if (other.GetGameObject().CompareTag(Tags::PLAYER)) m_zoneEntered = true;
}

void ZoneBase::OnTriggerExit(Engine::Collider& other) {
    if (!other.GetGameObject().CompareTag(Tags::PLAYER)) return;
    m_zoneEntered = false;
    m_timer = 0.0f;
}

void ZoneBase::Update() {
    if (m_zoneEntered) m_timer += Engine::Time::DeltaTime();
    // Tested every frame; 0 / 0 (nothing counted with a zero duration) compares false.
    if (m_timer / duration >= 1.0f) {
        // Cleared before the callbacks run. The flag stays down until the player enters again, so
        // standing on in the zone does not fire a second time.
        m_zoneEntered = false;
        m_timer = 0.0f;
        onZoneFilled.Invoke();
        OnZoneLoaded();
    }
}

}  // namespace Orvane::Zones
