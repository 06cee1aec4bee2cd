#pragma once
// The monkey's run: seeded random play (or a script replayed) with the game's invariants checked
// after every frame, headless or in a window. A breach stops the frames; the run's end reports
// it, shrinks a headless recording to few events and writes the script that replays it (exit
// code 1). A run that holds ends on a summary line.

#include <memory>
#include <optional>

#include "app/RunWorld.h"
#include "app/monkey/Invariants.h"
#include "engine/core/Object.h"

namespace Orvane {
class GameManager;
}

namespace App {

namespace Monkey {
class MonkeyPlayer;
}

class MonkeyMode : public FrameHooks {
public:
    // Set up after the run's scenes are built and before RunWorld::Begin. Without an input
    // script the monkey plays; with one it only checks.
    explicit MonkeyMode(RunWorld& run);
    ~MonkeyMode() override;
    MonkeyMode(const MonkeyMode&) = delete;
    MonkeyMode& operator=(const MonkeyMode&) = delete;

    void Feed(Engine::Input& input) override;
    bool AfterFrame() override;
    bool Stopped() const override { return m_breach.has_value(); }
    int Finish() override;

private:
    RunWorld& m_run;
    std::unique_ptr<Monkey::InvariantChecker> m_checker;
    std::unique_ptr<Monkey::MonkeyPlayer> m_player;  // null for a checked replay of a script
    std::optional<Monkey::Breach> m_breach;
    int m_progressStarts = 0;
    Engine::Ref<Orvane::GameManager> m_gameSeen;  // reads empty once its scene is gone
    bool m_gameKnown = false;
};

}  // namespace App
