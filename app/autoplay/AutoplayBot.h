#pragma once
// The autoplay bot: plays the game through the inputs a person has. Each frame it reads the
// world (positions, carried shirts, queues, money, which buttons can be pressed) and acts only
// through Engine::Input: the stick axes, taps at pixels and clicks on buttons by object path,
// which the UI routes through the real pointer path. Install its Feed as (part of) the input
// feeder; it is deterministic for a seed in headless runs.

#include <cstdint>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "app/autoplay/Steering.h"
#include "app/autoplay/Strategy.h"
#include "engine/core/Object.h"

namespace Engine {
class Button;
class Camera;
class Collider;
class Component;
class GameObject;
class Input;
class NavigationWorld;
class World;
}  // namespace Engine
namespace Orvane::Zones {
class ActivatePrinterZone;
class PaySpot;
class StoreCounterZone;
class UpgradeZone;
}  // namespace Orvane::Zones
namespace Orvane::StoreSystem::StackSystem {
class Carrier;
class ShelfController;
class StackableShirt;
}  // namespace Orvane::StoreSystem::StackSystem
namespace Orvane::UpgradeSystem {
class UpgradeBase;
}
namespace Orvane::Staff {
class StaffMember;
class HelperUpgrade;
}  // namespace Orvane::Staff
namespace Orvane::PrintSystem::Selections {
class SelectableMerch;
}
namespace Orvane::PrintSystem::Patterns {
class ButtonUI;
class PatternColorSelectionManager;
}  // namespace Orvane::PrintSystem::Patterns

namespace App::Autoplay {

class AutoplayBot {
public:
    // Seconds between two presses of the bot (a person's pace; also lets slides and fades move).
    static constexpr double PRESS_INTERVAL = 0.3;
    // Seconds without presses after one that ends a stage.
    static constexpr double STAGE_HOLD = 2.0;
    // A designed printer is designed again once the bot can make a design this much dearer.
    static constexpr float REDESIGN_GAIN = 1.25f;

    explicit AutoplayBot(Engine::World& world);

    // Writes every goal and press to the log as it happens (PRINTSHOP_AUTOPLAY_TRACE=1 turns it
    // on for printshop runs).
    void SetTrace(bool on) { m_trace = on; }

    // One frame of play: reads the world, then feeds the input. Call in the input phase.
    void Feed(Engine::Input& input);

    // `autoplay: time=<s> sales=<n> money=<m>
    // levels=capacity:<l>,patterns:<l>,popularity:<l>,storesize:<l> speeds=walk:<l>,print:<l>
    // orders=<n>`
    std::string Summary() const;
    // `autoplay: hired <name>@<s>,...` in the order the helpers were hired ("none" before any).
    std::string Hires() const;

    // --- For tests and the log ------------------------------------------------------------
    const Goal& CurrentGoal() const { return m_goal; }
    int Sales() const { return m_sales; }
    int PrintingVisits() const { return m_printingVisits; }
    int Presses() const { return m_presses; }
    const WorldView& View() const { return m_view; }
    // The button presses made so far, as "click <path>" or "tap <x>,<y>" lines.
    const std::vector<std::string>& PressLog() const { return m_pressLog; }

private:
    enum class Phase : uint8_t { Walk, Act, Leave };

    // --- Reading the world -------------------------------------------------------------------
    // What the census looks for, decided once per component class.
    enum class Kind : uint8_t {
        Other,
        PrinterZone,
        CounterZone,
        UpgradeZone,
        Shelf,
        Shirt,
        Upgrade,
        Button,
        ChoiceButton,
        Merch,
        ColorManager,
        Player,
        IdleCamera,
        PaySpot,
        Staff,
        HelperUpgrade
    };
    static Kind KindOf(Engine::Component& c);
    std::unordered_map<const std::type_info*, Kind> m_kinds;  // type_info objects are unique
    void Census();  // finds the scene's pieces by component type (every few frames)
    void Observe();
    void ObservePiles();  // fills m_view from the pieces found
    bool InIdleMode() const;
    // The upgrade to buy next: the lowest level first (so every kind gets bought), then the
    // cheapest, then list order; null when all are maxed.
    const Orvane::UpgradeSystem::UpgradeBase* NextUpgrade() const;
    float CameraYaw() const;
    // The value of the dearest design the bot can make now (merchandise tier times design).
    float BestDesignValue() const;
    // The button among `buttons` that chooses entry `index` of its stage; null when none does.
    static const Engine::Button* ByIndex(const Engine::Button* const* buttons, int count,
                                         int index);

    // A design the bot means to make for an order: the order's merchandise, and its patterns in
    // their colours in the first turns.
    struct Intent {
        bool active = false;
        int merchandise = 0;
        std::vector<int> patterns, colors;
    };
    Intent m_intent;       // of the printing visit in progress
    Intent m_orderIntent;  // for the printer zone below, as last seen
    uint32_t m_orderZoneKey = 0;
    glm::vec3 PlayerPosition() const;
    int Money() const;

    // --- Acting --------------------------------------------------------------------------------
    // A button a person could press now: shown, interactable, on screen and not covered.
    bool Clickable(const Engine::Button* button) const;
    // Presses a clickable button: by its object path, or by a tap on its centre when the path
    // names another object first.
    void Press(const Engine::Button& button);
    void TapAt(glm::vec2 pixel);
    bool CanPress() const;
    // A press that ends a stage starts a fade; nothing more is pressed while it runs, so the
    // same button is not pressed twice on its way out.
    void HoldPresses() { m_holdUntil = m_now + STAGE_HOLD; }

    // --- Deciding ------------------------------------------------------------------------------
    void PlayIdle(float dt);
    void PlayPrinting();
    void StartGoal(const Goal& goal);
    void FinishGoal(bool failed, double blockFor);
    bool StepGoal(float dt, glm::vec2& stick);
    const Spot* FindSpot(const std::vector<Spot>& spots, uint32_t key) const;

    Engine::World& m_world;
    Engine::Input* m_input = nullptr;
    Engine::NavigationWorld* m_nav = nullptr;
    int64_t m_frame = 0;
    double m_now = 0.0;

    // Scene pieces, refreshed by the census.
    Engine::Ref<Engine::GameObject> m_player;
    Engine::Ref<Orvane::StoreSystem::StackSystem::Carrier> m_carrier;
    Engine::Ref<Engine::Camera> m_idleCamera;
    std::vector<Engine::Ref<Orvane::Zones::ActivatePrinterZone>> m_printerZones;
    std::vector<Engine::Ref<Orvane::Zones::StoreCounterZone>> m_counterZones;
    Engine::Ref<Orvane::Zones::UpgradeZone> m_upgradeZone;
    std::vector<Engine::Ref<Orvane::Zones::PaySpot>> m_paySpots;
    std::vector<Engine::Ref<Orvane::Staff::StaffMember>> m_staff;
    std::vector<Engine::Ref<Orvane::Staff::HelperUpgrade>> m_helperUpgrades;
    std::vector<std::pair<std::string, double>> m_hires;  // helper's object name, game time
    std::vector<Engine::Ref<Orvane::StoreSystem::StackSystem::ShelfController>> m_shelves;
    std::vector<Engine::Ref<Orvane::StoreSystem::StackSystem::StackableShirt>> m_shirts;
    std::vector<Engine::Ref<Orvane::UpgradeSystem::UpgradeBase>> m_upgrades;
    std::vector<Engine::Ref<Engine::Button>> m_toPrintingButtons;  // call GoToPrinting
    // Close a panel that covers the store (settings, a reset's question, the welcome back),
    // in the order they are tried.
    std::vector<Engine::Ref<Engine::Button>> m_dismissButtons;
    std::vector<Engine::Ref<Engine::Button>> m_continueButtons;       // call ContinueWithSelection
    std::vector<Engine::Ref<Engine::Button>> m_patternFinishButtons;  // call FinishedSelection
    std::vector<Engine::Ref<Engine::Button>> m_colorFinishButtons;    // call FinishedColorSelection
    std::vector<Engine::Ref<Orvane::PrintSystem::Patterns::ButtonUI>> m_choiceButtons;
    std::vector<Engine::Ref<Orvane::PrintSystem::Selections::SelectableMerch>> m_merch;
    Engine::Ref<Orvane::PrintSystem::Patterns::PatternColorSelectionManager> m_colorManager;

    WorldView m_view;
    std::vector<Blocked> m_blocked;

    // The goal of the idle mode and its progress.
    Goal m_goal;
    Phase m_phase = Phase::Walk;
    double m_goalStart = 0.0;
    double m_phaseStart = 0.0;
    double m_lastCheck = 0.0;
    double m_lastProgress = 0.0;
    int m_carriedMark = 0;
    bool m_sawPrinting = false;
    bool m_clickedSomething = false;
    glm::vec3 m_leaveTo{0.0f};
    Spot m_paySpotGoal;  // the spot being paid: it leaves the view once the money is under its rest
    PathFollower m_walk;

    // The printing mode's choices of the current stage.
    bool m_patternPicked = false;
    bool m_colorPicked = false;
    double m_pickTime = 0.0;
    int m_turns = 0;
    double m_merchTapTime = -10.0;

    // Presses: a tap lasts one frame.
    bool m_releasePointer = false;
    glm::vec2 m_tapPixel{0.0f};
    double m_lastPress = -10.0;
    double m_holdUntil = -10.0;
    int m_presses = 0;
    std::vector<std::string> m_pressLog;
    bool m_trace = false;
    void Trace(const std::string& line) const;

    // What the summary reports.
    int m_sales = 0;
    int m_lastMoney = 0;
    bool m_moneySeen = false;
    bool m_wasPrinting = false;
    double m_idleSince = 0.0;  // game time the idle mode last resumed
    int m_printingVisits = 0;
};

}  // namespace App::Autoplay
