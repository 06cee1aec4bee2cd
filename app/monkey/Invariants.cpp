/*
 * Watches a running game for broken rules. Each call of Check makes one pass over the live objects
 * to build a census, then runs the rules against it in a fixed order and returns the first breach
 * that is not on the ignored list. Many rules compare this frame with what they stored the frame
 * before, so they keep their memories up to date even when they report something. The customer
 * rule has to run ahead of the money and tended-sale rules, because it counts the frame's sales
 * and notes the counters that made them. A separate watch tells whether a fade image currently
 * covers the screen.
 */
#include "app/monkey/Invariants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/Nav.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "game/camera/IdleCameraController.h"
#include "game/camera/PrintCameraController.h"
#include "game/core/GameManager.h"
#include "game/customers/CustomerController.h"
#include "game/customers/CustomersGenerationManager.h"
#include "game/goals/DailyGift.h"
#include "game/goals/Milestones.h"
#include "game/goals/OrderBoard.h"
#include "game/player/PlayerMovement.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/print/PaintingManager.h"
#include "game/print/PatternColorSelectionManager.h"
#include "game/print/PatternSelectionManager.h"
#include "game/print/PrintingMachineTurnManager.h"
#include "game/save/ProgressManager.h"
#include "game/staff/Cashier.h"
#include "game/staff/Stocker.h"
#include "game/store/StoreCounter.h"
#include "game/store/StoreCountersManager.h"
#include "game/store/printers/PrinterController.h"
#include "game/store/printers/PrintersManager.h"
#include "game/store/stack/Carrier.h"
#include "game/store/stack/ShelfController.h"
#include "game/store/stack/StackableShirt.h"
#include "game/upgrades/UpgradeBase.h"
#include "game/upgrades/UpgradesManager.h"
#include "game/zones/PaySpot.h"

namespace App::Monkey {

using Orvane::CustomerSystem::CustomerController;
using Orvane::StoreSystem::Printers::PrinterController;
using Orvane::StoreSystem::Printers::PrintersManager;
using Orvane::StoreSystem::StackSystem::Carrier;
using Orvane::StoreSystem::StackSystem::ShelfController;
using Orvane::StoreSystem::StackSystem::StackableShirt;

namespace {

// The arguments go through C varargs, so each must match its format specifier and a std::string
// has to be passed as c_str(). Text beyond 511 characters is cut by snprintf, not overflowed,
// which can shorten a message that holds long object paths.
std::string Format(const char* fmt, auto... args) {
    char text[512];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

// False for NaN as well as for either infinity in any component.
bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(const glm::quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Puts the slot in the upper 32 bits and the generation in the lower ones: slot 3 with generation
// 2 gives 0x0000000300000002. An object that reuses a slot under another generation therefore gets
// another key and does not inherit the old object's track.
uint64_t Key(const Engine::Object& o) {
    return (uint64_t(o.SlotIndex()) << 32) | o.Generation();
}

// Distance on the floor plane, with height left out. Callers that care about height compare y on
// their own.
float Flat(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// Climbs to the topmost parent; an object without a parent is its own root.
const Engine::GameObject* RootOf(const Engine::GameObject& go) {
    const Engine::Transform* t = &go.GetTransform();
    while (t->Parent()) t = t->Parent();
    return &t->GetGameObject();
}

// The walk starts at the object itself, so an object counts as being under itself. The solid rule
// relies on this to skip a collider that sits directly on the character.
bool Under(const Engine::GameObject& go, const Engine::GameObject& ancestor) {
    for (const Engine::Transform* t = &go.GetTransform(); t; t = t->Parent())
        if (&t->GetGameObject() == &ancestor) return true;
    return false;
}

std::string Describe(const glm::vec3& p) {
    return Format("(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
}

// Phase of a customer: which sub-controllers are on, and which way the accessway walks.
uint32_t PhaseOf(const CustomerController& c) {
    // Each enabled part sets its own bit: 1 accessway, 2 leaving (set together with 1), 4
    // shopping, 8 counter, 16 deletion. A customer walking out has phase 3 and one that is
    // shopping has phase 4. The stuck rule restarts its clock when this number changes, and prints
    // it in its message.
    uint32_t phase = 0;
    if (auto* a = c.Accessway(); a && a->Enabled())
        phase |= 1u | (a->storeAccessingState ==
                               Orvane::CustomerSystem::AI::StoreAccessingStates::LeavingStore
                           ? 2u
                           : 0u);
    if (auto* s = c.Shopping(); s && s->Enabled()) phase |= 4u;
    if (auto* q = c.Counter(); q && q->Enabled()) phase |= 8u;
    if (auto* d = c.Deletion(); d && d->Enabled()) phase |= 16u;
    return phase;
}

}  // namespace

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. It is kept by hand beside the ORDER table in Check: a rule added to one needs its name in
// the other too.
const std::vector<std::string_view>& InvariantNames() {
    static const std::vector<std::string_view> s_names = {
        Invariant::FINITE_TRANSFORMS, Invariant::MONEY_NEGATIVE, Invariant::MONEY_CHANGE,
        Invariant::INSIDE_SOLID,      Invariant::OFF_FLOOR,      Invariant::FLOOR_GAP,
        Invariant::CUSTOMER_STUCK,    Invariant::ONE_CAMERA,     Invariant::ONE_HUD,
        Invariant::CUSTOMER_LIMIT,    Invariant::SHIRT_LIMIT,    Invariant::OBJECT_LIMIT,
        Invariant::TWEEN_LIMIT,       Invariant::TIMER_LIMIT,    Invariant::PIECE_LIMIT,
        Invariant::PRINTING_VISIT,    Invariant::HELPER_STUCK,   Invariant::HELPER_STACK,
        Invariant::SALE_SUPERVISED};
    return s_names;
}

// Collects the fade images of the managers that exist at the moment and answers true when at least
// one of them is being shown. A manager whose instance is absent simply adds nothing.
bool TransitionWatch::Covering(const Engine::World& world) {
    using Orvane::PrintSystem::Patterns::PatternColorSelectionManager;
    const int64_t frame = world.GetTime().frameCount;
    // This manager is found by searching all objects, which is costly, so while the reference is
    // empty the search runs at most once per 300 frames: after a miss at frame 1000 the next try
    // comes at frame 1300. A reference that empties later starts the search again.
    if (!m_colorManager && frame - m_lookedUpAt >= 300) {
        m_lookedUpAt = frame;
        for (const auto& o : world.Objects())
            if (auto* m = o->GetComponent<PatternColorSelectionManager>()) {
                m_colorManager = m;
                break;
            }
    }
    // Seven fades can be added below, two from the game manager and one from each of five others,
    // so eight places are enough. A fade added past the eighth would be silently ignored by the
    // bound in add.
    const Engine::Image* fades[8];
    int count = 0;
    auto add = [&](const Orvane::Transitions::FadeScreenTransitionAnimation& t) {
        if (const Engine::Image* i = t.image.Get(); i && count < 8) fades[count++] = i;
    };
    if (const auto* gm = Orvane::GameManager::Instance.Get()) {
        add(gm->moveToIdleTransition);
        add(gm->moveToPrintingTransition);
    }
    if (const auto* m =
            Orvane::PrintSystem::Selections::MerchandiseSelectionManager::Instance.Get())
        add(m->moveToPrintingTransition);
    if (const auto* m = Orvane::PrintSystem::Patterns::PatternSelectionManager::Instance.Get())
        add(m->moveToColorSelectionTransition);
    if (const auto* m = Orvane::PrintSystem::Painting::PaintingManager::Instance.Get())
        add(m->goToMachineTurning);
    if (const auto* m = Orvane::PrintSystem::PrintingMachineTurnManager::Instance.Get())
        add(m->goToPatternSelection);
    if (const auto* m = m_colorManager.Get()) add(m->fadeToPainting);
    // An image counts when its object is active and its alpha is above zero, so an active but
    // fully transparent fade does not count as covering.
    for (int i = 0; i < count; ++i)
        if (fades[i]->GetGameObject().ActiveInHierarchy() && fades[i]->color.a > 0.0f) return true;
    return false;
}

InvariantChecker::InvariantChecker(Engine::World& world, InvariantLimits limits)
    : m_world(world), m_limits(limits) {}

InvariantChecker::~InvariantChecker() = default;

// Classifies a component by its dynamic class and remembers the answer per class, so the chain of
// casts runs once for each class and not for each component in each frame. The casts also match
// derived classes, and the first match wins, so a class fitting two tests takes the earlier kind.
InvariantChecker::Kind InvariantChecker::KindOf(const Engine::Component& c) {
    const std::type_info* type = &typeid(c);
    if (auto known = m_kinds.find(type); known != m_kinds.end()) return known->second;
    Kind k = Kind::Other;
    if (dynamic_cast<const StackableShirt*>(&c))
        k = Kind::Shirt;
    else if (dynamic_cast<const CustomerController*>(&c))
        k = Kind::Customer;
    else if (dynamic_cast<const Engine::Camera*>(&c))
        k = Kind::Camera;
    else if (dynamic_cast<const ShelfController*>(&c))
        k = Kind::Shelf;
    else if (dynamic_cast<const Engine::Joystick*>(&c))
        k = Kind::Joystick;
    else if (dynamic_cast<const Orvane::CameraSystem::IdleCameraController*>(&c))
        k = Kind::IdleCamera;
    else if (dynamic_cast<const Orvane::CameraSystem::PrintCameraController*>(&c))
        k = Kind::PrintCamera;
    else if (dynamic_cast<const Orvane::PlayerSystem::PlayerMovement*>(&c))
        k = Kind::Player;
    else if (dynamic_cast<const Orvane::Staff::StaffMember*>(&c))
        k = Kind::Helper;
    else if (dynamic_cast<const Orvane::Zones::PaySpot*>(&c))
        k = Kind::PaySpot;
    m_kinds.emplace(type, k);
    return k;
}

// One pass over every live object: counts, the transform test and the pieces the rules need.
void InvariantChecker::Scan() {
    // The census holds raw pointers gathered anew in each pass, so they serve the rules of the
    // same Check and must not be kept for a later frame. The scene pieces such as the joystick,
    // the studio and the player sit outside it and survive the reset below.
    Census& c = m_census;
    c = Census{};
    // Objects held by shirts and customers are counted per holder, not descending into a
    // nested holder (a carried shirt under another), which counts its own.
    auto holderKind = [&](const Engine::GameObject& go) {
        // The first component that is a shirt or a customer decides; Other means the object holds
        // nothing of its own and belongs to whatever holder is above it.
        for (const auto& comp : go.Components()) {
            Kind k = KindOf(*comp);
            if (k == Kind::Shirt || k == Kind::Customer) return k;
        }
        return Kind::Other;
    };
    // Counts the root and its descendants, leaving out the whole subtree of a child that is itself
    // a holder. A customer with three plain children who carries a shirt of two objects counts 4,
    // and the shirt counts its own 2, so the sum of 6 has no object twice. The lambda takes itself
    // as a parameter because it cannot name itself.
    auto countHeld = [&](const Engine::GameObject& root, auto& self) -> size_t {
        size_t n = 1;
        for (const Engine::Transform* child : root.GetTransform().Children())
            if (holderKind(child->GetGameObject()) == Kind::Other)
                n += self(child->GetGameObject(), self);
        return n;
    };
    for (const auto& object : m_world.Objects()) {
        const Engine::GameObject& go = *object;
        // Objects on their way out are left out, so something destroyed this frame does not weigh
        // on the limits.
        if (!go.IsLive() || go.IsDestroying()) continue;
        ++c.objects;
        const Engine::Transform& t = go.GetTransform();
        // Keeps the first offender of the pass; one is enough for the report.
        if (!c.badTransform &&
            (!Finite(t.LocalPosition()) || !Finite(t.LocalRotation()) || !Finite(t.LocalScale())))
            c.badTransform = &go;
        for (const auto& comp : go.Components()) {
            const Engine::Component& k = *comp;
            switch (KindOf(k)) {
                case Kind::Other:
                    break;
                case Kind::Shirt:
                    ++c.shirts;
                    c.objectsInShirts += countHeld(go, countHeld);
                    break;
                case Kind::Customer:
                    c.customers.push_back(&go);
                    c.objectsInCustomers += countHeld(go, countHeld);
                    break;
                case Kind::Camera:
                    // A camera that is disabled or on an inactive object is not taken as drawing,
                    // which is what the camera rule counts.
                    if (k.IsActiveAndEnabled())
                        c.drawingCameras.push_back(static_cast<const Engine::Camera*>(&k));
                    // The idle camera is recognised by the controller sitting on the same object,
                    // and is noted even while the camera is off. That is why the IdleCamera case
                    // further down has nothing to do.
                    if (go.GetComponent<Orvane::CameraSystem::IdleCameraController>())
                        m_idleCamera =
                            const_cast<Engine::Camera*>(static_cast<const Engine::Camera*>(&k));
                    break;
                case Kind::Shelf:
                    c.shelved += static_cast<const ShelfController&>(k).Count();
                    break;
                case Kind::Joystick:
                    // Taken whether or not it is active: the HUD rule reads the idle HUD's
                    // visibility from this object, so it must be known while hidden as well. The
                    // search resumes once the reference is empty.
                    if (!m_joystick)
                        m_joystick =
                            const_cast<Engine::Joystick*>(static_cast<const Engine::Joystick*>(&k));
                    break;
                case Kind::IdleCamera:
                    break;
                case Kind::PrintCamera:
                    // The print camera leads to the rest of the printing mode: its topmost parent
                    // is taken as the studio and a canvas below that as the printing HUD. The
                    // three are looked up together and again only after the camera reference has
                    // emptied.
                    if (!m_printCamera) {
                        m_printCamera = go.GetComponent<Engine::Camera>();
                        m_studio = const_cast<Engine::GameObject*>(RootOf(go));
                        if (m_studio)
                            m_studioCanvas = m_studio->GetComponentInChildren<Engine::Canvas>(true);
                    }
                    break;
                case Kind::Player:
                    // The first active player object is kept while its reference holds, even if it
                    // is switched off later, so the rules that need it present test its activity
                    // again.
                    if (!m_player && go.ActiveInHierarchy())
                        m_player = const_cast<Engine::GameObject*>(&go);
                    break;
                case Kind::Helper:
                    // Inactive helpers are dropped here, so the helper rules need no such test.
                    // Customers are collected regardless of activity, and the rules that care
                    // filter them afterwards.
                    if (go.ActiveInHierarchy()) c.helpers.push_back(&go);
                    break;
                case Kind::PaySpot:
                    // A running sum over all pay spots; the money rule uses its growth since the
                    // last frame, not the sum itself.
                    c.paidIntoSpots += static_cast<const Orvane::Zones::PaySpot&>(k).PaidTotal();
                    break;
            }
        }
    }
}

// Runs the whole set of rules on the state of the current frame and returns the first breach
// found, or nothing. It is meant to be called once per frame: the frame-to-frame rules compare
// with the previous call, so a skipped frame would merge two frames' changes into one.
std::optional<Breach> InvariantChecker::Check() {
    m_now = m_world.GetTime().elapsed;
    ++m_checks;
    Scan();
    auto* tweens = m_world.FindService<Engine::TweenManager>();
    auto* timers = m_world.FindService<Engine::TimerService>();
    // The starting counts are taken once, in the first check that finds a game manager, and the
    // object, tween and timer limits stay silent until then. A missing tween or timer service
    // counts as zero.
    if (!m_baselineTaken && Orvane::GameManager::Instance.Get()) {
        m_baselineTaken = true;
        // Shirts and customers come and go with play, so what they hold is taken out of the
        // baseline: 500 objects with 40 in shirts and 60 in customers give a baseline of 400.
        // CheckObjectLimit subtracts the same two numbers before it compares.
        m_baseObjects = m_census.objects - m_census.objectsInShirts - m_census.objectsInCustomers;
        m_baseTweens = tweens ? tweens->ActiveCount() : 0;
        m_baseTimers = timers ? timers->PendingCount() : 0;
        m_baseShirts = m_census.shirts;
    }

    using Rule = std::optional<std::string> (InvariantChecker::*)();
    // The table order is also the order of reporting: when two rules break in one frame, the
    // earlier entry is returned. An entry with a null rule must be handled by name in the loop
    // below, since calling a null member pointer is undefined.
    struct Entry {
        std::string_view name;
        Rule rule;
    };
    // Customers are followed first: the money rule needs this frame's sales.
    static const Entry ORDER[] = {
        {Invariant::CUSTOMER_STUCK, &InvariantChecker::CheckCustomersProgress},
        {Invariant::FINITE_TRANSFORMS, &InvariantChecker::CheckTransforms},
        {Invariant::MONEY_NEGATIVE, nullptr},
        {Invariant::MONEY_CHANGE, &InvariantChecker::CheckMoney},
        {Invariant::INSIDE_SOLID, &InvariantChecker::CheckCharacterSolids},
        {Invariant::OFF_FLOOR, &InvariantChecker::CheckCharacterFloor},
        {Invariant::FLOOR_GAP, &InvariantChecker::CheckCustomerFeet},
        {Invariant::ONE_CAMERA, &InvariantChecker::CheckCameras},
        {Invariant::ONE_HUD, &InvariantChecker::CheckHud},
        {Invariant::CUSTOMER_LIMIT, &InvariantChecker::CheckCustomerLimit},
        {Invariant::SHIRT_LIMIT, &InvariantChecker::CheckShirtLimit},
        {Invariant::OBJECT_LIMIT, &InvariantChecker::CheckObjectLimit},
        {Invariant::TWEEN_LIMIT, &InvariantChecker::CheckTweenLimit},
        {Invariant::TIMER_LIMIT, &InvariantChecker::CheckTimerLimit},
        {Invariant::PIECE_LIMIT, &InvariantChecker::CheckPieces},
        {Invariant::PRINTING_VISIT, &InvariantChecker::CheckPrintingVisit},
        {Invariant::HELPER_STUCK, &InvariantChecker::CheckHelpersProgress},
        {Invariant::HELPER_STACK, &InvariantChecker::CheckHelperStacks},
        {Invariant::SALE_SUPERVISED, &InvariantChecker::CheckSalesTended},
    };
    // Every rule runs each frame (so their memories stay current); the first breach is reported.
    std::optional<Breach> first;
    for (const Entry& e : ORDER) {
        std::optional<std::string> why;
        // The one rule without a method: it needs nothing but the current money. Zero is allowed.
        if (e.name == Invariant::MONEY_NEGATIVE) {
            if (const auto* gm = Orvane::GameManager::Instance.Get(); gm && gm->money < 0)
                why = Format("the money is %d", gm->money);
        } else {
            why = (this->*e.rule)();
        }
        // An ignored rule has already run by now; only its finding is dropped, so it does not hide
        // a later rule's breach.
        if (why && !first &&
            std::find(m_ignored.begin(), m_ignored.end(), e.name) == m_ignored.end())
            first = Breach{std::string(e.name), *why, m_world.GetTime().frameCount, m_now};
    }
    return first;
}

// --- Money ---------------------------------------------------------------------------------------

InvariantChecker::Rewards InvariantChecker::RewardsNow() const {
    // Reads running totals, not this frame's gains; the money rule subtracts the previous totals.
    // An absent source counts as zero. The order board's part is included in paid and also kept
    // apart, because it has a check of its own.
    Rewards r;
    if (const auto* board = Orvane::Goals::OrderBoard::Instance.Get()) {
        r.ordersPaid = board->PaidTotal();
        r.ordersFilled = board->Filled();
    }
    r.paid = r.ordersPaid;
    if (const auto* gift = Orvane::Goals::DailyGift::Instance.Get()) r.paid += gift->PaidTotal();
    if (const auto* goals = Orvane::Goals::Milestones::Instance.Get()) r.paid += goals->PaidTotal();
    return r;
}

// Tests that the change in money since the last frame can be explained. Sales, rewards, collected
// earnings, purchases and coins paid on the floor give a lowest and a highest possible change, and
// anything outside that range is a breach. Random sale amounts and double purchases are why it is
// a range and not one number.
std::optional<std::string> InvariantChecker::CheckMoney() {
    const Orvane::GameManager* gm = Orvane::GameManager::Instance.Get();
    const auto* upgrades = Orvane::UpgradeSystem::UpgradesManager::Instance.Get();
    // Both lists run parallel to the manager's upgrade list and are compared with last frame's by
    // index. An empty reference therefore still adds a zero entry, since skipping it would shift
    // every upgrade behind it.
    std::vector<int32_t> levels, costs;
    if (upgrades)
        for (const auto& ref : upgrades->upgrades) {
            const auto* u = ref.Get();
            levels.push_back(u ? u->level : 0);
            costs.push_back(u && !u->Maxed() ? u->NextLevelCost() : 0);
        }
    std::optional<std::string> why;
    // In the first frame with a game manager there is no earlier amount to compare with, so the
    // method just records the state at its end.
    if (gm && m_moneyKnown) {
        // Purchases this frame: each level gained costs the price shown before it; a second
        // level in one frame costs at least that and at most the price now shown.
        int64_t spentLow = 0, spentHigh = 0;
        int bought = 0;
        // Only indices present in both frames are compared, which keeps the access in range if the
        // list grows or shrinks.
        for (size_t i = 0; i < levels.size() && i < m_levels.size(); ++i) {
            const int gained = levels[i] - m_levels[i];
            // A level that stayed or fell was not bought and adds no spending.
            if (gained <= 0) continue;
            bought += gained;
            // Example with two levels gained, a price of 100 before and 250 now: at least 2 * 100
            // = 200 and at most 100 + 1 * 250 = 350 were spent. With one level gained both bounds
            // are the old price.
            spentLow += int64_t(gained) * m_costs[i];
            spentHigh += m_costs[i] + int64_t(gained - 1) * std::max(m_costs[i], costs[i]);
        }
        m_purchases += bought;
        // Coins paid into pay spots on the floor this frame are spent exactly.
        const int64_t onFloor = m_paidIntoSpots >= 0 ? m_census.paidIntoSpots - m_paidIntoSpots : 0;
        // Added to both bounds, since this amount is known exactly and must not widen the range. A
        // stored total below zero means that none has been recorded yet, and then nothing counts
        // as paid.
        spentLow += onFloor;
        spentHigh += onFloor;
        const int64_t n = m_salesThisFrame;
        const int64_t delta = int64_t(gm->money) - m_money;
        // Rewards: an order's bonus comes only with an order filled in the same frame.
        const Rewards now = RewardsNow();
        const int64_t rewarded = now.paid - m_rewardsPaid;
        // Compares the board's paid total and filled count with the previous frame. When this sets
        // a message, the range test below leaves it in place.
        if (now.ordersPaid != m_ordersPaidBefore && now.ordersFilled == m_ordersFilled)
            why = Format("the order board paid %lld coins with no order filled",
                         (long long)(now.ordersPaid - m_ordersPaidBefore));
        // The takings of an absence, collected from the welcome-back panel, are money too.
        int64_t collected = 0;
        if (const auto* progress = Orvane::Save::ProgressManager::Instance.Get()) {
            collected = progress->CollectedEarnings() - m_collected;
            m_collected = progress->CollectedEarnings();
        }
        // The lowest change pairs the smallest takings with the largest spending, and the highest
        // change does the reverse. One sale worth 10 to 19 and a purchase of exactly 50 allow a
        // change from -40 to -31, so -35 passes and -30 does not.
        int64_t low = m_saleLowThisFrame + rewarded + collected - spentHigh;
        const int64_t high = m_saleHighThisFrame + rewarded + collected - spentLow;
        // Money stops at the largest count it can hold: a gain past it is cut.
        if (gm->money == std::numeric_limits<int32_t>::max()) low = std::min(low, delta);
        if (!why && (delta < low || delta > high)) {
            // With no event at all the range is zero to zero, and the shorter message says so
            // plainly.
            if (n == 0 && bought == 0 && onFloor == 0 && rewarded == 0 && collected == 0)
                why = Format("the money went from %d to %d with no sale and no purchase", m_money,
                             gm->money);
            else
                why = Format(
                    "the money went from %d to %d; %d sale(s) and %d purchase(s) explain a change "
                    "from %lld to %lld",
                    m_money, gm->money, int(n), bought, (long long)low, (long long)high);
        }
    }
    // The state is recorded after a breach too, so one unexplained change is reported in one frame
    // and the next frame is measured from the new amount.
    if (gm) {
        m_money = gm->money;
        m_moneyKnown = true;
    }
    m_paidIntoSpots = m_census.paidIntoSpots;
    const Rewards rewards = RewardsNow();
    m_rewardsPaid = rewards.paid;
    m_ordersPaidBefore = rewards.ordersPaid;
    m_ordersFilled = rewards.ordersFilled;
    if (const auto* progress = Orvane::Save::ProgressManager::Instance.Get())
        m_collected = progress->CollectedEarnings();
    // The prices stored here are those shown before next frame's purchases, which is what the
    // spending bounds need. The vectors are moved from, so nothing may read them after this.
    m_levels = std::move(levels);
    m_costs = std::move(costs);
    return why;
}

// --- Transforms and characters
// ---------------------------------------------------------------------

std::optional<std::string> InvariantChecker::CheckTransforms() {
    // The scan has already found the first object with a bad value; this only words the report.
    const Engine::GameObject* bad = m_census.badTransform;
    if (!bad) return std::nullopt;
    const Engine::Transform& t = bad->GetTransform();
    const glm::quat q = t.LocalRotation();
    return "\"" + bad->Path() + "\" holds a non-finite transform: local position " +
           Describe(t.LocalPosition()) + Format(", rotation (%g, %g, %g, %g)", q.x, q.y, q.z, q.w) +
           ", scale " + Describe(t.LocalScale());
}

// Gathers the bodies that the solid and floor rules share, each with a name ready for their
// messages. Helpers need no activity test here because the scan kept active ones only.
std::vector<InvariantChecker::Character> InvariantChecker::Characters() const {
    std::vector<Character> out;
    if (const Engine::GameObject* p = m_player.Get(); p && p->ActiveInHierarchy())
        out.push_back({p, "the player"});
    for (const Engine::GameObject* c : m_census.customers)
        if (c->ActiveInHierarchy()) out.push_back({c, "customer \"" + c->Path() + "\""});
    for (const Engine::GameObject* h : m_census.helpers)
        out.push_back({h, "helper \"" + h->Path() + "\""});
    return out;
}

// Probes a sphere inside each character's body, centred bodyCoreHeight above the feet. While its
// radius is smaller than that height, the floor the character stands on stays out of reach: a
// height of 0.9 and a radius of 0.1 would probe from 0.8 to 1.0 above the feet.
std::optional<std::string> InvariantChecker::CheckCharacterSolids() {
    auto* physics = m_world.FindService<Engine::PhysicsWorld>();
    if (!physics) return std::nullopt;
    std::vector<Engine::Collider*> hits;
    for (const Character& ch : Characters()) {
        const glm::vec3 feet = ch.object->GetTransform().Position();
        if (!Finite(feet)) continue;  // the transform rule reports it
        const glm::vec3 core = feet + glm::vec3(0.0f, m_limits.bodyCoreHeight, 0.0f);
        physics->OverlapSphere(core, m_limits.bodyCoreRadius, hits, Engine::ALL_LAYERS,
                               Engine::QueryTriggers::Ignore);
        for (const Engine::Collider* c : hits) {
            // Other character bodies are passed over, so characters pressing into each other are
            // not a breach; only fixed solids count.
            if (c->isTrigger || dynamic_cast<const Engine::CharacterBody*>(c)) continue;
            // Colliders on the character or below it in the hierarchy, such as those of things it
            // carries there, move along with it and say nothing about where it stands.
            if (Under(c->GetGameObject(), *ch.object)) continue;
            return ch.name + " stands at " + Describe(feet) + " inside the solid collider of \"" +
                   c->GetGameObject().Path() + "\"";
        }
    }
    return std::nullopt;
}

std::optional<std::string> InvariantChecker::CheckCharacterFloor() {
    auto* nav = m_world.FindService<Engine::NavigationWorld>();
    // Without a walkable mesh there is nothing to measure against, so the rule passes.
    if (!nav || !nav->HasMesh()) return std::nullopt;
    for (const Character& ch : Characters()) {
        const glm::vec3 feet = ch.object->GetTransform().Position();
        if (!Finite(feet)) continue;
        glm::vec3 onMesh;
        const float reach = m_limits.floorReach;
        // The sideways and the vertical offset are each held to the reach on their own, whatever
        // point the search returns. A character above or below the mesh therefore fails even when
        // it is right over a walkable spot.
        if (!nav->NearestPoint(feet, onMesh, reach) || Flat(onMesh, feet) > reach ||
            std::abs(onMesh.y - feet.y) > reach)
            return ch.name + " stands at " + Describe(feet) +
                   Format(", more than %.2f m from the walkable floor", reach);
    }
    return std::nullopt;
}

std::optional<std::string> InvariantChecker::CheckCustomerFeet() {
    // Customers have no body of their own: the floor under them is found by a ray from a little
    // above their feet (the player's feet are its body's business and sit a skin above).
    auto* physics = m_world.FindService<Engine::PhysicsWorld>();
    if (!physics) return std::nullopt;
    // The ray starts 0.3 above the feet and runs 1.0 down, so it ends 0.7 below them. Starting
    // above lets it find a floor that the feet have sunk into by less than 0.3.
    constexpr float ABOVE = 0.3f, DOWN = 1.0f;
    for (const Engine::GameObject* c : m_census.customers) {
        if (!c->ActiveInHierarchy()) continue;
        const glm::vec3 feet = c->GetTransform().Position();
        if (!Finite(feet)) continue;
        Engine::RaycastHit hit;
        if (!physics->Raycast(feet + glm::vec3(0.0f, ABOVE, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f),
                              hit, DOWN, Engine::ALL_LAYERS, Engine::QueryTriggers::Ignore))
            continue;  // nothing below: the walkable-floor rule reports it
        // Positive when the customer floats and negative when it has sunk in: feet at 0.05 over a
        // floor at 0 give 0.05. The absolute value is held to the limit and the sign picks the
        // word in the message.
        const float gap = feet.y - hit.point.y;
        if (std::abs(gap) > m_limits.floorGap)
            return Format("customer \"%s\" stands at %s, %.3f m %s the floor of \"%s\"",
                          c->Path().c_str(), Describe(feet).c_str(), std::abs(gap),
                          gap > 0 ? "above" : "below",
                          hit.collider->GetGameObject().Path().c_str());
    }
    return std::nullopt;
}

// Follows each customer from frame to frame by its key and does two jobs: it finds those that have
// stood still too long, and it detects sales for CheckMoney and CheckSalesTended. The sale figures
// are those of this frame alone.
std::optional<std::string> InvariantChecker::CheckCustomersProgress() {
    m_salesThisFrame = 0;
    m_saleLowThisFrame = m_saleHighThisFrame = 0;
    const Orvane::GameManager* game = Orvane::GameManager::Instance.Get();
    // Without a game manager the range is zero, so a sale detected then is worth what SaleAmount
    // makes of zero.
    const glm::ivec2 range = game ? game->moneyGainRange : glm::ivec2(0);
    // The next map is filled from the customers alive now, so the tracks of those that have gone
    // disappear with the swap at the end.
    m_nextTracks.clear();
    std::optional<std::string> why;
    for (const Engine::GameObject* go : m_census.customers) {
        const auto* cc = go->GetComponent<CustomerController>();
        if (!cc) continue;
        const uint32_t phase = PhaseOf(*cc);
        const glm::vec3 at = go->GetTransform().Position();
        const auto* counter = cc->Counter();
        const bool inCounterPhase = counter && counter->Enabled();
        Track track;
        auto old = m_tracks.find(Key(*go));
        if (old == m_tracks.end()) {
            // A customer seen for the first time starts its clock now, and no sale can be read
            // from it because there is no earlier phase.
            track = {phase, at, m_now, inCounterPhase};
        } else {
            track = old->second;
            // Paying ends the counter phase of a customer still in the store.
            if (track.inCounterPhase && !inCounterPhase) {
                // The end of the counter phase is seen in one frame only, since the flag is
                // updated right afterwards, so a sale is counted once.
                ++m_salesThisFrame;
                const float value = cc->shirtSaleValue;
                m_saleLowThisFrame +=
                    Orvane::GameManager::SaleAmount(std::min(range.x, range.y), value);
                // The upper end of the gain range is exclusive when it lies above the lower end: a
                // range of 10 to 20 gives base amounts from 10 to 19. With equal ends the single
                // value is used. The customer's shirt value then enters through SaleAmount for
                // both bounds.
                m_saleHighThisFrame += Orvane::GameManager::SaleAmount(
                    range.y > range.x ? range.y - 1 : range.x, value);
                if (counter && counter->StoreCounter())
                    m_saleCounters.push_back(counter->StoreCounter());
            }
            track.inCounterPhase = inCounterPhase;
            // Waiting in the queue of a counter nobody tends is not being stuck.
            const auto* store = counter ? counter->StoreCounter() : nullptr;
            // Waiting means having reached the queue position at a counter that is not selling at
            // the moment. It restarts the clock each frame, so the full time limit begins anew
            // once the counter sells.
            const bool waiting =
                inCounterPhase && counter->ReachedQueuePosition() && store && !store->Selling();
            // The anchor stays where the customer last set off from, so slow creeping adds up and
            // counts as movement once it leaves the allowed radius. The distance test is written
            // as a negated comparison so that a NaN position also restarts the track; a plain
            // greater-than would be false for it.
            if (phase != track.phase || !(Flat(at, track.anchor) <= m_limits.customerStillMetres) ||
                std::abs(at.y - track.anchor.y) > m_limits.customerStillMetres || waiting)
                track = {phase, at, m_now, inCounterPhase};
            else if (!why && m_now - track.since > m_limits.customerStillSeconds)
                why = Format("customer \"%s\" has stood at %s in phase %u for %.1f s",
                             go->Path().c_str(), Describe(at).c_str(), phase, m_now - track.since);
        }
        m_nextTracks[Key(*go)] = track;
    }
    // Swapping keeps the storage of both maps for reuse; the old one is cleared at the start of
    // the next run.
    std::swap(m_tracks, m_nextTracks);
    m_sales += m_salesThisFrame;
    return why;
}

// --- Cameras and HUDs
// --------------------------------------------------------------------------------

std::optional<std::string> InvariantChecker::CheckCameras() {
    const auto& cams = m_census.drawingCameras;
    // Zero cameras pass here. Outside a transition, the HUD rule reports a mode whose camera is
    // not the main one, and that includes having none.
    if (cams.size() <= 1) return std::nullopt;
    std::string names;
    for (const Engine::Camera* c : cams)
        names += (names.empty() ? "\"" : ", \"") + c->GetGameObject().Path() + "\"";
    return Format("%zu cameras draw the world: ", cams.size()) + names;
}

std::optional<std::string> InvariantChecker::CheckHud() {
    const Engine::Joystick* stick = m_joystick.Get();
    const Engine::Canvas* studio = m_studioCanvas.Get();
    // While a transition runs the two modes may overlap or both be hidden, so the rule waits until
    // it has ended. It also waits until both HUD objects have been found.
    if (!stick || !studio || InTransition()) return std::nullopt;
    const bool idleHud = stick->GetGameObject().ActiveInHierarchy();
    const bool printHud = studio->GetGameObject().ActiveInHierarchy();
    // Exactly one HUD must be shown; equal flags mean both or neither.
    if (idleHud == printHud)
        return idleHud ? "both the idle mode's HUD and the printing mode's HUD are shown"
                       : "neither the idle mode's HUD nor the printing mode's HUD is shown";
    // The HUD that is visible decides which camera should be the main one. If that camera has not
    // been found yet, the comparison is skipped.
    const Engine::Camera* expected = idleHud ? m_idleCamera.Get() : m_printCamera.Get();
    const Engine::Camera* main = Engine::Camera::Main();
    if (expected && main != expected)
        return std::string("the ") + (idleHud ? "idle" : "printing") + " mode's HUD is shown but " +
               (main ? "\"" + main->GetGameObject().Path() + "\"" : std::string("no camera")) +
               " draws the world";
    return std::nullopt;
}

// --- Bounds
// ---------------------------------------------------------------------------------------

std::optional<std::string> InvariantChecker::CheckCustomerLimit() {
    const auto* gen = Orvane::CustomerSystem::CustomersGenerationManager::Instance.Get();
    if (!gen) return std::nullopt;
    // Inactive customers count as well, since the scan collects them all; reaching the limit
    // exactly is allowed.
    const int live = static_cast<int>(m_census.customers.size());
    if (live > gen->maxCustomers)
        return Format("%d customers are in the world; the limit is %d", live, gen->maxCustomers);
    return std::nullopt;
}

std::optional<std::string> InvariantChecker::CheckShirtLimit() {
    // Off the shelves, shirts lie in printers' zones (each printer holds at most its zone's limit
    // plus a batch in the air) or are carried (at most the stack's capacity).
    int allowed = m_baseShirts;
    if (const auto* printers = PrintersManager::Instance.Get())
        for (const auto& ref : printers->printerControllers) {
            // A printer without a merchandise preset adds nothing to the allowance.
            const PrinterController* p = ref.Get();
            if (!p || !p->merchandisePreset) continue;
            if (p->shirtsZoneData.maxShirts <= 0) return std::nullopt;  // a zone without a limit
            allowed += p->shirtsZoneData.maxShirts + static_cast<int>(p->wingAnimationDatas.size());
        }
    if (const Engine::GameObject* player = m_player.Get())
        if (const auto* carrier = player->GetComponent<Carrier>())
            allowed += std::max(0, carrier->maxCapacity);
    // Each active helper with a carrier widens the allowance by its own capacity, as the player
    // does above; a negative capacity counts as zero.
    for (const Engine::GameObject* h : m_census.helpers)
        if (const auto* carrier = h->GetComponent<Carrier>())
            allowed += std::max(0, carrier->maxCapacity);
    // With no shirts at the start, one printer with a limit of 10 and 6 wing entries, and a
    // carrier of 5, up to 21 loose shirts are allowed and the 22nd is a breach.
    const int loose = m_census.shirts - m_census.shelved;
    if (loose > allowed)
        return Format(
            "%d shirts are in the world, %d of them on shelves; the printers' zones and the stack "
            "explain at most %d off the shelves",
            m_census.shirts, m_census.shelved, allowed);
    return std::nullopt;
}

std::optional<std::string> InvariantChecker::CheckObjectLimit() {
    if (!m_baselineTaken) return std::nullopt;
    // Uses the same subtraction as the baseline, so a growing number of shirts or customers does
    // not trip this rule, while other objects piling up do. A baseline of 400 with a slack of 50
    // would allow 450.
    const size_t other = m_census.objects - m_census.objectsInShirts - m_census.objectsInCustomers;
    const size_t allowed = m_baseObjects + size_t(m_limits.objectSlack);
    if (other > allowed)
        return Format(
            "%zu objects besides shirts and customers are live (%zu at the start); at most %zu are "
            "expected",
            other, m_baseObjects, allowed);
    return std::nullopt;
}

std::optional<std::string> InvariantChecker::CheckTweenLimit() {
    const auto* tweens = m_world.FindService<Engine::TweenManager>();
    if (!tweens || !m_baselineTaken) return std::nullopt;
    const size_t live = tweens->ActiveCount();
    // The allowance grows with the shirts and customers alive now, because more of them may
    // rightly run more tweens. Only tweens beyond the starting count, the slack and these shares
    // are a breach, which points to tweens that pile up.
    const size_t allowed = m_baseTweens + size_t(m_limits.tweenSlack) +
                           size_t(m_limits.tweensPerShirt) * m_census.shirts +
                           size_t(m_limits.tweensPerCustomer) * m_census.customers.size();
    if (live > allowed)
        return Format(
            "%zu tweens run (%zu at the start) with %d shirts and %zu customers; at most %zu are "
            "expected",
            live, m_baseTweens, m_census.shirts, m_census.customers.size(), allowed);
    return std::nullopt;
}

std::optional<std::string> InvariantChecker::CheckTimerLimit() {
    const auto* timers = m_world.FindService<Engine::TimerService>();
    if (!timers || !m_baselineTaken) return std::nullopt;
    const size_t live = timers->PendingCount();
    // Built like the tween allowance, but shirts get no share here, so timers added per shirt have
    // to fit into the slack.
    const size_t allowed = m_baseTimers + size_t(m_limits.timerSlack) +
                           size_t(m_limits.timersPerCustomer) * m_census.customers.size();
    if (live > allowed)
        return Format(
            "%zu timers are pending (%zu at the start) with %zu customers; at most %zu are "
            "expected",
            live, m_baseTimers, m_census.customers.size(), allowed);
    return std::nullopt;
}

std::optional<std::string> InvariantChecker::CheckPieces() {
    // In a visit, every finished pattern leaves its piece in a wing; the pattern being chosen
    // has one more on its way in and, while it is chosen again, one on its way out.
    const auto* patterns = Orvane::PrintSystem::Patterns::PatternSelectionManager::Instance.Get();
    const auto* gm = Orvane::GameManager::Instance.Get();
    if (!patterns || !gm) return std::nullopt;
    // Empty references in the list are pieces already gone, so they are not counted.
    int live = 0;
    for (const auto& piece : patterns->DisposablePatterns())
        if (piece.Get()) ++live;
    // Three patterns per design allow 4 pieces. A count of zero or less is treated as one and
    // still allows 2.
    const int allowed = std::max(1, gm->patternsCount) + 1;
    if (live > allowed)
        return Format(
            "%d pattern pieces are in the printing mode with %d pattern(s) per design; at most %d "
            "are expected",
            live, gm->patternsCount, allowed);
    return std::nullopt;
}

// --- Printing visits
// --------------------------------------------------------------------------------

std::optional<std::string> InvariantChecker::CheckPrintingVisit() {
    // The studio's activity stands for the printing mode: turning on starts a visit and turning
    // off ends it. The start is remembered together with the printer, and the end checks that this
    // printer took over the design made during the visit.
    const Engine::GameObject* studio = m_studio.Get();
    if (!studio) return std::nullopt;
    const bool printing = studio->ActiveInHierarchy();
    std::optional<std::string> why;
    if (printing && !m_printing) {
        ++m_visits;
        m_visitStart = m_now;
        const auto* printers = PrintersManager::Instance.Get();
        // The printer is noted at the start because the end is judged against the printer this
        // visit began with, whichever is current by then. The design of an earlier visit is
        // forgotten here as well.
        m_visitPrinter = printers ? printers->currentPrinter : nullptr;
        m_design = nullptr;
        m_designAlive.reset();
    }
    if (printing) {
        // The design shirt's own material, as its renderer holds it now.
        if (const auto* patterns =
                Orvane::PrintSystem::Patterns::PatternSelectionManager::Instance.Get())
            if (const Engine::PaintableTexture* shirt = patterns->ShirtPaintableTexture())
                if (const auto* r = shirt->GetGameObject().GetComponent<Engine::Renderer>())
                    if (const auto& m = r->SharedMaterial()) {
                        // Refreshed in each frame of the visit, so the last material seen before
                        // the end is the design. The raw pointer serves to compare identity and
                        // the weak one tells whether that material still exists, since a freed
                        // address could be used again by another material.
                        m_design = m.get();
                        m_designAlive = m;
                    }
        // Once over the limit this reports in every frame until the visit ends.
        if (m_now - m_visitStart > m_limits.visitSeconds)
            why = Format("the printing visit started at %.2f s has not ended after %.0f s",
                         m_visitStart, m_now - m_visitStart);
    }
    // Three outcomes are breaches at the end of a visit: the printer is gone, no living design was
    // seen, or the printer holds another material or no merchandise preset.
    if (!printing && m_printing) {
        const PrinterController* printer = m_visitPrinter.Get();
        if (!printer)
            why = Format(
                "the printing visit started at %.2f s ended with no printer to take its design",
                m_visitStart);
        else if (!m_design || m_designAlive.expired())
            why = Format("the printing visit started at %.2f s for \"%s\" ended without a design",
                         m_visitStart, printer->GetGameObject().Path().c_str());
        else if (printer->shirtMaterial.get() != m_design || !printer->merchandisePreset)
            why = Format(
                "the printing visit started at %.2f s ended, but \"%s\" does not print its design",
                m_visitStart, printer->GetGameObject().Path().c_str());
    }
    m_printing = printing;
    return why;
}

// --- Helpers
// --------------------------------------------------------------------------------------

std::optional<std::string> InvariantChecker::CheckHelpersProgress() {
    // A helper on its way somewhere moves; standing still is arriving, waiting for work, standing
    // at its post or letting the player pass (a moment only).
    m_nextHelperTracks.clear();
    std::optional<std::string> why;
    for (const Engine::GameObject* go : m_census.helpers) {
        const auto* agent = go->GetComponent<Engine::NavAgent>();
        const glm::vec3 at = go->GetTransform().Position();
        // Needs a destination that has not been reached; without a navigation agent a helper is
        // never on its way.
        const bool onTheWay = agent && agent->HasDestination() && !agent->HasReachedDestination();
        // Starts from a fresh track and falls back to the old one only if the helper is still on
        // its way and within the still radius of its old anchor. Arriving, idling or moving on
        // thus restarts the clock. The radius is the customers' one, while the time limit is the
        // helpers' own.
        Track track{0, at, m_now, false};
        if (auto old = m_helperTracks.find(Key(*go));
            old != m_helperTracks.end() && onTheWay &&
            Flat(at, old->second.anchor) <= m_limits.customerStillMetres)
            track = old->second;
        if (!why && onTheWay && m_now - track.since > m_limits.helperStillSeconds)
            why = Format("helper \"%s\" has stood at %s on its way to %s for %.1f s",
                         go->Path().c_str(), Describe(at).c_str(),
                         Describe(agent->destination).c_str(), m_now - track.since);
        m_nextHelperTracks[Key(*go)] = track;
    }
    std::swap(m_helperTracks, m_nextHelperTracks);
    return why;
}

std::optional<std::string> InvariantChecker::CheckHelperStacks() {
    // A shirt a helper carries is its own: under its stack's anchor, in no other stack.
    std::vector<const StackableShirt*> seen;
    // The seen list is shared by all calls, so a shirt is caught when it appears in two stacks and
    // also when it appears twice in one. The player's stack goes first and the helpers' follow.
    // The parent has to be the anchor itself; a deeper descendant does not pass.
    auto gather = [&](const Engine::GameObject& holder) -> std::optional<std::string> {
        const auto* carrier = holder.GetComponent<Carrier>();
        if (!carrier) return std::nullopt;
        for (const auto& ref : carrier->stack) {
            const StackableShirt* shirt = ref.Get();
            if (!shirt) continue;
            if (std::find(seen.begin(), seen.end(), shirt) != seen.end())
                return "shirt \"" + shirt->GetGameObject().Path() + "\" is in two carried stacks";
            seen.push_back(shirt);
            if (shirt->GetTransform().Parent() != carrier->shirtsParent.Get())
                return "shirt \"" + shirt->GetGameObject().Path() + "\" in the stack of \"" +
                       holder.Path() + "\" is not under its stack's anchor";
        }
        return std::nullopt;
    };
    if (const Engine::GameObject* p = m_player.Get())
        if (auto why = gather(*p)) return why;
    for (const Engine::GameObject* h : m_census.helpers)
        if (auto why = gather(*h)) return why;
    return std::nullopt;
}

std::optional<std::string> InvariantChecker::CheckSalesTended() {
    // A counter sells while the player or its cashier is there: at the end of the frame of a
    // sale, or of the frame before when the seller left right after it, it was being tended.
    m_nextSellingCounters.clear();
    if (const auto* counters = Orvane::StoreSystem::StoreCountersManager::Instance.Get())
        for (const auto& ref : counters->storeCounters)
            if (const auto* counter = ref.Get(); counter && counter->Selling())
                m_nextSellingCounters.push_back(counter);
    std::optional<std::string> why;
    // These counters were noted by CheckCustomersProgress earlier in the same Check, which is why
    // that rule stands first in the table. They are compared by address, and cast back only to
    // name the counter in a message.
    for (const void* sold : m_saleCounters) {
        const bool now = std::find(m_nextSellingCounters.begin(), m_nextSellingCounters.end(),
                                   sold) != m_nextSellingCounters.end();
        const bool before = std::find(m_sellingCounters.begin(), m_sellingCounters.end(), sold) !=
                            m_sellingCounters.end();
        if (!now && !before && !why)
            why = "the counter \"" +
                  static_cast<const Orvane::StoreSystem::StoreCounter*>(sold)
                      ->GetGameObject()
                      .Path() +
                  "\" sold with neither the player nor its cashier there";
    }
    // Cleared after use so that a sale is judged once; otherwise it would be tested again next
    // frame against other sellers.
    m_saleCounters.clear();
    // This frame's selling counters become the earlier frame's for the next call, which covers a
    // seller that leaves right after the sale.
    std::swap(m_sellingCounters, m_nextSellingCounters);
    return why;
}

}  // namespace App::Monkey
