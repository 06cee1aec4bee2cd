/*
 * Runs a printer as one looping tween sequence: the wings' parent turns, the wings lower, shirts
 * are made under them, and once the wings have risen the batch is thrown onto a grid.
 * ActivatePrinter checks its input and starts the loop; Print fills m_shirtsToThrow and
 * ThrowShirtsToZone empties it. m_batchCount picks the next grid slot, while m_thrown remembers
 * which shirts still count against the zone's limit, and the two are kept apart. A new pace waits
 * for the end of a cycle, when LateUpdate builds the sequence again.
 */
#include "game/store/printers/PrinterController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "engine/data/Codecs.h"
#include "engine/data/Instantiate.h"
#include "engine/render/Renderer.h"
#include "engine/tween/TweenCodecs.h"
#include "game/core/GameManager.h"

namespace Orvane::StoreSystem::Printers {

using namespace Engine;
using StackSystem::StackableShirt;

ENGINE_REGISTER(WingAnimationData) {
    t.Field("wing", &WingAnimationData::wing);
    t.Field("upEuler", &WingAnimationData::upEuler);
    t.Field("downEuler", &WingAnimationData::downEuler);
    t.Field("shirtSpawn", &WingAnimationData::shirtSpawn);
    t.Field("shirtLocalEuler", &WingAnimationData::shirtLocalEuler);
}

ENGINE_REGISTER(ShirtsZoneData) {
    t.Field("zone", &ShirtsZoneData::zone);
    t.Field("firstPosition", &ShirtsZoneData::firstPosition);
    t.Field("shirtEuler", &ShirtsZoneData::shirtEuler);
    // Range lets 0 through for every axis; Check then refuses an x or y below 1, while z may stay
    // 0.
    t.Field("dimensions", &ShirtsZoneData::dimensions).Range(0, 64).MaxProduct(4096);
    t.Field("animationDuration", &ShirtsZoneData::animationDuration).Range(0, 60);
    t.Field("maxShirts", &ShirtsZoneData::maxShirts).Range(0, 4096);
}

ENGINE_REGISTER(PrinterController) {
    t.Field("merchandisePreset", &PrinterController::merchandisePreset);
    t.Field("shirtMaterial", &PrinterController::shirtMaterial);
    t.Field("shirtsZoneData", &PrinterController::shirtsZoneData);
    t.Field("wingsParent", &PrinterController::wingsParent);
    t.Field("wingAnimationDatas", &PrinterController::wingAnimationDatas);
    t.Field("wingsParentMoveDuration", &PrinterController::wingsParentMoveDuration).Range(0, 60);
    t.Field("wingMoveDuration", &PrinterController::wingMoveDuration).Range(0, 60);
    t.Field("printingDelay", &PrinterController::printingDelay).Range(0, 600);
    t.Field("onShirtLanded", &PrinterController::onShirtLanded);
    t.DumpOnly("m_printSequence", &PrinterController::m_printSequence);
    t.DumpOnly("m_shirtsToThrow", &PrinterController::m_shirtsToThrow);
    t.DumpOnly("m_batchCount", &PrinterController::m_batchCount);
    t.Property("Design", &PrinterController::Design);
    t.Property("SaleValue", &PrinterController::SaleValue);
    t.Property("Pace", &PrinterController::Pace);
    t.Property("ShirtsInZone", &PrinterController::ShirtsInZone);
    t.Method("ToggleWings", &PrinterController::ToggleWings);
    t.Method("ThrownShirtPickedUp", &PrinterController::ThrownShirtPickedUp);
    t.Method("AnimationComplete", &PrinterController::AnimationComplete);
    t.Validate(&PrinterController::Check);
}

namespace {

// The game-wide number of patterns per design; 1 (the game's starting count) without a manager.
int PatternsCount() {
    // Asked again at each use and not stored, so Print and ToggleWings follow a changed
    // patternsCount on their next call.
    const GameManager* game = GameManager::Instance.Get();
    return game ? game->patternsCount : 1;
}

std::string Vec(const glm::ivec3& v) {
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) +
           "]";
}

}  // namespace

void PrinterController::Check(const PrinterController& p, ValidationReport& report) {
    const ShirtsZoneData& zone = p.shirtsZoneData;
    if (zone.maxShirts < 0)
        report.Error("shirtsZoneData/maxShirts", "must be 0 (no limit) or a positive count, got " +
                                                     std::to_string(zone.maxShirts));
    if (zone.dimensions.x < 1 || zone.dimensions.y < 1)
        report.Error(
            "shirtsZoneData/dimensions",
            "x (slots per row) and y (rows) must be at least 1, got " + Vec(zone.dimensions));
    if (!zone.firstPosition)
        report.Error("shirtsZoneData/firstPosition",
                     "needs the transform of the zone's first slot");
    if (!p.wingsParent) report.Error("wingsParent", "needs the transform that turns the wings");
    for (size_t i = 0; i < p.wingAnimationDatas.size(); ++i) {
        const WingAnimationData& w = p.wingAnimationDatas[i];
        const std::string at = "wingAnimationDatas/" + std::to_string(i);
        if (!w.wing) report.Error(at + "/wing", "needs the wing's transform");
        if (!w.shirtSpawn)
            report.Error(at + "/shirtSpawn", "needs the point where the shirt is made");
    }
}

void PrinterController::ActivatePrinter(std::shared_ptr<PrintSystem::MerchandisePreset> preset,
                                        std::shared_ptr<Material> material) {
    // Both checks come before any member changes, so a refused call leaves the preset, the
    // material and a cycle already running as they were. Print relies on them: it uses the folded
    // template and its StackableShirt without testing either.
    const GameObject* folded = preset ? preset->folded.Get() : nullptr;
    if (!folded || !folded->GetComponent<StackableShirt>()) {
        Log::Error("PrinterController \"" + GetGameObject().Name() +
                   "\": the merchandise preset needs a folded template whose root carries a "
                   "StackableShirt; the printer stays idle");
        return;
    }
    if (!wingsParent) {
        Log::Error("PrinterController \"" + GetGameObject().Name() +
                   "\": needs wingsParent, the transform that turns the wings; the printer stays "
                   "idle");
        return;
    }
    merchandisePreset = std::move(preset);
    shirtMaterial = std::move(material);
    StartPrintingAnimation();
    if (GameObject* zone = shirtsZoneData.zone.Get()) zone->SetActive(true);
}

void PrinterController::StartPrintingAnimation() {
    // Shirts already waiting in m_shirtsToThrow survive the restart. They count against the zone's
    // limit in the next Print and fly with that cycle's batch.
    m_printSequence.Kill();  // a second activation replaces the cycle instead of doubling it
    m_printSequence = Tweening::Sequence();

    // Pace divides the durations: at the defaults a cycle takes 0.5 + 2 * 0.4 + 0.5 = 1.8 seconds,
    // and 0.9 at pace 2. The throw keeps its own animationDuration whatever the pace.
    const float turnSeconds = wingsParentMoveDuration / m_pace;
    const float wingSeconds = wingMoveDuration / m_pace;
    const float delaySeconds = printingDelay / m_pace;
    Tween turn = Tweening::LocalRotate(*wingsParent, glm::vec3(0.0f, 90.0f, 0.0f), turnSeconds,
                                       RotateMode::Fast);
    turn.SetRelative(true).SetEase(Ease::InOutSine);

    // The wings are joined, not appended, so they all move at the same time and each phase lasts
    // wingSeconds however many wings there are.
    Tween lowering = Tweening::Sequence();
    Tween raising = Tweening::Sequence();
    for (const WingAnimationData& w : wingAnimationDatas) {
        if (!w.wing) continue;
        lowering.Join(Tweening::LocalRotate(*w.wing, w.downEuler, wingSeconds, RotateMode::Fast)
                          .SetEase(Ease::InOutSine));
        raising.Join(Tweening::LocalRotate(*w.wing, w.upEuler, wingSeconds, RotateMode::Fast)
                         .SetEase(Ease::InOutSine));
    }
    // Shirts are made once the wings are down and lie there through the pause and the raising;
    // they have no parent by then, so the rising wings do not lift them.
    lowering.OnComplete([this] { Print(); });
    // Only a flag is set for the pace change. Building the cycle again here would kill the
    // sequence from inside its own callback, so LateUpdate does that afterwards.
    raising.OnComplete([this] {
        ThrowShirtsToZone();
        m_cycleEnded = true;
    });

    // Incremental loops start every turn where the last one ended, so the relative quarter turn
    // adds up cycle after cycle.
    m_printSequence.Append(turn)
        .Append(lowering)
        .AppendInterval(delaySeconds)
        .Append(raising)
        .SetLoops(-1, LoopType::Incremental)
        .SetLink(*this);
    m_printSequence.Play();
}

void PrinterController::AnimationComplete() {
    m_printSequence.Play();
}

bool PrinterController::LiesInZone(const Thrown& thrown) {
    // A shirt that is gone, being destroyed or held under a parent has left the zone, whatever its
    // collider says.
    const StackableShirt* s = thrown.shirt.Get();
    if (!s || s->GetGameObject().IsDestroying() || s->GetTransform().Parent() != nullptr)
        return false;
    // The pick-up collider is switched on when the throw lands and off for good when the shirt
    // joins a carried stack; a shelved shirt has no parent again but keeps it off.
    const Collider* pickUp = s->collider.Get();
    // In the air the collider is still off, so the live flight counts instead. Shirts laid by
    // PlaceShirtsInZone have an empty flight and count by their collider alone.
    return thrown.flight.IsValid() || (pickUp && pickUp->Enabled());
}

int PrinterController::ShirtsInZone() const {
    // Shirts enter m_thrown only while maxShirts is above 0, so for a printer without a limit this
    // stays 0 however many lie there.
    return static_cast<int>(std::count_if(m_thrown.begin(), m_thrown.end(), LiesInZone));
}

void PrinterController::Print() {
    // Shirts that left the zone never come back to it: forget them, here in the cycle's own step
    // and never in a read.
    std::erase_if(m_thrown, [](const Thrown& t) { return !LiesInZone(t); });
    // The count is read afresh each pass: an upgrade in the middle of a cycle counts at once.
    int count = PatternsCount();
    // With 4 patterns, a limit of 10, 7 shirts in the zone and 1 still waiting, 10 - 7 - 1 leaves
    // room for 2, so 2 are printed. The inner max turns an overfull zone into 0 instead of a
    // negative count.
    if (shirtsZoneData.maxShirts > 0)
        count = std::min(count, std::max(0, shirtsZoneData.maxShirts - ShirtsInZone() -
                                                static_cast<int>(m_shirtsToThrow.size())));
    for (int i = 0; i < count; ++i) {
        // Patterns beyond the last wing are dropped for this batch, while those that have a wing
        // are still printed. The flag keeps the error to one per printer, since this step comes
        // round every cycle.
        if (i >= static_cast<int>(wingAnimationDatas.size())) {
            if (!m_reportedWingShortage)
                Log::Error("PrinterController \"" + GetGameObject().Name() +
                           "\": " + std::to_string(PatternsCount()) + " patterns but only " +
                           std::to_string(wingAnimationDatas.size()) +
                           " wings; add wing entries so every pattern has one");
            m_reportedWingShortage = true;
            break;
        }
        const WingAnimationData& w = wingAnimationDatas[static_cast<size_t>(i)];
        GameObject& copy = Instantiate(*merchandisePreset->folded);
        Transform& t = copy.GetTransform();
        // The position is set before the shirt goes under the wing, so that it comes from
        // shirtSpawn and the wing gives only the orientation.
        if (w.shirtSpawn) t.SetPosition(w.shirtSpawn->Position());
        // Under the wing only long enough to take its orientation turned by shirtLocalEuler.
        t.SetParent(w.wing.Get(), true);
        t.SetLocalEulerAngles(w.shirtLocalEuler);
        // The shirt must be free of the wing again before it is thrown, because LiesInZone takes
        // any parent as a sign that the shirt was carried off.
        t.SetParent(nullptr, true);
        if (shirtMaterial)
            if (Renderer* r = copy.GetComponent<Renderer>()) r->SetSharedMaterial(shirtMaterial);
        StackableShirt* shirt = copy.GetComponent<StackableShirt>();
        shirt->parentPrinter = this;
        // Value and design are fixed on the shirt at this moment. SetDesign makes a new design
        // object instead of altering the shared one, so a later design does not reach shirts
        // already printed.
        shirt->saleValue = m_saleValue;
        shirt->design = m_design;
        m_shirtsToThrow.emplace_back(shirt);
    }
}

// The new shirt has no place yet and is in neither m_thrown nor m_batchCount; the caller positions
// and records it. It takes the current value and design, so SetDesign has to come first if they
// should match a restored design.
StackableShirt* PrinterController::MakeShirt() {
    if (!merchandisePreset || !merchandisePreset->folded) return nullptr;
    GameObject& copy = Instantiate(*merchandisePreset->folded);
    if (shirtMaterial)
        if (Renderer* r = copy.GetComponent<Renderer>()) r->SetSharedMaterial(shirtMaterial);
    StackableShirt* shirt = copy.GetComponent<StackableShirt>();
    if (shirt) {
        shirt->parentPrinter = this;
        shirt->saleValue = m_saleValue;
        shirt->design = m_design;
    }
    return shirt;
}

// The count is used as given, without cutting it to maxShirts; the limit acts later, when Print
// finds less room. A printer that cannot make a shirt ends the loop at once.
void PrinterController::PlaceShirtsInZone(int count) {
    for (int i = 0; i < count; ++i) {
        StackableShirt* shirt = MakeShirt();
        if (!shirt) return;
        Transform& t = shirt->GetTransform();
        // The slot is read from m_batchCount, so the count may go up only after the shirt is
        // placed; the next throw then carries on behind the last shirt laid here.
        t.SetPosition(GetPositionInZone(*shirt));
        t.SetEulerAngles(shirtsZoneData.shirtEuler);
        // No flight will land and switch the collider on, so it is done here. Without it
        // LiesInZone would not count the shirt.
        if (Collider* c = shirt->collider.Get()) c->SetEnabled(true);
        ++m_batchCount;
        if (shirtsZoneData.maxShirts > 0) m_thrown.push_back({Ref<StackableShirt>(shirt), Tween()});
    }
}

void PrinterController::ThrowShirtsToZone() {
    const float d = shirtsZoneData.animationDuration;
    for (auto& ref : m_shirtsToThrow) {
        StackableShirt* shirt = ref.Get();
        // A shirt destroyed while it waited is passed over before m_batchCount moves, so it leaves
        // no gap in the grid.
        if (!shirt) continue;
        Transform& t = shirt->GetTransform();
        const glm::vec3 target = GetPositionInZone(*shirt);
        Tween jump = Tweening::Sequence();
        // Move and turn share the duration d and end together. The landing callback holds Refs,
        // not raw pointers, because the shirt or the printer may be gone before the throw ends.
        jump.Append(Tweening::Jump(t, target, 1.5f, 1, d).SetEase(Ease::InOutSine))
            .Join(Tweening::Rotate(t, shirtsZoneData.shirtEuler, d, RotateMode::Fast)
                      .SetEase(Ease::InOutSine))
            .OnComplete([pickUp = shirt->collider, self = Engine::Ref<PrinterController>(this)] {
                // Landed: from now on the player's pick-up sphere can find it.
                if (Collider* c = pickUp.Get()) c->SetEnabled(true);
                if (PrinterController* printer = self.Get()) printer->onShirtLanded.Invoke();
            });
        shirt->SetFlight(jump);
        jump.Play();
        // Raised inside the loop so that each shirt of the batch gets its own target: after 4
        // shirts the next batch starts at slot 4, unless a pick-up has set the count back to 0.
        ++m_batchCount;
        if (shirtsZoneData.maxShirts > 0) m_thrown.push_back({ref, jump});
    }
    m_shirtsToThrow.clear();
}

glm::vec3 PrinterController::GetPositionInZone(const StackableShirt& shirt) const {
    // A grid below one slot per row or one row is refused at load; code-made printers get one.
    const int x = std::max(1, shirtsZoneData.dimensions.x);
    const int y = std::max(1, shirtsZoneData.dimensions.y);
    // In 64 bits: x * y slots per layer may not fit an int (and a wrapped product of 0 would
    // divide by zero).
    const int64_t n = std::max(0, m_batchCount);
    // Slots fill a row, then the next row, then a new layer on top. With x = 3 and y = 2, shirt
    // number 7 gets column 7 % 3 = 1, row (7 / 3) % 2 = 0 and layer 7 / 6 = 1. The spacing is the
    // size of the shirt being placed, so the grid lines up as long as the shirts are equally
    // large.
    const int64_t column = n % x;
    const int64_t row = (n / x) % y;
    const int64_t layer = n / (static_cast<int64_t>(x) * y);
    const Transform* first = shirtsZoneData.firstPosition.Get();
    // Without a first slot the grid starts at the printer's own position.
    const glm::vec3 origin = first ? first->Position() : GetTransform().Position();
    return origin + glm::vec3(shirt.size.x * static_cast<float>(column),
                              shirt.size.y * static_cast<float>(layer),
                              shirt.size.z * static_cast<float>(row));
}

void PrinterController::SetDesign(const PrintSystem::PrintDesign& design) {
    // Shirts already printed keep the design they were printed with.
    m_design = std::make_shared<const PrintSystem::PrintDesign>(design);
    // The value is worked out against the stored preset, so ActivatePrinter must have stored the
    // new one before this call.
    m_saleValue = PrintSystem::ValueOfDesign(merchandisePreset.get(), design);
}

void PrinterController::SetDesignSource(GameObject* shirt) {
    GameObject* previous = m_designSource.Get();
    // Handing over the same shirt again must not destroy it, and a previous shirt that is still
    // visible is left in the scene.
    if (previous && previous != shirt && !previous->ActiveInHierarchy())
        GetWorld().Destroy(*previous);
    m_designSource = shirt;
}

void PrinterController::SetPace(float pace) {
    // Written as a negation so that NaN is refused along with 0 and negative paces; the durations
    // are divided by this number. An unchanged pace causes no rebuild.
    if (!(pace > 0.0f) || pace == m_pace) return;
    m_pace = pace;
    // m_pace itself changes at once, so CycleDuration gives the new length while the running cycle
    // still finishes at the old one.
    m_paceChanged = true;
}

void PrinterController::LateUpdate() {
    // Read and cleared every frame, even with no pace change pending. A flag left over from an
    // earlier cycle would otherwise let a later SetPace rebuild in the middle of a turn.
    const bool ended = m_cycleEnded;
    m_cycleEnded = false;
    // A pace set while idle stays pending: the first cycle already runs at it and is simply built
    // once more at its end.
    if (!m_paceChanged || !IsPrinting()) return;
    // Built again only where a cycle ends: the wings are up, the batch is thrown and the turn
    // is whole, so the new cycle starts from a clean quarter turn.
    if (!ended) return;
    m_paceChanged = false;
    if (Transform* parent = wingsParent.Get()) {
        glm::vec3 e = parent->LocalEulerAngles();
        // The turn is relative, so a small leftover angle would be carried into every later cycle.
        // 269.7 degrees, for example, becomes round(2.997) * 90 = 270.
        e.y = std::round(e.y / 90.0f) * 90.0f;
        parent->SetLocalEulerAngles(e);
    }
    StartPrintingAnimation();
}

void PrinterController::ToggleWings() {
    // Hiding every wing first makes the result independent of what was shown before, so it also
    // works after the count has gone down. With 3 patterns and 5 wings, wings 0 to 2 end up
    // visible, the same ones Print starts from.
    for (const WingAnimationData& w : wingAnimationDatas)
        if (w.wing) w.wing->GetGameObject().SetActive(false);
    const int shown = std::min(PatternsCount(), static_cast<int>(wingAnimationDatas.size()));
    for (int i = 0; i < shown; ++i)
        if (const auto& wing = wingAnimationDatas[static_cast<size_t>(i)].wing)
            wing->GetGameObject().SetActive(true);
}

void PrinterController::ThrownShirtPickedUp() {
    // Only the slot counter goes back. m_thrown is untouched, so shirts still lying in the zone
    // keep counting against maxShirts.
    m_batchCount = 0;
}

}  // namespace Orvane::StoreSystem::Printers
