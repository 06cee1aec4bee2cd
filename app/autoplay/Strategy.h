#pragma once
// What the bot does next, decided from a plain picture of the store, as a person would play:
// serve waiting customers, spend money on upgrades and on helpers (the cheaper first; once the
// upgrades panel has nothing left, the helpers' levels even before the queues), give every
// printer a design, carry printed shirts to the shelves, and otherwise wait by a counter for
// customers.

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace App::Autoplay {

// One place of interest: where it is, how much it holds (shirts, queued customers), and a key
// that stays the same for the same scene object (its object slot).
struct Spot {
    glm::vec3 position{0.0f};
    int count = 0;
    uint32_t key = 0;
};

// The store as the bot sees it in one frame of the idle mode.
struct WorldView {
    glm::vec3 player{0.0f};
    int carried = 0;
    int capacity = 0;
    std::vector<Spot> printerZones;  // activation zones of printers still without a design
    std::vector<Spot> shirtPiles;    // landed shirts per printer: the nearest one, and how many
    std::vector<Spot> shelves;       // active shelves, count = shirts on them
    std::vector<Spot> counterZones;  // zones of active counters, count = customers queued
    bool hasUpgradeZone = false;
    Spot upgradeZone;
    bool upgradeAffordable = false;  // some upgrade is not maxed and its price is covered
    int upgradePrice = 0;            // of the upgrade the bot buys next (0: none left)
    std::vector<Spot> hireSpots;  // spots that hire a helper the money covers, count = coins left
    std::vector<Spot> helperUpgradeSpots;  // spots that sell a helper's next level, likewise
    int stockers = 0;                      // hired stockers at work
};

enum class GoalKind : uint8_t {
    None,
    Supervise,
    BuyUpgrades,
    DesignPrinter,
    PickShirts,
    StockShelf,
    PayAtSpot
};
std::string_view GoalName(GoalKind kind);

struct Goal {
    GoalKind kind = GoalKind::None;
    uint32_t key = 0;  // the Spot's key
    glm::vec3 position{0.0f};
    bool operator==(const Goal& o) const { return kind == o.kind && key == o.key; }
};

// A goal that recently failed, left alone until `until` (seconds of game time).
struct Blocked {
    GoalKind kind;
    uint32_t key;
    double until;
};

// A shelf with this many shirts is stocked well enough; the bot brings more to others first and
// otherwise keeps what it carries, as a shopkeeper would rather than burying the shelf.
constexpr int SHELF_STOCKED = 20;

// The next goal for the idle mode; `now` is the game time, for the blocked list.
Goal ChooseGoal(const WorldView& view, const std::vector<Blocked>& blocked, double now);

}  // namespace App::Autoplay
