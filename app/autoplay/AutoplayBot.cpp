/*
 * Plays the game in place of a person by feeding stick, click and pointer input once per frame.
 * Feed is the entry: it refreshes references to scene objects at intervals, then the active camera
 * decides between walking the store and working through the printing screens. In the store,
 * Observe condenses the world into m_view, ChooseGoal picks a goal from it, and StartGoal,
 * StepGoal and FinishGoal carry it through walking, acting and sometimes stepping away. In
 * printing, the buttons that can be pressed show which stage is up. Both modes share the press
 * timing, the visit counters and the order intent that the store side sets for the printing side.
 */
#include "app/autoplay/AutoplayBot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "engine/core/EventList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/data/Reflect.h"
#include "engine/input/Input.h"
#include "engine/nav/Nav.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/camera/IdleCameraController.h"
#include "game/core/GameManager.h"
#include "game/goals/DailyGift.h"
#include "game/goals/OrderBoard.h"
#include "game/player/PlayerMovement.h"
#include "game/print/ButtonUI.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/print/PatternColorSelectionManager.h"
#include "game/print/PatternSelectionManager.h"
#include "game/print/SelectableMerch.h"
#include "game/staff/HelperUpgrade.h"
#include "game/staff/StaffMember.h"
#include "game/store/StoreCounter.h"
#include "game/store/printers/PrinterController.h"
#include "game/store/stack/Carrier.h"
#include "game/store/stack/ShelfController.h"
#include "game/store/stack/StackableShirt.h"
#include "game/upgrades/UpgradeBase.h"
#include "game/upgrades/UpgradeButton.h"
#include "game/upgrades/UpgradeCapacity.h"
#include "game/upgrades/UpgradePatterns.h"
#include "game/upgrades/UpgradePopularity.h"
#include "game/upgrades/UpgradeSpeed.h"
#include "game/upgrades/UpgradeStoreSize.h"
#include "game/zones/ActivatePrinterZone.h"
#include "game/zones/PaySpot.h"
#include "game/zones/StoreCounterZone.h"
#include "game/zones/UpgradeZone.h"

namespace App::Autoplay {

using Orvane::PrintSystem::Patterns::ButtonUI;
using Orvane::PrintSystem::Patterns::PatternColorSelectionManager;
using Orvane::PrintSystem::Patterns::PatternSelectionManager;
using Orvane::PrintSystem::Selections::MerchandiseSelectionManager;
using Orvane::PrintSystem::Selections::SelectableMerch;
using Orvane::StoreSystem::StackSystem::Carrier;
using Orvane::StoreSystem::StackSystem::ShelfController;
using Orvane::StoreSystem::StackSystem::StackableShirt;
using Orvane::UpgradeSystem::UpgradeBase;
using Orvane::Zones::ActivatePrinterZone;
using Orvane::Zones::StoreCounterZone;
using Orvane::Zones::UpgradeZone;

namespace {

constexpr int CENSUS_EVERY = 30;       // frames between two searches of the scene
constexpr int PILES_EVERY = 10;        // frames between two looks at the shirts on the floor
constexpr float ZONE_ARRIVE = 0.3f;    // metres from a zone's centre that count as inside
constexpr float SHIRT_ARRIVE = 0.3f;   // metres from a landed shirt
constexpr float SHELF_ARRIVE = 1.1f;   // metres from a shelf's centre: its box is in reach
constexpr double GOAL_TIMEOUT = 40.0;  // seconds of walking before a goal is given up
// How long a goal that was given up usually stays in m_blocked, the list ChooseGoal is handed;
// some endings pass a shorter or longer time of their own.
constexpr double BLOCK_SECONDS = 10.0;

// Distance on the ground plane, leaving height out: from (1, 5, 2) to (4, 0, 6) the differences
// are 3 and 4, so the result is 5.
float Flat(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// The centre of an object's volume (its collider), else its position.
glm::vec3 VolumeCentre(const Engine::GameObject& go) {
    if (const Engine::Collider* c = go.GetComponent<Engine::Collider>()) return c->WorldCenter();
    return go.GetTransform().Position();
}

// Walks up the parents, so an object does not count as being under itself. A null ancestor gives
// false, which leaves a printing stage without its content panel with no choices.
bool Under(const Engine::Transform& t, const Engine::Transform* ancestor) {
    if (!ancestor) return false;
    for (const Engine::Transform* p = t.Parent(); p; p = p->Parent())
        if (p == ancestor) return true;
    return false;
}

// The methods an event list calls from the scene data, by name.
bool Calls(const Engine::EventList& list, std::string_view method) {
    // Only the calls stored in the list's persistent entries are looked at, and an entry without a
    // bound method is passed over.
    for (const Engine::PersistentCall& call : list.persistent)
        if (call.method && call.method->name == method) return true;
    return false;
}

template <class T>
void Prune(std::vector<Engine::Ref<T>>& list) {
    std::erase_if(list, [](const Engine::Ref<T>& r) { return !r.Get(); });
}

}  // namespace

// The first matching cast decides. A cast also matches derived classes, so each concrete upgrade
// comes out as Kind::Upgrade. The answer depends on nothing but the object's dynamic type, which
// is what lets Census keep it per type.
AutoplayBot::Kind AutoplayBot::KindOf(Engine::Component& c) {
    if (dynamic_cast<ActivatePrinterZone*>(&c)) return Kind::PrinterZone;
    if (dynamic_cast<StoreCounterZone*>(&c)) return Kind::CounterZone;
    if (dynamic_cast<UpgradeZone*>(&c)) return Kind::UpgradeZone;
    if (dynamic_cast<ShelfController*>(&c)) return Kind::Shelf;
    if (dynamic_cast<StackableShirt*>(&c)) return Kind::Shirt;
    if (dynamic_cast<UpgradeBase*>(&c)) return Kind::Upgrade;
    if (dynamic_cast<Engine::Button*>(&c)) return Kind::Button;
    if (dynamic_cast<ButtonUI*>(&c)) return Kind::ChoiceButton;
    if (dynamic_cast<SelectableMerch*>(&c)) return Kind::Merch;
    if (dynamic_cast<PatternColorSelectionManager*>(&c)) return Kind::ColorManager;
    if (dynamic_cast<Orvane::PlayerSystem::PlayerMovement*>(&c)) return Kind::Player;
    if (dynamic_cast<Orvane::CameraSystem::IdleCameraController*>(&c)) return Kind::IdleCamera;
    if (dynamic_cast<Orvane::Zones::PaySpot*>(&c)) return Kind::PaySpot;
    if (dynamic_cast<Orvane::Staff::StaffMember*>(&c)) return Kind::Staff;
    if (dynamic_cast<Orvane::Staff::HelperUpgrade*>(&c)) return Kind::HelperUpgrade;
    return Kind::Other;
}

AutoplayBot::AutoplayBot(Engine::World& world) : m_world(world) {
    const char* trace = std::getenv("PRINTSHOP_AUTOPLAY_TRACE");
    // Tracing is on for any non-empty value other than "0".
    m_trace = trace && *trace && std::string_view(trace) != "0";
}

void AutoplayBot::Trace(const std::string& line) const {
    if (!m_trace) return;
    char time[32];
    std::snprintf(time, sizeof time, "%.2f", m_now);
    Engine::Log::Info(std::string("autoplay ") + time + ": " + line);
}

// --- Reading the world ------------------------------------------------------------------------

void AutoplayBot::Census() {
    // Everything is emptied first, so objects that have left the scene drop out here. Between two
    // searches a reference can still lose its object, which is why the readers test Get() each
    // time they use one.
    m_player.Reset();
    m_carrier.Reset();
    m_idleCamera.Reset();
    m_upgradeZone.Reset();
    m_colorManager.Reset();
    m_printerZones.clear();
    m_counterZones.clear();
    m_paySpots.clear();
    m_staff.clear();
    m_helperUpgrades.clear();
    m_shelves.clear();
    m_shirts.clear();
    m_upgrades.clear();
    m_toPrintingButtons.clear();
    m_dismissButtons.clear();
    m_continueButtons.clear();
    m_patternFinishButtons.clear();
    m_colorFinishButtons.clear();
    m_choiceButtons.clear();
    m_merch.clear();
    for (const auto& object : m_world.Objects()) {
        Engine::GameObject& go = *object;
        if (!go.IsLive() || go.IsDestroying()) continue;
        for (const auto& component : go.Components()) {
            Engine::Component* c = component.get();
            // One type test per class, not per component: most components are of no interest.
            const std::type_info* type = &typeid(*c);
            // The key is the address of the type's type_info, so after the first component of a
            // class the lookup replaces the whole chain of casts in KindOf.
            auto known = m_kinds.find(type);
            if (known == m_kinds.end()) known = m_kinds.emplace(type, KindOf(*c)).first;
            switch (known->second) {
                case Kind::Other:
                    break;
                case Kind::PrinterZone:
                    m_printerZones.emplace_back(static_cast<ActivatePrinterZone*>(c));
                    break;
                case Kind::CounterZone:
                    m_counterZones.emplace_back(static_cast<StoreCounterZone*>(c));
                    break;
                case Kind::UpgradeZone:
                    if (!m_upgradeZone) m_upgradeZone = static_cast<UpgradeZone*>(c);
                    break;
                case Kind::Shelf:
                    m_shelves.emplace_back(static_cast<ShelfController*>(c));
                    break;
                case Kind::Shirt:
                    m_shirts.emplace_back(static_cast<StackableShirt*>(c));
                    break;
                case Kind::Upgrade:
                    m_upgrades.emplace_back(dynamic_cast<UpgradeBase*>(c));
                    break;
                case Kind::Button: {
                    auto* b = static_cast<Engine::Button*>(c);
                    // A button is sorted by the methods its click calls, not by its name or label.
                    // The tests are independent, so a button that calls several of these methods
                    // lands in several lists.
                    if (Calls(b->onClick, "GoToPrinting")) m_toPrintingButtons.emplace_back(b);
                    if (Calls(b->onClick, "CancelReset") || Calls(b->onClick, "Close") ||
                        Calls(b->onClick, "Collect"))
                        m_dismissButtons.emplace_back(b);
                    if (Calls(b->onClick, "ContinueWithSelection"))
                        m_continueButtons.emplace_back(b);
                    if (Calls(b->onClick, "FinishedSelection"))
                        m_patternFinishButtons.emplace_back(b);
                    if (Calls(b->onClick, "FinishedColorSelection"))
                        m_colorFinishButtons.emplace_back(b);
                    break;
                }
                case Kind::ChoiceButton:
                    m_choiceButtons.emplace_back(static_cast<ButtonUI*>(c));
                    break;
                case Kind::Merch:
                    m_merch.emplace_back(static_cast<SelectableMerch*>(c));
                    break;
                case Kind::ColorManager:
                    if (!m_colorManager)
                        m_colorManager = static_cast<PatternColorSelectionManager*>(c);
                    break;
                case Kind::Player:
                    // An inactive player object is passed over, so a later active one can still be
                    // taken.
                    if (!m_player && go.ActiveInHierarchy()) m_player = &go;
                    break;
                case Kind::IdleCamera:
                    // The camera sitting on the controller's own object is kept; InIdleMode
                    // compares it with the main camera to tell the two modes apart.
                    if (!m_idleCamera) m_idleCamera = go.GetComponent<Engine::Camera>();
                    break;
                case Kind::PaySpot:
                    m_paySpots.emplace_back(static_cast<Orvane::Zones::PaySpot*>(c));
                    break;
                case Kind::Staff:
                    m_staff.emplace_back(static_cast<Orvane::Staff::StaffMember*>(c));
                    break;
                case Kind::HelperUpgrade:
                    m_helperUpgrades.emplace_back(static_cast<Orvane::Staff::HelperUpgrade*>(c));
                    break;
            }
        }
    }
    // The pattern manager may name its finish button directly, without a stored
    // "FinishedSelection" call that the search could find. It is added here unless the search
    // already has it.
    if (auto* patterns = PatternSelectionManager::Instance.Get())
        if (auto* finish = patterns->finishButton.Get())
            if (std::find(m_patternFinishButtons.begin(), m_patternFinishButtons.end(), finish) ==
                m_patternFinishButtons.end())
                m_patternFinishButtons.emplace_back(finish);
    // The continue button is likewise taken from the manager. It may end up in the list twice,
    // which changes nothing, as PlayPrinting takes the first clickable entry.
    if (auto* merch = MerchandiseSelectionManager::Instance.Get())
        if (auto* go = merch->continueButton.Get())
            if (auto* b = go->GetComponentInChildren<Engine::Button>(true))
                m_continueButtons.emplace_back(b);
    // Without a player the carrier stays reset, and Observe then reports a load and a capacity of
    // 0.
    if (Engine::GameObject* p = m_player.Get()) m_carrier = p->GetComponent<Carrier>();
}

// Refreshes m_view, which ChooseGoal and StepGoal read instead of the scene. The lists are
// refilled in place, so a Spot pointer taken from them holds only until the next call. It works on
// the references of the last Census.
void AutoplayBot::Observe() {
    WorldView& v = m_view;
    v.player = PlayerPosition();
    const Carrier* carrier = m_carrier.Get();
    v.carried = carrier ? carrier->CurrentCarriage() : 0;
    v.capacity = carrier ? carrier->maxCapacity : 0;

    v.printerZones.clear();
    const float designable = BestDesignValue();
    // An open order no printer prints for goes to the printer whose design is worth least among
    // those that print for no open order.
    m_orderZoneKey = 0;
    // Both order fields are worked out afresh each time; a key of 0 means that no printer is set
    // aside for an order.
    m_orderIntent = Intent{};
    if (const auto* board = Orvane::Goals::OrderBoard::Instance.Get()) {
        const Orvane::Goals::Order* wanted = nullptr;
        // Looks for the first open order that no known printer's present design fills. Later
        // orders wait until that one has a printer.
        for (const auto& o : board->Orders()) {
            if (!o.Open()) continue;
            bool served = false;
            for (auto& ref : m_printerZones)
                if (const auto* z = ref.Get())
                    if (const auto* p = z->printerController.Get();
                        p && p->merchandisePreset && o.FilledBy(p->Design()))
                        served = true;
            if (!served) {
                wanted = &o;
                break;
            }
        }
        // A printer without a design counts as worth 0, so it goes before any that sells for more:
        // with values 6, 0 and 4 the second is taken. Printers already working for an open order
        // are left out.
        const ActivatePrinterZone* cheapest = nullptr;
        float lowest = 0.0f;
        for (auto& ref : m_printerZones) {
            const ActivatePrinterZone* z = ref.Get();
            if (!wanted || !z || !z->IsActiveAndEnabled()) continue;
            const auto* p = z->printerController.Get();
            if (!p) continue;
            if (p->merchandisePreset && board->OrderFor(p->Design())) continue;
            const float value = p->merchandisePreset ? p->SaleValue() : 0.0f;
            if (!cheapest || value < lowest) {
                cheapest = z;
                lowest = value;
            }
        }
        if (cheapest) {
            // The zone's slot index ties the order to this printer. StartGoal compares it with the
            // goal's key to decide whether the order's design is to be painted.
            m_orderZoneKey = cheapest->GetGameObject().SlotIndex();
            m_orderIntent = {true, wanted->merchandise, wanted->patterns, wanted->colors};
            v.printerZones.push_back({VolumeCentre(cheapest->GetGameObject()), 0, m_orderZoneKey});
        }
    }
    for (auto& ref : m_printerZones) {
        const ActivatePrinterZone* z = ref.Get();
        if (!z || !z->IsActiveAndEnabled()) continue;
        // The order's zone is already first in the list; without this test it would be listed
        // twice.
        if (m_orderZoneKey != 0 && z->GetGameObject().SlotIndex() == m_orderZoneKey) continue;
        // A zone that stays after a design is worth a visit again once a clearly dearer design
        // can be made than the one its printer prints.
        // A printer that prints for an open order keeps its design until the order is filled.
        if (const auto* printer = z->printerController.Get();
            printer && printer->merchandisePreset &&
            (printer->SaleValue() * REDESIGN_GAIN > designable ||
             (Orvane::Goals::OrderBoard::Instance &&
              Orvane::Goals::OrderBoard::Instance->OrderFor(printer->Design()))))
            continue;
        v.printerZones.push_back(
            {VolumeCentre(z->GetGameObject()), 0, z->GetGameObject().SlotIndex()});
    }

    // Landed shirts (their pick-up collider is on) grouped by the printer that printed them. The
    // floor may hold thousands; a glance every few frames is as much as a player takes in.
    if (m_frame % PILES_EVERY == 1) ObservePiles();

    v.shelves.clear();
    for (auto& ref : m_shelves) {
        const ShelfController* s = ref.Get();
        if (!s || !s->GetGameObject().ActiveInHierarchy()) continue;
        v.shelves.push_back(
            {s->GetTransform().Position(), s->Count(), s->GetGameObject().SlotIndex()});
    }

    v.counterZones.clear();
    for (auto& ref : m_counterZones) {
        const StoreCounterZone* z = ref.Get();
        if (!z || !z->IsActiveAndEnabled()) continue;
        const auto* counter = z->storeCounter.Get();
        if (counter && !counter->GetGameObject().ActiveInHierarchy()) continue;
        // A counter its cashier tends calls for help only when its line grows long.
        const int queued = counter ? counter->CustomersCount() : 0;
        // With a cashier the first two customers are not counted: a line of 5 is reported as 3,
        // and a line of 2 or fewer as 0. Without one the full line counts.
        const bool tended = counter && counter->isStaffed;
        v.counterZones.push_back({VolumeCentre(z->GetGameObject()),
                                  tended ? std::max(0, queued - 2) : queued,
                                  z->GetGameObject().SlotIndex()});
    }

    const UpgradeZone* uz = m_upgradeZone.Get();
    v.hasUpgradeZone = uz && uz->IsActiveAndEnabled();
    if (v.hasUpgradeZone)
        v.upgradeZone = {VolumeCentre(uz->GetGameObject()), 0, uz->GetGameObject().SlotIndex()};
    const UpgradeBase* next = NextUpgrade();
    // A price equal to the money in hand is affordable. With no upgrade left, the flag is false
    // and the price 0.
    v.upgradeAffordable = next && Money() >= next->NextLevelCost();
    v.upgradePrice = next ? next->NextLevelCost() : 0;

    v.stockers = 0;
    for (auto& ref : m_staff)
        if (const Orvane::Staff::StaffMember* helper = ref.Get(); helper && helper->Hired()) {
            // Only hired staff that carry a stack count as stockers; others still enter the hire
            // record below.
            if (helper->GetComponent<Carrier>()) ++v.stockers;
            // The hire time is the moment the bot first sees the member hired. Records go by
            // object name, so two members sharing a name leave one entry.
            const std::string& name = helper->GetGameObject().Name();
            if (std::none_of(m_hires.begin(), m_hires.end(),
                             [&](const auto& h) { return h.first == name; }))
                m_hires.emplace_back(name, m_now);
        }

    v.hireSpots.clear();
    v.helperUpgradeSpots.clear();
    // Only spots whose whole remaining price can be paid right now are offered. A spot drops out
    // of the view as soon as the money falls below what is left to pay.
    for (auto& ref : m_paySpots) {
        const Orvane::Zones::PaySpot* s = ref.Get();
        if (!s || !s->IsActiveAndEnabled() || !s->Shown() || s->Remaining() > Money()) continue;
        // A spot that some helper upgrade refers to goes to the upgrade list, any other to the
        // hiring list. The choice is made by reference, as both are the same class.
        const bool upgrade =
            std::any_of(m_helperUpgrades.begin(), m_helperUpgrades.end(),
                        [&](const auto& u) { return u.Get() && u->spot.Get() == s; });
        (upgrade ? v.helperUpgradeSpots : v.hireSpots)
            .push_back(
                {s->GetTransform().Position(), s->Remaining(), s->GetGameObject().SlotIndex()});
    }
}

// Builds one pile per printer from the shirts that lie still and can be picked up. The result
// stays in m_view until the next look, so counts and positions may be a few frames old.
void AutoplayBot::ObservePiles() {
    WorldView& v = m_view;
    v.shirtPiles.clear();
    for (auto& ref : m_shirts) {
        const StackableShirt* s = ref.Get();
        if (!s || !s->GetGameObject().ActiveInHierarchy() || s->animated) continue;
        const Engine::Collider* c = s->collider.Get();
        if (!c || !c->IsActiveAndEnabled()) continue;
        const auto* printer = s->parentPrinter.Get();
        // Shirts without a printer share the pile with key 0.
        const uint32_t key = printer ? printer->GetGameObject().SlotIndex() : 0;
        const glm::vec3 at = s->GetTransform().Position();
        auto pile = std::find_if(v.shirtPiles.begin(), v.shirtPiles.end(),
                                 [&](const Spot& p) { return p.key == key; });
        if (pile == v.shirtPiles.end()) {
            v.shirtPiles.push_back({at, 1, key});
        } else {
            ++pile->count;
            // The pile's position is that of its shirt nearest the player, so it moves on as
            // shirts are picked up and leads the player through the pile.
            if (Flat(at, v.player) < Flat(pile->position, v.player)) pile->position = at;
        }
    }
}

// Picks the upgrade with the lowest level, and the cheaper one among equals, which keeps the
// levels even. Of level 2 at 50, level 1 at 80 and level 1 at 60, the last is chosen. Null when
// every active upgrade is maxed.
const UpgradeBase* AutoplayBot::NextUpgrade() const {
    const UpgradeBase* best = nullptr;
    for (auto& ref : m_upgrades) {
        const UpgradeBase* u = ref.Get();
        if (!u || !u->IsActiveAndEnabled() || u->Maxed()) continue;
        if (!best || u->level < best->level ||
            (u->level == best->level && u->NextLevelCost() < best->NextLevelCost()))
            best = u;
    }
    return best;
}

bool AutoplayBot::InIdleMode() const {
    const Engine::Camera* idle = m_idleCamera.Get();
    // Without an idle camera the bot takes itself to be in the store, so Feed does not go into the
    // printing screens.
    if (!idle) return true;
    return Engine::Camera::Main() == idle;
}

float AutoplayBot::CameraYaw() const {
    // The stick is steered relative to the store's camera even while another one is the main
    // camera; the main camera serves only when no idle camera is known.
    const Engine::Camera* camera = m_idleCamera.Get();
    if (!camera) camera = Engine::Camera::Main();
    return camera ? camera->GetTransform().EulerAngles().y : 0.0f;
}

glm::vec3 AutoplayBot::PlayerPosition() const {
    const Engine::GameObject* p = m_player.Get();
    return p ? p->GetTransform().Position() : glm::vec3(0.0f);
}

int AutoplayBot::Money() const {
    const Orvane::GameManager* gm = Orvane::GameManager::Instance.Get();
    return gm ? gm->money : 0;
}

// --- Acting ------------------------------------------------------------------------------------

bool AutoplayBot::Clickable(const Engine::Button* button) const {
    // Needs m_input, which Feed sets at the start of each frame. The checks run from the button's
    // own state to its place on screen and end with what lies on top of it.
    if (!button || !button->IsActiveAndEnabled() || !button->interactable) return false;
    const auto* rt = button->GetGameObject().GetComponent<Engine::RectTransform>();
    if (!rt || !rt->LaidOut()) return false;
    const glm::vec2 centre = rt->ScreenRect().Center();
    const glm::ivec2 screen = m_input->ScreenSize();
    // The centre must lie on the screen; the right and bottom limits are exclusive, so on a screen
    // 800 wide x may be at most just under 800.
    if (centre.x < 0 || centre.y < 0 || centre.x >= screen.x || centre.y >= screen.y) return false;
    // Not covered: the element a press at its centre reaches belongs to this button.
    const Engine::RectTransform* hit = m_world.GetService<Engine::UiSystem>().HitTest(centre);
    if (!hit) return false;
    return hit->GetGameObject().GetComponentInParent<Engine::Button>() == button;
}

bool AutoplayBot::CanPress() const {
    // Presses keep a minimum distance in time, wait for a pending tap to be released, and wait out
    // any hold set after a button that changes the stage.
    return !m_releasePointer && m_now - m_lastPress >= PRESS_INTERVAL && m_now >= m_holdUntil;
}

void AutoplayBot::Press(const Engine::Button& button) {
    const Engine::GameObject& go = button.GetGameObject();
    std::string path = go.Path();
    // A click by path reaches the object that FindByPath returns for it. Where several objects
    // share a path that may be another one, so this button is then tapped at its place on screen
    // instead.
    if (m_world.FindByPath(path) == &go) {
        m_input->FeedClick(path);
        m_pressLog.push_back("click " + path);
        Trace(m_pressLog.back());
        m_lastPress = m_now;
        ++m_presses;
    } else if (const auto* rt = go.GetComponent<Engine::RectTransform>()) {
        TapAt(rt->ScreenRect().Center());
    }
}

// Sends only the pressing half of a tap. The flag and the pixel are kept so that the next Feed
// releases the pointer at the same place, which makes press and release fall in different frames.
void AutoplayBot::TapAt(glm::vec2 pixel) {
    m_input->FeedPointer(true, pixel);
    m_releasePointer = true;
    m_tapPixel = pixel;
    char line[64];
    std::snprintf(line, sizeof line, "tap %.0f,%.0f", pixel.x, pixel.y);
    m_pressLog.emplace_back(line);
    Trace(m_pressLog.back());
    m_lastPress = m_now;
    ++m_presses;
}

// --- The frame -----------------------------------------------------------------------------------

void AutoplayBot::Feed(Engine::Input& input) {
    // The helpers called below use these members instead of parameters, so they have to be set
    // before anything else in the frame.
    m_input = &input;
    m_nav = &m_world.GetService<Engine::NavigationWorld>();
    m_now = m_world.GetTime().elapsed;
    const float dt = m_world.GetTime().deltaTime;
    // Comes before any new press of this frame, so that two taps never overlap.
    if (m_releasePointer) {
        input.FeedPointer(false, m_tapPixel);
        m_releasePointer = false;
    }
    // The first call searches at once, as the counter is tested before it is raised. After a
    // search the counter stands at 1, 31, 61 and so on, which are also frames when ObservePiles is
    // due, so in the store the piles are read from fresh references.
    if (m_frame++ % CENSUS_EVERY == 0) Census();

    // Money rises only by sales, one counter at a time.
    const int money = Money();
    // The first sight of the game manager is not a sale: until it exists the money reads 0, and
    // its opening balance would look like income. Spending lowers the money and is not counted.
    if (m_moneySeen && money > m_lastMoney) ++m_sales;
    m_lastMoney = money;
    m_moneySeen = Orvane::GameManager::Instance.Get() != nullptr;

    const bool idle = InIdleMode();
    // Counted on the way in only, so the number stays fixed throughout a visit and can be used to
    // vary the choices from one visit to the next.
    if (!idle && !m_wasPrinting) ++m_printingVisits;
    // The DesignPrinter goal measures from here how long its zone has outlasted the return to the
    // store.
    if (idle && m_wasPrinting) m_idleSince = m_now;
    m_wasPrinting = !idle;
    if (idle) {
        PlayIdle(dt);
    } else {
        input.FeedStick(glm::vec2(0.0f));
        PlayPrinting();
    }
}

// --- The printing mode ---------------------------------------------------------------------------

void AutoplayBot::PlayPrinting() {
    // Tells the DesignPrinter goal, when the store comes back, that its visit did reach the
    // printing mode; StartGoal clears it.
    m_sawPrinting = true;
    const PatternSelectionManager* patterns = PatternSelectionManager::Instance.Get();
    const PatternColorSelectionManager* colors = m_colorManager.Get();
    const Engine::Transform* patternContent =
        patterns ? patterns->patternButtonsContent.Get() : nullptr;
    const Engine::Transform* colorContent = colors ? colors->colorsContent.Get() : nullptr;

    // The choice buttons a person could press now, by stage.
    const Engine::Button* patternChoices[16];
    // Each stage keeps at most 16 choices; clickable buttons beyond that are left out.
    const Engine::Button* colorChoices[16];
    int patternCount = 0, colorCount = 0;
    for (auto& ref : m_choiceButtons) {
        const ButtonUI* ui = ref.Get();
        if (!ui || !Clickable(ui->button.Get())) continue;
        const Engine::Transform& t = ui->GetTransform();
        if (Under(t, patternContent) && patternCount < 16)
            patternChoices[patternCount++] = ui->button.Get();
        else if (Under(t, colorContent) && colorCount < 16)
            colorChoices[colorCount++] = ui->button.Get();
    }
    // Gives the first button of a list that can be pressed now, or null.
    auto firstClickable =
        [&](const std::vector<Engine::Ref<Engine::Button>>& list) -> const Engine::Button* {
        for (auto& r : list)
            if (Clickable(r.Get())) return r.Get();
        return nullptr;
    };

    // A stage with no clickable choice is over or not up yet, so its pick is forgotten. This comes
    // before the CanPress test so that the flags follow the screen even in frames when no press is
    // allowed.
    if (patternCount == 0) m_patternPicked = false;
    if (colorCount == 0) m_colorPicked = false;
    if (!CanPress()) return;

    // Colours are tested before patterns, so when choices of both stages are clickable the colour
    // stage is served. Each stage takes two presses: first a choice, then its finish button in a
    // later frame.
    if (colorCount > 0) {
        if (!m_colorPicked) {
            // The number of colours already in the visit's design serves as the index of the next
            // one in the order's list.
            const int turn = patterns ? static_cast<int>(patterns->VisitDesign().colors.size()) : 0;
            // Turns and visits together move the choice along: with 2 turns done, 1 visit and 4
            // colours it is (2 + 1) % 4 = 3, the fourth button. An order's colour replaces this
            // choice if its button is among those that can be pressed.
            const Engine::Button* choice = colorChoices[(m_turns + m_printingVisits) % colorCount];
            if (m_intent.active && turn < static_cast<int>(m_intent.colors.size()))
                if (const Engine::Button* b =
                        ByIndex(colorChoices, colorCount, m_intent.colors[turn]))
                    choice = b;
            Press(*choice);
            m_colorPicked = true;
            m_pickTime = m_now;
        } else if (const Engine::Button* finish = firstClickable(m_colorFinishButtons)) {
            Press(*finish);
            HoldPresses();
            // A turn ends with its colour, so the pattern and the colour of the same turn are
            // picked with the same count.
            ++m_turns;
        }
        return;
    }
    if (patternCount > 0) {
        if (!m_patternPicked) {
            const int turn =
                patterns ? static_cast<int>(patterns->VisitDesign().patterns.size()) : 0;
            // The same rotation as for colours, again giving way to the order's pattern when one
            // is wanted for this turn and its button can be pressed.
            const Engine::Button* choice =
                patternChoices[(m_turns + m_printingVisits) % patternCount];
            if (m_intent.active && turn < static_cast<int>(m_intent.patterns.size()))
                if (const Engine::Button* b =
                        ByIndex(patternChoices, patternCount, m_intent.patterns[turn]))
                    choice = b;
            Press(*choice);
            m_patternPicked = true;
            m_pickTime = m_now;
        } else if (const Engine::Button* finish = firstClickable(m_patternFinishButtons)) {
            Press(*finish);
            HoldPresses();
        } else if (m_now - m_pickTime > 4.0) {
            m_patternPicked = false;  // the piece never settled: choose again
        }
        return;
    }
    if (const Engine::Button* next = firstClickable(m_continueButtons)) {
        Press(*next);
        HoldPresses();
        return;
    }
    // The merchandise stage: the merchandise stands in view and no design shirt is out yet.
    const MerchandiseSelectionManager* merchManager = MerchandiseSelectionManager::Instance.Get();
    // A tap on the merchandise gets a second to take effect before the next one is tried.
    if (!merchManager || !merchManager->IsActiveAndEnabled() || m_now - m_merchTapTime < 1.0)
        return;
    if (patterns) {
        const Engine::PaintableTexture* shirt = patterns->ShirtPaintableTexture();
        // A visible design shirt means the merchandise has been chosen already, so there is
        // nothing to tap.
        if (shirt && shirt->GetGameObject().ActiveInHierarchy()) return;
    }
    const Engine::Camera* camera = Engine::Camera::Main();
    if (!camera) return;
    // The dearest merchandise that can be chosen; among equals, a different one each visit.
    std::vector<glm::vec2> onScreen;
    float best = -1.0f;
    const glm::ivec2 screen = m_input->ScreenSize();
    for (auto& ref : m_merch) {
        const SelectableMerch* m = ref.Get();
        if (!m || !m->GetGameObject().ActiveInHierarchy() || !m->Unlocked()) continue;
        const glm::vec3 p = camera->WorldToScreenPoint(VolumeCentre(m->GetGameObject()));
        // Merchandise behind the camera or off the screen cannot be tapped.
        if (p.z <= 0 || p.x < 0 || p.y < 0 || p.x >= screen.x || p.y >= screen.y) continue;
        const auto& presets = merchManager->merchandisePresets;
        // An index without a preset counts as worth 1, so such a piece can still be chosen when
        // nothing dearer is in view.
        float value = m->index >= 0 && static_cast<size_t>(m->index) < presets.size() &&
                              presets[static_cast<size_t>(m->index)]
                          ? presets[static_cast<size_t>(m->index)]->saleValue
                          : 1.0f;
        // An order's merchandise before any other.
        if (m_intent.active) value = m->index == m_intent.merchandise ? 1e9f : 0.0f;
        // A dearer piece empties the list and an equal one joins it: values 3, 5, 5 leave the two
        // fives. For an order the wanted piece gets a huge value and the rest 0, so if the wanted
        // one is not in view the others tie and one of them is still chosen.
        if (value > best) onScreen.clear();
        if (value >= best) {
            best = value;
            onScreen.emplace_back(p.x, p.y);
        }
    }
    if (onScreen.empty()) return;
    // The visit number picks among the equals: with two of them, visit 3 gives 3 % 2 = 1, the
    // second.
    TapAt(onScreen[static_cast<size_t>(m_printingVisits) % onScreen.size()]);
    m_merchTapTime = m_now;
}

// Finds the button whose name ends in the given number after its last space; names that do not end
// that way are skipped. Null when there is none, and the callers then stay with their rotating
// choice.
const Engine::Button* AutoplayBot::ByIndex(const Engine::Button* const* buttons, int count,
                                           int index) {
    // A choice button is named after its place in the stage's list ("Pattern 3").
    for (int i = 0; i < count; ++i) {
        const std::string& name = buttons[i]->GetGameObject().Name();
        const size_t space = name.find_last_of(' ');
        if (space == std::string::npos || space + 1 >= name.size()) continue;
        const std::string digits = name.substr(space + 1);
        if (digits.find_first_not_of("0123456789") == std::string::npos &&
            std::stoi(digits) == index)
            return buttons[i];
    }
    return nullptr;
}

// Estimates what the best design the bot could make now would sell for: the dearest unlocked
// merchandise times the factor for its patterns and colours. Observe compares it with what each
// printer earns already. Without a merchandise manager it is 1.
float AutoplayBot::BestDesignValue() const {
    const MerchandiseSelectionManager* merchManager = MerchandiseSelectionManager::Instance.Get();
    if (!merchManager) return 1.0f;
    float tier = 0.0f;
    const auto& presets = merchManager->merchandisePresets;
    for (auto& ref : m_merch) {
        const SelectableMerch* m = ref.Get();
        if (!m || !m->Unlocked() || m->index < 0 || static_cast<size_t>(m->index) >= presets.size())
            continue;
        if (const auto& preset = presets[static_cast<size_t>(m->index)])
            tier = std::max(tier, preset->saleValue);
    }
    // The bot paints each turn in another colour.
    const Orvane::GameManager* game = Orvane::GameManager::Instance.Get();
    const int patterns = game ? std::max(1, game->patternsCount) : 1;
    const PatternColorSelectionManager* colors = m_colorManager.Get();
    const int offered = colors ? static_cast<int>(colors->colors.size()) : 1;
    Orvane::PrintSystem::PrintDesign design;
    for (int i = 0; i < patterns; ++i) {
        design.patterns.push_back(0);
        // Colours repeat once they run out: 3 patterns with 2 colours give 0, 1, 0, so two
        // distinct colours. The lower limit of 1 avoids a remainder by zero when no colours are
        // offered.
        design.colors.push_back(i % std::max(1, offered));
    }
    const auto* values = Orvane::PrintSystem::DesignValues::Instance.Get();
    const float factor = values ? values->DesignFactor(patterns, design.DistinctColors()) : 1.0f;
    return std::max(tier, 1.0f) * factor;
}

// --- The idle mode -----------------------------------------------------------------------------

const Spot* AutoplayBot::FindSpot(const std::vector<Spot>& spots, uint32_t key) const {
    // The pointer leads into the given list, so it must not be kept beyond the next Observe.
    for (const Spot& s : spots)
        if (s.key == key) return &s;
    return nullptr;
}

void AutoplayBot::StartGoal(const Goal& goal) {
    m_goal = goal;
    // The goal keeps its own copy of the spot, because Observe drops a spot whose remaining price
    // exceeds the money, and the goal must not lose its target for that.
    if (goal.kind == GoalKind::PayAtSpot) m_paySpotGoal = {goal.position, 0, goal.key};
    // The order is fixed when the walk begins, as Observe may settle on another one on the way.
    // Any other printer gets an empty intent, so that it does not paint the order's design.
    if (goal.kind == GoalKind::DesignPrinter)
        m_intent = goal.key == m_orderZoneKey ? m_orderIntent : Intent{};
    m_phase = Phase::Walk;
    // All the goal's clocks start together; the load is noted as well, so that a later drop shows
    // that a shelf has taken shirts.
    m_goalStart = m_phaseStart = m_lastCheck = m_lastProgress = m_now;
    m_carriedMark = m_view.carried;
    m_sawPrinting = false;
    m_clickedSomething = false;
    if (goal.kind != GoalKind::None) m_walk.Start(m_nav, m_view.player, goal.position);
    char line[128];
    std::snprintf(line, sizeof line, "goal %s at %.1f,%.1f (carrying %d of %d, money %d)",
                  std::string(GoalName(goal.kind)).c_str(), goal.position.x, goal.position.z,
                  m_view.carried, m_view.capacity, Money());
    Trace(line);
}

// Ends the goal and, if blockFor is above zero, puts its kind and key on the blocked list for that
// many seconds. A failed goal at a zone first goes through the Leave phase; any other is cleared
// at once.
void AutoplayBot::FinishGoal(bool failed, double blockFor) {
    if (failed) Trace(std::string("gave up ") + std::string(GoalName(m_goal.kind)));
    if (blockFor > 0.0) {
        // Entries that have run out are removed whenever a new one is added, which keeps the list
        // short.
        std::erase_if(m_blocked, [&](const Blocked& b) { return b.until <= m_now; });
        m_blocked.push_back({m_goal.kind, m_goal.key, m_now + blockFor});
    }
    const bool zone = m_goal.kind == GoalKind::DesignPrinter ||
                      m_goal.kind == GoalKind::BuyUpgrades || m_goal.kind == GoalKind::Supervise ||
                      m_goal.kind == GoalKind::PayAtSpot;
    if (failed && zone) {
        // A zone acts once per visit: step out of it so the next visit counts afresh.
        m_phase = Phase::Leave;
        m_phaseStart = m_now;
        const glm::vec3 from = m_view.player;
        // By default the player steps 2.5 metres along x. The four directions are tried in turn,
        // and the first one with a point on the navigation mesh replaces the default.
        m_leaveTo = from + glm::vec3(2.5f, 0.0f, 0.0f);
        glm::vec3 onMesh;
        for (const glm::vec3 offset : {glm::vec3(2.5f, 0, 0), glm::vec3(-2.5f, 0, 0),
                                       glm::vec3(0, 0, -2.5f), glm::vec3(0, 0, 2.5f)}) {
            if (m_nav && m_nav->NearestPoint(from + offset, onMesh, 0.5f)) {
                m_leaveTo = onMesh;
                break;
            }
        }
        m_walk.Start(m_nav, from, m_leaveTo);
        // The goal is left in place here: PlayIdle clears it once the player has stepped away, and
        // until then no new one is chosen.
        return;
    }
    m_goal = Goal{};
}

void AutoplayBot::PlayIdle(float dt) {
    // First, because everything below decides from m_view.
    Observe();
    // A panel over the store is closed first, as a person would before playing on.
    for (const auto& ref : m_dismissButtons)
        if (Clickable(ref.Get())) {
            // The player stands still while a panel is up, even in frames when the next press is
            // not allowed yet.
            m_input->FeedStick(glm::vec2(0.0f));
            if (CanPress()) Press(*ref);
            return;
        }
    if (!m_player.Get()) {
        m_input->FeedStick(glm::vec2(0.0f));
        return;
    }
    // A waiting daily gift is taken at once; the walk goes on meanwhile.
    if (const auto* gift = Orvane::Goals::DailyGift::Instance.Get())
        if (const Engine::Button* claim = gift->claimButton.Get();
            claim && Clickable(claim) && CanPress())
            Press(*claim);
    // Stepping away ends on arrival or after 5 seconds, so a blocked way cannot hold the bot. The
    // next goal is chosen in the following frame.
    if (m_phase == Phase::Leave) {
        glm::vec2 stick = m_walk.Step(m_nav, m_view.player, CameraYaw(), ZONE_ARRIVE, dt);
        if (m_walk.Arrived() || m_now - m_phaseStart > 5.0) {
            m_goal = Goal{};
            m_phase = Phase::Walk;
            stick = glm::vec2(0.0f);
        }
        m_input->FeedStick(stick);
        return;
    }
    // A goal chosen here is also stepped in the same frame. When ChooseGoal finds nothing, the
    // stick stays centred.
    if (m_goal.kind == GoalKind::None) {
        const Goal next = ChooseGoal(m_view, m_blocked, m_now);
        if (next.kind != GoalKind::None) StartGoal(next);
    }
    glm::vec2 stick(0.0f);
    if (m_goal.kind != GoalKind::None && !StepGoal(dt, stick)) stick = glm::vec2(0.0f);
    m_input->FeedStick(stick);
}

// Runs the current goal for one frame; false when it ended this frame.
bool AutoplayBot::StepGoal(float dt, glm::vec2& stick) {
    const WorldView& v = m_view;
    const float yaw = CameraYaw();
    // Counts from the start of the goal, not of the phase, so going back from acting to walking
    // does not renew the time limit.
    const double inGoal = m_now - m_goalStart;
    const bool printing = m_sawPrinting;

    // The target may have moved or gone (a pile picked clean, a zone removed).
    const Spot* spot = nullptr;
    switch (m_goal.kind) {
        case GoalKind::Supervise:
            spot = FindSpot(v.counterZones, m_goal.key);
            break;
        case GoalKind::DesignPrinter:
            spot = FindSpot(v.printerZones, m_goal.key);
            break;
        case GoalKind::PickShirts:
            spot = FindSpot(v.shirtPiles, m_goal.key);
            break;
        case GoalKind::StockShelf:
            spot = FindSpot(v.shelves, m_goal.key);
            break;
        case GoalKind::BuyUpgrades:
            spot = v.hasUpgradeZone ? &v.upgradeZone : nullptr;
            break;
        case GoalKind::PayAtSpot:
            spot = &m_paySpotGoal;
            break;
        case GoalKind::None:
            return false;
    }
    // Losing the target counts as a normal end, without a block: a pile was emptied, or Observe no
    // longer lists a printer whose design is good enough.
    if (!spot) {
        // A designed printer's zone is removed on the way back from the printing mode: success.
        FinishGoal(false, 0.0);
        return false;
    }
    // The path is planned again only when the target has moved more than 0.4 metres, so small
    // shifts do not restart the walk every frame.
    if (Flat(spot->position, m_walk.Goal()) > 0.4f) m_walk.Start(m_nav, v.player, spot->position);

    const float arrive = m_goal.kind == GoalKind::StockShelf   ? SHELF_ARRIVE
                         : m_goal.kind == GoalKind::PickShirts ? SHIRT_ARRIVE
                                                               : ZONE_ARRIVE;
    if (m_phase == Phase::Walk) {
        stick = m_walk.Step(m_nav, v.player, yaw, arrive, dt);
        // Beside a shelf the body may stop short of the centre; close enough is in reach.
        const bool shelfReached = m_goal.kind == GoalKind::StockShelf && v.carried < m_carriedMark;
        // Acting begins in this same frame, since the code below runs on once the phase has
        // changed. The load is noted again so that progress at a shelf is measured from arrival.
        if (m_walk.Arrived() || shelfReached) {
            m_phase = Phase::Act;
            m_phaseStart = m_lastProgress = m_now;
            m_carriedMark = v.carried;
            stick = glm::vec2(0.0f);
        } else if (inGoal > GOAL_TIMEOUT) {
            FinishGoal(true, BLOCK_SECONDS);
            return false;
        }
        // The stack can fill up on the way, from shirts passed before the target is reached. A
        // capacity of 0 means no carrier is known and must not count as full.
        if (m_goal.kind == GoalKind::PickShirts && v.capacity > 0 && v.carried >= v.capacity) {
            FinishGoal(false, 0.0);
            return false;
        }
        if (m_phase == Phase::Walk) return true;
    }

    // Acting on the spot: keep standing inside (nudged back when pushed off).
    const double acting = m_now - m_phaseStart;
    // The extra 0.3 metres keeps the bot from switching back and forth at the edge: at a zone it
    // arrives within 0.3 and walks back beyond 0.6. A shelf is exempt, as it may start taking
    // shirts from further away.
    if (Flat(v.player, spot->position) > arrive + 0.3f && m_goal.kind != GoalKind::StockShelf) {
        m_phase = Phase::Walk;
        m_walk.Start(m_nav, v.player, spot->position);
        return true;
    }
    switch (m_goal.kind) {
        case GoalKind::Supervise: {
            // The quiet time at the counter runs only while nobody is counted there; a cashier's
            // first two customers do not count.
            if (spot->count > 0) m_lastProgress = m_now;
            // Served everyone: stay a moment for a customer on the way, then look again.
            const bool wanted = ChooseGoal(v, m_blocked, m_now).kind != GoalKind::Supervise ||
                                ChooseGoal(v, m_blocked, m_now).key != m_goal.key;
            // The wanted flag is true when ChooseGoal would now pick something else. If it would
            // choose this same counter again, the bot simply stays.
            if (spot->count == 0 && m_now - m_lastProgress > 1.5 && wanted) {
                FinishGoal(false, 0.0);
                return false;
            }
            // After two minutes the counter is left and blocked even with customers waiting, so
            // that other goals get their turn.
            if (acting > 120.0) {
                FinishGoal(true, BLOCK_SECONDS);
                return false;
            }
            return true;
        }
        case GoalKind::BuyUpgrades: {
            const UpgradeBase* next = NextUpgrade();
            const auto* nextUi = next ? next->upgradeButton.Get() : nullptr;
            const Engine::Button* best = nextUi ? nextUi->button.Get() : nullptr;
            // Only the button of the upgrade NextUpgrade picks is pressed, and only with enough
            // money. While it cannot be clicked the bot waits, up to the limit below.
            if (!v.upgradeAffordable || !Clickable(best)) best = nullptr;
            if (best && CanPress()) {
                Press(*best);
                m_clickedSomething = true;
                m_lastProgress = m_now;
            }
            // Done once nothing is left to buy for a moment after the panel came up.
            if (!v.upgradeAffordable && m_now - m_lastProgress > 1.0) {
                // A normal end, so the player does not step away; the short block keeps the bot
                // from choosing the zone again at once.
                FinishGoal(false, 3.0);
                return false;
            }
            if (acting > 12.0) {
                // A visit that bought something is blocked for 3 seconds, one that never got to
                // press a button for 20.
                FinishGoal(true, m_clickedSomething ? 3.0 : 20.0);
                return false;
            }
            return true;
        }
        case GoalKind::DesignPrinter: {
            if (printing) {
                // Back from the printing mode the zone goes with the design; one that stays
                // means the visit did not reach its printer.
                if (m_now - m_idleSince > 5.0) {
                    FinishGoal(true, BLOCK_SECONDS);
                    return false;
                }
                return true;
            }
            for (auto& ref : m_toPrintingButtons) {
                if (Clickable(ref.Get()) && CanPress()) {
                    // Only one button is pressed per frame; the mode changes later, when Feed sees
                    // another main camera.
                    Press(*ref.Get());
                    HoldPresses();
                    m_clickedSomething = true;
                    break;
                }
            }
            const ActivatePrinterZone* zone = nullptr;
            for (auto& ref : m_printerZones)
                if (ref.Get() && ref->GetGameObject().SlotIndex() == m_goal.key) zone = ref.Get();
            // The allowance is the zone's own waiting time plus 8 seconds, or 10 seconds in all
            // when the zone is not found.
            const double dwell = zone ? zone->duration : 2.0;
            if (acting > dwell + 8.0) {
                FinishGoal(true, BLOCK_SECONDS);
                return false;
            }
            return true;
        }
        case GoalKind::PickShirts: {
            if (v.capacity > 0 && v.carried >= v.capacity) {
                FinishGoal(false, 0.0);
                return false;
            }
            // Walk on to the nearest landed shirt of the pile until it is gone or the stack full.
            m_phase = Phase::Walk;
            // The time limit covers the whole pile, not each shirt, because the goal's start does
            // not change between shirts.
            if (inGoal > GOAL_TIMEOUT) {
                FinishGoal(true, BLOCK_SECONDS);
                return false;
            }
            return true;
        }
        case GoalKind::PayAtSpot: {
            const Orvane::Zones::PaySpot* paying = nullptr;
            for (auto& ref : m_paySpots)
                if (ref.Get() && ref->GetGameObject().SlotIndex() == m_goal.key) paying = ref.Get();
            // Read from the zone itself and not from m_view, where a spot that is being paid may
            // no longer be listed.
            if (!paying || !paying->Shown() || paying->IsPaid()) {
                // Bought: step off, so that a spot offered in its place is paid on a fresh visit.
                FinishGoal(true, 0.5);
                return false;
            }
            if (paying->Paying()) m_lastProgress = m_now;
            // The visit ends when no payment has been under way for a second, or after 20 seconds
            // in any case. It counts as failed, so the player steps off the spot before trying
            // again.
            if (m_now - m_lastProgress > 1.0 || acting > 20.0) {
                FinishGoal(true, 5.0);
                return false;
            }
            return true;
        }
        case GoalKind::StockShelf: {
            // Each shirt the shelf takes restarts the waiting time, so a slow but steady unloading
            // is not cut short.
            if (v.carried < m_carriedMark) {
                m_carriedMark = v.carried;
                m_lastProgress = m_now;
            }
            if (v.carried == 0) {
                FinishGoal(false, 0.0);
                return false;
            }
            if (m_now - m_lastProgress > 1.5) {
                // Out of reach where it stands: push on towards the shelf's centre for a while.
                stick = StickTowards(v.player, spot->position, yaw);
                if (m_now - m_lastProgress > 4.0) {
                    FinishGoal(true, BLOCK_SECONDS);
                    return false;
                }
            }
            return true;
        }
        case GoalKind::None:
            break;
    }
    return false;
}

// --- The summary
// -----------------------------------------------------------------------------------

std::string AutoplayBot::Summary() const {
    // The null pointer passed in only carries the upgrade's type. The bot's own list is searched
    // first, then the world, and "-" stands for an upgrade that is in neither.
    auto level = [&](auto* typeTag) -> std::string {
        using T = std::remove_pointer_t<decltype(typeTag)>;
        for (auto& ref : m_upgrades)
            if (const auto* u = dynamic_cast<const T*>(ref.Get())) return std::to_string(u->level);
        if (const T* u = m_world.FindObjectOfType<T>()) return std::to_string(u->level);
        return "-";
    };
    char time[32];
    std::snprintf(time, sizeof time, "%.2f", m_world.GetTime().elapsed);
    const Orvane::GameManager* gm = Orvane::GameManager::Instance.Get();
    // The result is a single line of name and value pairs. The money is "-" without a game
    // manager, and the orders part is left out when there is no order board.
    return std::string("autoplay: time=") + time + " sales=" + std::to_string(m_sales) +
           " money=" + (gm ? std::to_string(gm->money) : std::string("-")) + " levels=capacity:" +
           level(static_cast<Orvane::UpgradeSystem::UpgradeCapacity*>(nullptr)) +
           ",patterns:" + level(static_cast<Orvane::UpgradeSystem::UpgradePatterns*>(nullptr)) +
           ",popularity:" + level(static_cast<Orvane::UpgradeSystem::UpgradePopularity*>(nullptr)) +
           ",storesize:" + level(static_cast<Orvane::UpgradeSystem::UpgradeStoreSize*>(nullptr)) +
           " speeds=walk:" + level(static_cast<Orvane::UpgradeSystem::UpgradeWalkSpeed*>(nullptr)) +
           ",print:" + level(static_cast<Orvane::UpgradeSystem::UpgradePrintPace*>(nullptr)) +
           (Orvane::Goals::OrderBoard::Instance
                ? " orders=" + std::to_string(Orvane::Goals::OrderBoard::Instance->Filled())
                : std::string());
}

// Lists the hires in the order the bot noticed them, with the time rounded to whole seconds: a
// Cashier at 12.3 and a Stocker at 40.6 give "autoplay: hired Cashier@12s,Stocker@41s".
std::string AutoplayBot::Hires() const {
    std::string line = "autoplay: hired ";
    if (m_hires.empty()) return line + "none";
    char at[48];
    for (size_t i = 0; i < m_hires.size(); ++i) {
        std::snprintf(at, sizeof at, "@%.0fs", m_hires[i].second);
        line += (i ? "," : "") + m_hires[i].first + at;
    }
    return line;
}

}  // namespace App::Autoplay
