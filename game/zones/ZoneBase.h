#pragma once
// A trigger volume on the store floor that acts once the player has stood in it for `duration`
// seconds. Only a body tagged "Player" starts or resets the count; the action fires once per
// visit, and leaving before the time is up discards the time spent.

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/data/TypeDecl.h"

namespace Engine {
class Collider;
class ValidationReport;
}  // namespace Engine

namespace Orvane::Zones {

class ZoneBase : public Engine::Component {
    ENGINE_TYPE(ZoneBase)
public:
    // When the player has stood in the zone for its duration, before the zone acts.
    Engine::EventList onZoneFilled;
    float duration = 0.0f;  // seconds the player must stay; 0 acts on the first frame inside

    // Time counted over duration: 0 while idle, 1 at the moment the zone acts (NaN for 0 / 0).
    float ProgressNormalized() const { return m_timer / duration; }
    bool ZoneEntered() const { return m_zoneEntered; }

    void Update() override;
    void OnTriggerEnter(Engine::Collider& other) override;
    // Derived zones run this first, then their own leaving actions (for any body that leaves).
    void OnTriggerExit(Engine::Collider& other) override;

    static void Check(const ZoneBase& zone, Engine::ValidationReport& r);

protected:
    // Reports, once when the zone starts, scene references a template left empty (null passes the
    // load so that templates can leave them to the scene's overrides).
    void ReportMissing(bool missing, const char* field) const;
    // The zone's action, once per visit when the dwell completes.
    virtual void OnZoneLoaded() = 0;

private:
    float m_timer = 0.0f;  // seconds inside since the player last entered
    bool m_zoneEntered = false;
};

}  // namespace Orvane::Zones
