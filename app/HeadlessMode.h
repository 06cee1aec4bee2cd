#pragma once
// A run without a window: no GPU, no devices, a fixed time step, as many frames as --frames or
// --seconds say; the same frames for the same seed and input.

#include <memory>

#include "app/RunWorld.h"

namespace App {

class HeadlessMode : public FrameMode {
public:
    explicit HeadlessMode(RunWorld& run) : m_run(run) {}

    bool BuildScenes() override;
    // Plays every frame before it returns.
    int Play(std::shared_ptr<void> keepAlive) override;

private:
    RunWorld& m_run;
};

}  // namespace App
