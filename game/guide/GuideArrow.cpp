/*
 * Leads the player through a fixed series of steps, with a marker bobbing over the nearest useful
 * place and a compass beside the player that points to it. Every frame LateUpdate passes the steps
 * StepDone reports as finished, asks FindTarget for the place belonging to the current one, and
 * places marker and compass. m_step only moves forward. The shelf and money counts taken on
 * entering a step are what its progress is measured against, so whatever changes m_step must take
 * them anew, as Advance and ResumeAt do.
 */
#include "game/guide/GuideArrow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "game/core/GameManager.h"
#include "game/store/StoreCounter.h"
#include "game/store/printers/PrinterController.h"
#include "game/store/stack/Carrier.h"
#include "game/store/stack/ShelfController.h"
#include "game/upgrades/UpgradesManager.h"
#include "game/zones/ActivatePrinterZone.h"
#include "game/zones/StoreCounterZone.h"
#include "game/zones/UpgradeZone.h"

namespace Orvane::UI {

using StoreSystem::Printers::PrinterController;
using StoreSystem::StackSystem::ShelfController;

ENGINE_REGISTER(GuideArrow) {
    t.Field("marker", &GuideArrow::marker).Required();
    t.Field("compass", &GuideArrow::compass);
    t.Field("carrier", &GuideArrow::carrier).Required();
    t.Field("printerZones", &GuideArrow::printerZones);
    t.Field("printers", &GuideArrow::printers);
    t.Field("shelves", &GuideArrow::shelves);
    t.Field("counterZones", &GuideArrow::counterZones);
    t.Field("upgradeZones", &GuideArrow::upgradeZones);
    t.Field("walkHint", &GuideArrow::walkHint);
    t.Field("walkHintDistance", &GuideArrow::walkHintDistance).Range(0, 100);
    t.Field("hoverHeight", &GuideArrow::hoverHeight).Range(-100, 100);
    t.Field("bobHeight", &GuideArrow::bobHeight).Range(-100, 100);
    t.Field("bobPeriod", &GuideArrow::bobPeriod).Range(0, 600);
    t.Field("compassRadius", &GuideArrow::compassRadius).Range(0, 100);
    t.Field("compassFarRadius", &GuideArrow::compassFarRadius).Range(0, 100);
    t.Field("compassHideDistance", &GuideArrow::compassHideDistance).Range(0, 1000);
    t.DumpOnly("m_step", &GuideArrow::m_step);
    t.DumpOnly("m_target", &GuideArrow::m_target);
    t.Validate(&GuideArrow::Check);
}

void GuideArrow::Check(const GuideArrow& g, Engine::ValidationReport& r) {
    // The field's range lets 0 through, yet LateUpdate divides by bobPeriod, so 0 is reported
    // here. Written as a negated test, it catches NaN as well.
    if (!(g.bobPeriod > 0.0f)) r.Error("bobPeriod", "must be above 0 seconds");
    if (g.printerZones.empty()) r.Error("printerZones", "needs at least one activation zone");
    if (g.printers.empty()) r.Error("printers", "needs at least one printer");
    if (g.shelves.empty()) r.Error("shelves", "needs at least one shelf");
    if (g.counterZones.empty()) r.Error("counterZones", "needs at least one counter zone");
}

namespace {

// Where a zone's volume is, else where its object stands.
glm::vec3 CentreOf(const Engine::GameObject& go) {
    if (const auto* c = go.GetComponent<Engine::Collider>()) {
        glm::vec3 p = c->WorldCenter();
        // The height comes from the object and not the volume, so a tall collider doesn't lift the
        // marker above its hover height.
        p.y = go.GetTransform().Position().y;
        return p;
    }
    return go.GetTransform().Position();
}

// Ignores height, so a target on a raised floor is no farther than one level with the player.
float FlatDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

int Money() {
    const GameManager* game = GameManager::Instance.Get();
    return game ? game->money : 0;
}

// Whether any upgrade has been bought; whether the money covers some upgrade's next level.
bool AnyUpgradeBought() {
    if (const auto* m = UpgradeSystem::UpgradesManager::Instance.Get())
        for (const auto& ref : m->upgrades)
            if (const UpgradeSystem::UpgradeBase* u = ref.Get(); u && u->level > 0) return true;
    return false;
}
// Having exactly the cost is enough. Upgrades at their last level are skipped, so they can't hold
// the guide on a purchase that is no longer possible.
bool SomeUpgradeAffordable() {
    if (const auto* m = UpgradeSystem::UpgradesManager::Instance.Get())
        for (const auto& ref : m->upgrades)
            if (const UpgradeSystem::UpgradeBase* u = ref.Get();
                u && !u->Maxed() && Money() >= u->NextLevelCost())
                return true;
    return false;
}

}  // namespace

void GuideArrow::Start() {
    if (const auto* c = carrier.Get()) m_walkFrom = c->GetTransform().Position();
    // Both counts must be taken before the loop below, since StepDone compares with them. The loop
    // then passes steps the store already satisfies, such as a printer that is running.
    m_shelvedAtStep = ShelvedShirts();
    m_moneyAtStep = Money();
    while (m_step != GuideStep::Done && StepDone()) Advance();
}

int GuideArrow::ShelvedShirts() const {
    int n = 0;
    for (const auto& ref : shelves)
        if (const ShelfController* s = ref.Get()) n += s->Count();
    return n;
}

// Some steps ask for a state and may be finished the moment they begin; StockShelf and
// SellAtCounter ask for a gain since the step began. With 3 shirts shelved at the start of
// StockShelf, the fourth finishes it.
bool GuideArrow::StepDone() const {
    switch (m_step) {
        case GuideStep::ActivatePrinter:
            for (const auto& ref : printers)
                if (const PrinterController* p = ref.Get(); p && p->IsPrinting()) return true;
            return false;
        case GuideStep::PickUpShirts: {
            const auto* c = carrier.Get();
            return c && !c->IsEmpty();
        }
        case GuideStep::StockShelf:
            return ShelvedShirts() > m_shelvedAtStep;
        case GuideStep::SellAtCounter:
            // Any income above the count taken at the start of the step finishes it, not only a
            // sale.
            return Money() > m_moneyAtStep;
        case GuideStep::BuyUpgrade:
            // Upgrades bought in earlier steps count too, so a player who was ahead of the guide
            // isn't asked to buy another.
            return AnyUpgradeBought();
        case GuideStep::NextPrinter: {
            // Done with two printers printing, or when no printer is left to start.
            int printing = 0;
            for (const auto& ref : printers)
                if (const PrinterController* p = ref.Get(); p && p->IsPrinting()) ++printing;
            // These are the zones FindTarget offers for this step, so the guide doesn't wait for a
            // second printer when there is no zone to point at. With one printer running and one
            // zone left, the step goes on.
            bool zoneLeft = false;
            for (const auto& ref : printerZones)
                if (const auto* z = ref.Get(); z && z->IsActiveAndEnabled()) zoneLeft = true;
            return printing >= 2 || !zoneLeft;
        }
        case GuideStep::Done:
            // Done counts as finished, so the loops that call Advance test for Done first; without
            // that test they would step past the last value.
            return true;
    }
    return true;
}

// Only ever skips ahead: the current step or an earlier one is ignored. Call it once shelves and
// money hold their resumed values, or filling them in afterwards would look like progress in the
// step.
void GuideArrow::ResumeAt(GuideStep step) {
    if (step <= m_step) return;
    m_step = step;
    m_shelvedAtStep = ShelvedShirts();
    m_moneyAtStep = Money();
}

void GuideArrow::Advance() {
    // Relies on the steps having consecutive values in the order they are played, with Done last.
    m_step = static_cast<GuideStep>(static_cast<int>(m_step) + 1);
    m_shelvedAtStep = ShelvedShirts();
    m_moneyAtStep = Money();
}

// Writes the nearest candidate to out and returns true. When the step has no active place to show,
// it returns false and leaves out as it was.
bool GuideArrow::FindTarget(const glm::vec3& from, glm::vec3& out) const {
    float best = std::numeric_limits<float>::max();
    auto consider = [&](const Engine::GameObject& go) {
        if (!go.ActiveInHierarchy()) return;
        const glm::vec3 p = CentreOf(go);
        const float d = FlatDistance(p, from);
        // On equal distances the first one listed stays.
        if (d < best) {
            best = d;
            out = p;
        }
    };
    switch (m_step) {
        case GuideStep::ActivatePrinter:
        case GuideStep::NextPrinter:
            for (const auto& ref : printerZones)
                if (const auto* z = ref.Get(); z && z->IsActiveAndEnabled())
                    consider(z->GetGameObject());
            break;
        case GuideStep::BuyUpgrade:
            // Until the money covers an upgrade there is nothing to show there yet.
            if (!SomeUpgradeAffordable()) break;
            for (const auto& ref : upgradeZones)
                if (const auto* z = ref.Get(); z && z->IsActiveAndEnabled())
                    consider(z->GetGameObject());
            break;
        case GuideStep::PickUpShirts:
            for (const auto& ref : printers) {
                const PrinterController* p = ref.Get();
                // Only a running printer is worth a walk for shirts; the others are passed over
                // even if their zone is active.
                if (!p || !p->IsPrinting()) continue;
                if (const Engine::GameObject* zone = p->shirtsZoneData.zone.Get()) consider(*zone);
            }
            break;
        case GuideStep::StockShelf:
            for (const auto& ref : shelves)
                if (const ShelfController* s = ref.Get()) consider(s->GetGameObject());
            break;
        case GuideStep::SellAtCounter:
            for (const auto& ref : counterZones) {
                const auto* z = ref.Get();
                if (!z || !z->IsActiveAndEnabled()) continue;
                const auto* counter = z->storeCounter.Get();
                // A zone with no counter assigned is still offered, while one whose counter is
                // inactive is not.
                if (counter && !counter->GetGameObject().ActiveInHierarchy()) continue;
                consider(z->GetGameObject());
            }
            break;
        case GuideStep::Done:
            break;
    }
    return best != std::numeric_limits<float>::max();
}

void GuideArrow::Show(bool markerShown, bool compassShown) {
    // The hint depends on neither argument, so it can show while there is no target. It goes when
    // the player has walked far enough or the first step is finished, whichever comes first.
    const bool hintShown = !m_walked && m_step == GuideStep::ActivatePrinter;
    // The state is compared first because this runs every frame, and SetActive is wanted only on a
    // change.
    if (Engine::GameObject* h = walkHint.Get(); h && h->ActiveSelf() != hintShown)
        h->SetActive(hintShown);
    if (Engine::Transform* m = marker.Get(); m && m->GetGameObject().ActiveSelf() != markerShown)
        m->GetGameObject().SetActive(markerShown);
    if (Engine::Transform* c = compass.Get(); c && c->GetGameObject().ActiveSelf() != compassShown)
        c->GetGameObject().SetActive(compassShown);
}

void GuideArrow::LateUpdate() {
    while (m_step != GuideStep::Done && StepDone()) Advance();
    const auto* c = carrier.Get();
    // Once set, m_walked stays set, so returning to the starting point doesn't bring the hint
    // back.
    if (c && !m_walked && FlatDistance(c->GetTransform().Position(), m_walkFrom) > walkHintDistance)
        m_walked = true;
    if (m_step == GuideStep::Done || !c) {
        Show(false, false);
        // Disabled only after Show has hidden everything, since no later LateUpdate would do it. A
        // missing carrier merely hides the guide and is looked for again next frame.
        if (m_step == GuideStep::Done) SetEnabled(false);
        return;
    }
    const glm::vec3 player = c->GetTransform().Position();
    if (!FindTarget(player, m_target)) {
        Show(false, false);
        return;
    }
    const float distance = FlatDistance(m_target, player);
    // The strict comparison with a limit of at least 0 means a shown compass has a distance above
    // 0, which the normalize below needs.
    const bool compassShown = compass.Get() && distance > compassHideDistance;
    Show(true, compassShown);

    // A smooth bob from the world clock: the same height for the same time in every run.
    const double phase = GetWorld().GetTime().elapsed / static_cast<double>(bobPeriod);
    // Maps the sine to 0..1. With a bobPeriod of 2 s, 0.5 s gives a wave of 1 and the full
    // bobHeight on top of hoverHeight; 1.5 s gives 0 and hoverHeight alone.
    const float wave = 0.5f + 0.5f * static_cast<float>(std::sin(phase * 2.0 * 3.14159265358979));
    if (Engine::Transform* m = marker.Get())
        m->SetPosition(m_target + glm::vec3(0.0f, hoverHeight + bobHeight * wave, 0.0f));
    if (Engine::Transform* k = compass.Get(); k && compassShown) {
        const glm::vec2 d = glm::normalize(glm::vec2(m_target.x - player.x, m_target.z - player.z));
        // How far the direction leads away from the camera, 0 (across or towards it) to 1.
        float away = 0.0f;
        if (const Engine::Camera* cam = Engine::Camera::Main()) {
            const glm::vec3 f = cam->GetTransform().Forward();
            const glm::vec2 flat(f.x, f.z);
            // A camera looking straight down has almost no flat direction, and normalizing that
            // would divide by about zero, so away stays 0.
            if (glm::length(flat) > 1e-4f) away = std::max(0.0f, glm::dot(d, glm::normalize(flat)));
        }
        // With radii of 1 and 0.5, a target straight away from the camera puts the compass at 1.5,
        // and one to the side or nearer the camera at 1.
        const float radius = compassRadius + compassFarRadius * away;
        k->SetPosition({player.x + d.x * radius, player.y + 0.06f, player.z + d.y * radius});
        // d.y holds world z, so atan2(x, z) gives a turn of 0 degrees towards +z and 90 towards
        // +x.
        k->SetEulerAngles({0.0f, glm::degrees(std::atan2(d.x, d.y)), 0.0f});
    }
}

}  // namespace Orvane::UI
