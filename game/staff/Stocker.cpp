/*
 * Carries shirts from the printers' zones to the shelves. Update drives it: it refreshes capacity
 * and speed, decides whether the current errand is over or due for another look, and then calls
 * Plan, which chooses between fetching, stocking and resting through PickPrinter and PickShelf. A
 * successful pick sets the task, its printer or shelf, and m_target; Plan sends a walk only when
 * the task or target changed. Shirts are not moved here, only the carrier's load is read.
 * KeepOutOfTheWay comes last and may halt the agent.
 */
#include "game/staff/Stocker.h"

#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/data/Codecs.h"
#include "engine/nav/Nav.h"
#include "game/staff/HelperUpgrade.h"
#include "game/store/StoreShelfWanderPoints.h"
#include "game/store/printers/PrinterController.h"
#include "game/store/printers/PrintersManager.h"
#include "game/store/stack/Carrier.h"
#include "game/store/stack/ShelfController.h"
#include "game/store/stack/ShelfStacker.h"

namespace Orvane::Staff {

using StoreSystem::Printers::PrinterController;
using StoreSystem::StackSystem::Carrier;
using StoreSystem::StackSystem::ShelfController;

ENGINE_REGISTER(Stocker) {
    t.Base<StaffMember>();
    t.Field("player", &Stocker::player);
    t.Field("restPoint", &Stocker::restPoint);
    t.Field("capacityUpgrade", &Stocker::capacityUpgrade);
    t.Field("speedUpgrade", &Stocker::speedUpgrade);
    // 101 entries cover levels 0 to 100, the range HelperUpgrade registers for its level.
    t.Field("capacityByLevel", &Stocker::capacityByLevel).MaxLength(101).Range(1, 1000);
    t.Field("speedByLevel", &Stocker::speedByLevel).MaxLength(101).Range(0.1, 50);
    t.Field("playerRoom", &Stocker::playerRoom).Range(0, 100);
    t.Field("yieldDistance", &Stocker::yieldDistance).Range(0, 100);
    t.Field("maxYieldSeconds", &Stocker::maxYieldSeconds).Range(0, 60);
    t.Field("replanSeconds", &Stocker::replanSeconds).Range(0.01, 60);
    t.DumpOnly("m_task", &Stocker::m_task);
    t.DumpOnly("m_printer", &Stocker::m_printer);
    t.DumpOnly("m_shelf", &Stocker::m_shelf);
    t.Property("Capacity", &Stocker::Capacity);
    t.Property("Speed", &Stocker::Speed);
    t.Validate(&Stocker::Check);
}

void Stocker::Check(const Stocker& s, Engine::ValidationReport& r) {
    if (!s.GetGameObject().GetComponent<Carrier>())
        r.Error("", "a stocker needs a Carrier on its object \"" + s.GetGameObject().Name() +
                        "\" (with a Grabber and a ShelfStacker) to carry shirts");
    if (s.capacityByLevel.empty()) r.Error("capacityByLevel", "needs the capacity of level 0");
    if (s.speedByLevel.empty()) r.Error("speedByLevel", "needs the speed of level 0");
}

int32_t Stocker::Capacity() const {
    // With capacities 2, 4 and 6, level 1 gives 4 and level 5 gives 6; an empty list gives 1.
    return ForLevel(capacityByLevel, capacityUpgrade.Get(), 1);
}

float Stocker::Speed() const {
    return ForLevel(speedByLevel, speedUpgrade.Get(), 2.0f);
}

void Stocker::Start() {
    m_carrier = GetComponent<Carrier>();
    m_stacker = GetComponent<StoreSystem::StackSystem::ShelfStacker>();
}

bool Stocker::HasRoom(const ShelfController& shelf) const {
    const StoreSystem::StackSystem::ShelfStacker* stacker = m_stacker.Get();
    // Without a ShelfStacker every shelf counts as having room.
    return !stacker || stacker->HasRoom(shelf);
}

// A zero m_replan makes the first Update plan at once, and dropping the printer and shelf keeps a
// stocker shown again from resuming an old errand.
void Stocker::OnEnable() {
    m_task = Task::Rest;
    m_replan = 0.0f;
    m_printer = {};
    m_shelf = {};
}

bool Stocker::PlayerNear(const glm::vec3& point, float metres) const {
    const Engine::Transform* p = player.Get();
    if (!p || !p->GetGameObject().ActiveInHierarchy()) return false;
    const glm::vec3 d = p->Position() - point;
    // Measured across the floor, ignoring height, with squares compared to spare a root. A
    // distance of 0 matches nothing, so setting it to 0 switches the check off.
    return d.x * d.x + d.z * d.z < metres * metres;
}

bool Stocker::PickPrinter() {
    auto* printers = StoreSystem::Printers::PrintersManager::Instance.Get();
    if (!printers) return false;
    PrinterController* best = nullptr;
    int most = 0;
    for (const auto& ref : printers->printerControllers) {
        PrinterController* printer = ref.Get();
        const Engine::GameObject* zone = printer ? printer->shirtsZoneData.zone.Get() : nullptr;
        if (!zone || !zone->ActiveInHierarchy()) continue;
        const int waiting = printer->ShirtsInZone();
        // Starting from 0 rules out empty zones, and a tie keeps the earlier printer: with 3, 7
        // and 7 shirts waiting, the second is taken.
        if (waiting <= most) continue;
        if (PlayerNear(zone->GetTransform().Position(), playerRoom)) continue;
        best = printer;
        most = waiting;
    }
    if (!best) return false;
    m_printer = best;
    m_task = Task::Fetch;
    m_target = best->shirtsZoneData.zone->GetTransform().Position();
    return true;
}

bool Stocker::PickShelf() {
    auto* points = StoreSystem::StoreShelfWanderPointsManager::Instance.Get();
    if (!points) return false;
    const StoreSystem::StoreShelfWanderPoint* best = nullptr;
    int fewest = std::numeric_limits<int>::max();
    float nearest = std::numeric_limits<float>::max();
    const glm::vec3 here = GetTransform().Position();
    for (const auto& ref : points->storeShelfWanderPoints) {
        const StoreSystem::StoreShelfWanderPoint* point = ref.Get();
        const ShelfController* shelf = point ? point->shelfController.Get() : nullptr;
        if (!shelf || !point->GetGameObject().ActiveInHierarchy() ||
            !shelf->GetGameObject().ActiveInHierarchy() || !HasRoom(*shelf))
            continue;
        const glm::vec3 d = point->GetTransform().Position() - here;
        const float distance = d.x * d.x + d.z * d.z;
        // Fewest shirts win and distance only breaks ties: shelves holding 4, 2 and 2 at 1, 9 and
        // 5 metres give the third. Squared distances sort the same way as real ones.
        if (shelf->Count() < fewest || (shelf->Count() == fewest && distance < nearest)) {
            best = point;
            fewest = shelf->Count();
            nearest = distance;
        }
    }
    // Task and target are still untouched here, so the caller can fall back to resting.
    if (!best) return false;
    m_shelf = best->shelfController;
    m_task = Task::Stock;
    m_target = best->GetTransform().Position();
    return true;
}

void Stocker::Plan() {
    const Carrier* carrier = m_carrier.Get();
    if (!carrier) return;
    const bool full = carrier->CurrentCarriage() >= carrier->maxCapacity;
    // Task and target are remembered to tell at the end whether a new walk is needed.
    const Task before = m_task;
    const glm::vec3 target = m_target;
    // An errand under way goes on while it still makes sense: the shelf being filled until the
    // stack is empty, the printer being emptied while shirts wait there and the player is away.
    const ShelfController* shelf = m_shelf.Get();
    if (m_task == Task::Stock && !carrier->IsEmpty() && shelf &&
        shelf->GetGameObject().ActiveInHierarchy() && HasRoom(*shelf))
        return;
    const PrinterController* printer = m_printer.Get();
    // For a fetch, m_target is the position of the printer's zone, so this asks whether the player
    // is near the shirts, not near the stocker.
    if (m_task == Task::Fetch && !full && printer && printer->ShirtsInZone() > 0 &&
        !PlayerNear(m_target, playerRoom))
        return;
    auto rest = [&] {
        // Nothing to do, or every shelf full: wait at the rest point, out of the way.
        m_task = Task::Rest;
        m_printer = {};
        m_shelf = {};
        // Without a rest point the stocker stops where it stands when it turns to rest; one
        // already resting keeps its target, so no new walk is sent.
        if (const Engine::Transform* point = restPoint.Get())
            m_target = point->Position();
        else if (before != Task::Rest)
            m_target = GetTransform().Position();
    };
    // A full stack goes to a shelf, and so does a part load outside a fetch. During a fetch
    // another printer is tried first: with 3 of 5 shirts and the zone empty, the stocker tops up
    // elsewhere if it can.
    if (full || (carrier->CurrentCarriage() > 0 && m_task != Task::Fetch)) {
        if (!PickShelf()) rest();
    } else if (!PickPrinter()) {
        // With no printer to fetch from, a part load is delivered instead of held.
        if (carrier->IsEmpty() || !PickShelf()) rest();
    }
    if (m_task != before || target != m_target) {
        WalkTo(m_target);
        m_sinceProgress = 0.0f;
    }
}

void Stocker::KeepOutOfTheWay(float dt) {
    Engine::NavAgent* agent = m_agent.Get();
    if (!agent) return;
    const Engine::Transform* p = player.Get();
    bool inTheWay = false;
    if (p && Walking() && m_yielded < maxYieldSeconds) {
        const glm::vec3 toPlayer = p->Position() - GetTransform().Position();
        const glm::vec3 heading = agent->Velocity();
        const float flat = std::sqrt(toPlayer.x * toPlayer.x + toPlayer.z * toPlayer.z);
        // The dot product is positive when the player is on the side the stocker is heading for:
        // moving along (1, 0), a player at (0.5, 0.3) gives 0.5 and halts it, while one behind at
        // (-0.5, 0.3) gives -0.5 and does not.
        inTheWay = flat < yieldDistance && toPlayer.x * heading.x + toPlayer.z * heading.z > 0.0f;
    } else if (p && !agent->canMove && m_yielded < maxYieldSeconds) {
        // A halted stocker has no heading to test, so nearness on any side keeps it waiting.
        inTheWay = PlayerNear(GetTransform().Position(), yieldDistance);
    }
    if (inTheWay) {
        // Waiting uses up maxYieldSeconds; once that is spent the stocker walks on, so a player
        // standing still cannot block it for good. The allowance returns only when the player is
        // no longer within yieldDistance.
        m_yielded += dt;
        agent->SetCanMove(false);
    } else {
        if (!PlayerNear(GetTransform().Position(), yieldDistance)) m_yielded = 0.0f;
        agent->SetCanMove(true);
    }
}

void Stocker::Update() {
    Carrier* carrier = m_carrier.Get();
    Engine::NavAgent* agent = m_agent.Get();
    if (!carrier || !agent) return;
    const float dt = Engine::Time::DeltaTime();
    // Read afresh every frame, so an upgrade bought in mid-errand counts at once, also for the
    // full-stack checks here and in Plan.
    carrier->maxCapacity = Capacity();
    agent->speed = Speed();
    m_replan -= dt;
    // Counts the seconds since Plan last sent a walk, not the distance covered.
    m_sinceProgress += dt;
    // Arrived and done here (the stack full at a printer, empty at a shelf, or nothing left to
    // take): look for the next job at once; else every replanSeconds in case the store changed.
    const bool doneHere =
        Arrived() &&
        ((m_task == Task::Fetch && (carrier->CurrentCarriage() >= carrier->maxCapacity ||
                                    !m_printer || m_printer->ShirtsInZone() == 0)) ||
         (m_task == Task::Stock && carrier->IsEmpty()));
    if (doneHere || m_replan <= 0.0f || m_sinceProgress > 15.0f) {
        // Rest makes Plan skip both of its carry-on checks and choose afresh. If the same errand
        // wins again, the task still differs from Rest, so the walk is sent anew and the count
        // restarts.
        if (m_sinceProgress > 15.0f) m_task = Task::Rest;  // never stuck on one errand
        m_replan = replanSeconds;
        Plan();
    }
    // Comes after planning because WalkTo turns movement on, and giving way to the player must win
    // within the same frame.
    KeepOutOfTheWay(dt);
}

}  // namespace Orvane::Staff
