#pragma once
// The monkey: plays from a seed with random but plausible input, a person's fingers and keys
// (drags of every length and speed through the floating thumb-stick, taps anywhere, also during
// screen transitions, double and triple taps, presses on the buttons in view, the game's keys),
// mixed with stretches of the autoplay bot so that it also reaches the late game. Everything it
// and the bot feed is recorded as input-script events, which replay the run from the same seed.
//
// Its random numbers are its own (seeded from the run's seed), never the world's, so a replay of
// its recording without it draws the same numbers in the game.

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "app/InputScript.h"
#include "app/monkey/Invariants.h"

namespace Engine {
class Input;
class World;
}  // namespace Engine
namespace App::Autoplay {
class AutoplayBot;
}

namespace App::Monkey {

class MonkeyPlayer {
public:
    struct Stats {
        int drags = 0, taps = 0, multiTaps = 0, buttonPresses = 0, keys = 0, transitionTaps = 0;
        int botStretches = 0, randomStretches = 0;
        double botSeconds = 0.0, randomSeconds = 0.0;
    };

    MonkeyPlayer(Engine::World& world, uint64_t seed);
    ~MonkeyPlayer();

    // One frame of input. Install as the input feeder (it is the whole feeder of a monkey run).
    void Feed(Engine::Input& input);

    // Every event fed so far, in feeding order, as a script replays them.
    const std::vector<InputScript::Event>& Recorded() const { return m_recorded; }
    const Stats& GetStats() const { return m_stats; }
    // "monkey" or "bot": who plays now.
    bool BotPlaying() const { return m_mode == Mode::Bot; }
    const Autoplay::AutoplayBot& Bot() const { return *m_bot; }

private:
    enum class Mode : uint8_t { Random, Bot };
    struct Planned {
        double at;  // game time
        InputScript::Event event;
    };
    struct Drag {
        bool active = false;
        double start = 0.0, duration = 0.0;
        std::vector<glm::vec2> points;  // the finger's way, walked at an even pace
        int every = 1;         // frames between two moves (a jerky finger moves less often)
        glm::vec2 last{0.0f};  // where the finger is
    };

    double Uniform(double a, double b);
    int Int(int a, int b);  // a to b, both included
    bool Chance(double p);
    glm::vec2 RandomPixel();
    glm::vec2 Clamp(glm::vec2 p) const;
    double StampTime() const;  // the time an event of this frame is written with

    void Emit(Engine::Input& input, InputScript::Event e);
    void ChooseMode();
    void PlanGesture();
    void PlanTaps(glm::vec2 at, int count);
    bool PlanButtonPress();
    void StepDrag();
    void FeedBot(Engine::Input& input);
    bool GestureDone() const { return m_planned.empty() && !m_drag.active; }

    Engine::World& m_world;
    Engine::Input* m_input = nullptr;
    std::mt19937_64 m_rng;
    std::unique_ptr<Autoplay::AutoplayBot> m_bot;
    InputScript m_script;  // the monkey's own events, fed exactly as a replay feeds them
    std::vector<InputScript::Event> m_recorded;
    std::vector<Planned> m_planned;  // in time order
    Drag m_drag;
    Mode m_mode = Mode::Random;
    double m_modeUntil = 0.0;
    double m_now = 0.0, m_previous = -1.0;
    double m_printingSince = -1.0;
    bool m_wasPrinting = false;
    std::unordered_map<std::string, int> m_pressCounts;  // presses per button path
    int64_t m_frame = 0, m_lastPressFrame = -10;
    double m_pauseUntil = 0.0;
    TransitionWatch m_transitions;
    Stats m_stats;
};

}  // namespace App::Monkey
