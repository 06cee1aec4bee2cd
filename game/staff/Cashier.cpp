/*
 * Staffs a checkout counter: each frame Update writes isStaffed and staffPace to it. The cashier
 * is sent to its post once per enabling, and on arrival it stops, turns as the post does and
 * counts as staffing until disabled.
 */
#include "game/staff/Cashier.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"
#include "engine/nav/Nav.h"
#include "game/staff/HelperUpgrade.h"
#include "game/store/StoreCounter.h"

namespace Orvane::Staff {

ENGINE_REGISTER(Cashier) {
    t.Base<StaffMember>();
    t.Field("counter", &Cashier::counter).Required();
    t.Field("post", &Cashier::post).Required();
    t.Field("paceUpgrade", &Cashier::paceUpgrade);
    t.Field("paceByLevel", &Cashier::paceByLevel).MaxLength(101).Range(0.01, 100);
    t.DumpOnly("m_atPost", &Cashier::m_atPost);
    t.Property("Pace", &Cashier::Pace);
    t.Validate(&Cashier::Check);
}

void Cashier::Check(const Cashier& c, Engine::ValidationReport& r) {
    if (c.paceByLevel.empty()) r.Error("paceByLevel", "needs the pace of level 0 at least");
}

float Cashier::Pace() const {
    return ForLevel(paceByLevel, paceUpgrade.Get(), 1.0f);
}

// Clearing both flags makes a cashier shown again walk to its post before the counter counts as
// staffed.
void Cashier::OnEnable() {
    m_atPost = false;
    m_sent = false;
}

void Cashier::OnDisable() {
    // The flag lives on the counter and would otherwise keep the last value Update wrote.
    if (StoreSystem::StoreCounter* c = counter.Get()) c->isStaffed = false;
    m_atPost = false;
}

void Cashier::Update() {
    StoreSystem::StoreCounter* c = counter.Get();
    const Engine::Transform* at = post.Get();
    if (!c || !at) return;
    if (!m_sent) {
        WalkTo(at->Position());
        m_sent = true;
    }
    if (!m_atPost && Arrived()) {
        m_atPost = true;
        if (Engine::NavAgent* agent = m_agent.Get()) agent->SetCanMove(false);
        // Faces the way the post faces: over the counter, towards the queue.
        GetTransform().SetRotation(at->Rotation());
    }
    c->isStaffed = m_atPost;
    // Written every frame, so a level bought while the cashier works changes the pace at once.
    c->staffPace = Pace();
}

}  // namespace Orvane::Staff
