/*
 * Steps the world by a fixed dt until the frame count is reached, a quit is requested or
 * AfterFrame says stop; a failed scene load returns 2 without Finish.
 */
#include "app/HeadlessMode.h"

#include <cmath>
#include <cstdint>

#include "app/Session.h"
#include "engine/core/World.h"

namespace App {

bool HeadlessMode::BuildScenes() {
    return PrepareWorld(m_run.World(), m_run.GetOptions());
}

int HeadlessMode::Play(std::shared_ptr<void> /*keepAlive*/) {
    const Options& o = m_run.GetOptions();
    Engine::World& world = m_run.World();
    const float dt = static_cast<float>(o.dt);
    // Rounded because 0.3 / 0.1 gives 2.9999999999999996, which truncation would make 2 frames.
    const int64_t frames =
        o.frames ? *o.frames : static_cast<int64_t>(std::llround(*o.seconds / o.dt));
    for (int64_t f = 0; f < frames && !world.QuitRequested(); ++f) {
        world.Step(dt);
        if (world.SceneLoadFailed()) return 2;
        if (!m_run.AfterFrame()) break;
    }
    return m_run.Finish(0);
}

}  // namespace App
