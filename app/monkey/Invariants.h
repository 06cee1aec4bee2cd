#pragma once
// What must hold in every frame of the shipped game, whatever the player does. The checker reads
// the world after a frame and reports the first rule it finds broken; it only reads (it keeps its
// own memory of earlier frames), so a checked run plays exactly as an unchecked one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"

namespace Engine {
class Camera;
class Canvas;
class Component;
class GameObject;
class Image;
class Joystick;
class Material;
class World;
}  // namespace Engine
namespace Orvane::StoreSystem::Printers {
class PrinterController;
}
namespace Orvane::PrintSystem::Patterns {
class PatternColorSelectionManager;
}

namespace Orvane::Zones {
class PaySpot;
}

namespace App::Monkey {

// The rules, by the names a breach reports.
namespace Invariant {
inline constexpr std::string_view MONEY_NEGATIVE = "money-non-negative";
inline constexpr std::string_view MONEY_CHANGE = "money-by-sale-or-purchase";
inline constexpr std::string_view FINITE_TRANSFORMS = "finite-transforms";
inline constexpr std::string_view INSIDE_SOLID = "character-outside-solids";
inline constexpr std::string_view OFF_FLOOR = "character-on-walkable-floor";
inline constexpr std::string_view FLOOR_GAP = "customer-feet-on-floor";
inline constexpr std::string_view CUSTOMER_STUCK = "customer-progress";
inline constexpr std::string_view ONE_CAMERA = "one-world-camera";
inline constexpr std::string_view ONE_HUD = "one-mode-hud";
inline constexpr std::string_view CUSTOMER_LIMIT = "customers-within-limit";
inline constexpr std::string_view SHIRT_LIMIT = "shirts-within-limits";
inline constexpr std::string_view OBJECT_LIMIT = "objects-bounded";
inline constexpr std::string_view TWEEN_LIMIT = "tweens-bounded";
inline constexpr std::string_view TIMER_LIMIT = "timers-bounded";
inline constexpr std::string_view PIECE_LIMIT = "pattern-pieces-within-patterns";
inline constexpr std::string_view PRINTING_VISIT = "printing-visit-completes";
inline constexpr std::string_view HELPER_STUCK = "helper-progress";
inline constexpr std::string_view HELPER_STACK = "helper-carries-its-own-shirts";
inline constexpr std::string_view SALE_SUPERVISED = "sale-at-a-tended-counter";
}  // namespace Invariant
// Every rule name, in the order the checker tries them.
const std::vector<std::string_view>& InvariantNames();

// Tells whether a screen-covering fade of the game runs (its image partly or fully opaque). Finds
// the fades through the managers that own them; remembers the one manager that has no global
// access, looked up again now and then while missing.
class TransitionWatch {
public:
    bool Covering(const Engine::World& world);

private:
    Engine::Ref<Orvane::PrintSystem::Patterns::PatternColorSelectionManager> m_colorManager;
    int64_t m_lookedUpAt = -1000000;
};

struct Breach {
    std::string invariant;  // one of Invariant::...
    std::string detail;     // what was seen, in a sentence
    int64_t frame = 0;
    double time = 0.0;  // seconds of game time
};

struct InvariantLimits {
    double customerStillSeconds = 60.0;  // a live customer changes phase or place within this
    double helperStillSeconds = 8.0;     // a helper on its way moves within this
    float customerStillMetres = 0.05f;   // moving less than this is standing still
    double visitSeconds = 600.0;         // a printing visit ends within this
    float floorReach = 0.5f;             // metres a character may stand off the walkable mesh
    float floorGap = 0.05f;              // metres a customer's feet may be above or below the floor
    float bodyCoreRadius = 0.1f;         // metres of a character's core that no solid may hold
    float bodyCoreHeight = 0.9f;         // metres above the feet of that core
    // Growth allowed over the counts at the first check, beyond what shirts and customers
    // explain (objects, tweens and timers of effects, emojis, a printing visit's pieces).
    int objectSlack = 400;
    int tweenSlack = 300;
    int timerSlack = 60;
    // What one shirt or one customer may hold at once.
    int tweensPerShirt = 3;
    int tweensPerCustomer = 10;
    int timersPerCustomer = 3;
};

class InvariantChecker {
public:
    explicit InvariantChecker(Engine::World& world, InvariantLimits limits = {});
    // Rules that are still followed but never reported (while a known fault awaits its fix).
    void Ignore(std::vector<std::string> names) { m_ignored = std::move(names); }
    ~InvariantChecker();

    // Checks the world as a frame left it; the first breach, if any. Call once per frame.
    std::optional<Breach> Check();

    // Sales seen so far (a customer's counter phase ending in payment).
    int Sales() const { return m_sales; }
    int Purchases() const { return m_purchases; }
    int PrintingVisits() const { return m_visits; }

private:
    enum class Kind : uint8_t {
        Other,
        Shirt,
        Customer,
        Camera,
        Shelf,
        Joystick,
        IdleCamera,
        PrintCamera,
        Player,
        Helper,
        PaySpot
    };
    Kind KindOf(const Engine::Component& c);
    void Scan();
    std::optional<std::string> CheckMoney();
    std::optional<std::string> CheckTransforms();
    std::optional<std::string> CheckCharacterSolids();
    std::optional<std::string> CheckCharacterFloor();
    std::optional<std::string> CheckCustomerFeet();
    std::optional<std::string> CheckPieces();
    std::optional<std::string> CheckCustomersProgress();
    std::optional<std::string> CheckCameras();
    std::optional<std::string> CheckHud();
    std::optional<std::string> CheckCustomerLimit();
    std::optional<std::string> CheckShirtLimit();
    std::optional<std::string> CheckObjectLimit();
    std::optional<std::string> CheckTweenLimit();
    std::optional<std::string> CheckTimerLimit();
    std::optional<std::string> CheckPrintingVisit();
    std::optional<std::string> CheckHelpersProgress();
    std::optional<std::string> CheckHelperStacks();
    std::optional<std::string> CheckSalesTended();
    bool InTransition() { return m_transitions.Covering(m_world); }
    // The characters to place: the player and the live customers, with a name for messages.
    struct Character {
        const Engine::GameObject* object;
        std::string name;
    };
    std::vector<Character> Characters() const;

    Engine::World& m_world;
    InvariantLimits m_limits;
    std::vector<std::string> m_ignored;
    std::unordered_map<const std::type_info*, Kind> m_kinds;  // one type test per class
    int64_t m_checks = 0;
    double m_now = 0.0;

    // This frame's census.
    struct Census {
        size_t objects = 0;
        size_t objectsInShirts = 0;
        size_t objectsInCustomers = 0;
        int shirts = 0;
        int shelved = 0;                                   // shirts the shelves count as theirs
        std::vector<const Engine::GameObject*> customers;  // creation order
        std::vector<const Engine::GameObject*> helpers;    // hired ones, creation order
        int64_t paidIntoSpots = 0;                         // coins, over every pay spot
        std::vector<const Engine::Camera*> drawingCameras;
        const Engine::GameObject* badTransform = nullptr;
    } m_census;
    // Pieces found once (kept while they live).
    Engine::Ref<Engine::GameObject> m_player;
    Engine::Ref<Engine::Joystick> m_joystick;
    Engine::Ref<Engine::Camera> m_idleCamera;
    Engine::Ref<Engine::Camera> m_printCamera;
    Engine::Ref<Engine::GameObject> m_studio;
    Engine::Ref<Engine::Canvas> m_studioCanvas;
    TransitionWatch m_transitions;

    // Money and what explains its changes.
    bool m_moneyKnown = false;
    int32_t m_money = 0;
    int64_t m_collected = 0;  // the progress manager's collected takings when last seen
    std::vector<int32_t> m_levels, m_costs;  // per upgrade in the manager's list
    int m_sales = 0;
    int m_purchases = 0;
    int m_salesThisFrame = 0;
    // What this frame's sales can earn together: each one's draw range times its shirt's value.
    int64_t m_saleLowThisFrame = 0, m_saleHighThisFrame = 0;
    // What the rewards (orders, gifts, milestones) had paid out by the last frame.
    int64_t m_rewardsPaid = 0;
    int64_t m_ordersFilled = 0;
    int64_t m_ordersPaidBefore = 0;
    struct Rewards {
        int64_t paid = 0;  // every reward paid out, orders included
        int64_t ordersPaid = 0;
        int64_t ordersFilled = 0;
    };
    Rewards RewardsNow() const;

    // Customers: phase, where they stood and since when.
    struct Track {
        uint32_t phase = 0;
        glm::vec3 anchor{0.0f};
        double since = 0.0;
        bool inCounterPhase = false;
    };
    std::unordered_map<uint64_t, Track> m_tracks, m_nextTracks;
    // Helpers: where they stood and since when; counters that sold at the end of last frame.
    std::unordered_map<uint64_t, Track> m_helperTracks, m_nextHelperTracks;
    std::vector<const void*> m_sellingCounters, m_nextSellingCounters;
    std::vector<const void*> m_saleCounters;  // counters whose customer paid this frame
    int64_t m_paidIntoSpots = -1;

    // Counts at the first check.
    bool m_baselineTaken = false;
    size_t m_baseObjects = 0;
    size_t m_baseTweens = 0;
    size_t m_baseTimers = 0;
    int m_baseShirts = 0;

    // The printing visit under way.
    bool m_printing = false;
    double m_visitStart = 0.0;
    Engine::Ref<Orvane::StoreSystem::Printers::PrinterController> m_visitPrinter;
    const Engine::Material* m_design = nullptr;  // compared by identity only, never read
    std::weak_ptr<Engine::Material> m_designAlive;
    int m_visits = 0;
};

}  // namespace App::Monkey
