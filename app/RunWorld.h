#pragma once
// What every run of the program shares, whatever its mode: the world and its set-up, the inputs
// every mode is fed (the input script, the autoplay bot) and the outputs every mode writes (the
// trace, the dump, the sound recording, the quit's save). The modes plug into it: one drives the
// frames (headless or windowed), and the monkey adds its own play and checks to each frame.

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/InputScript.h"
#include "engine/data/Dump.h"

namespace Engine {
class Input;
class World;
}  // namespace Engine

namespace App {

namespace Autoplay {
class AutoplayBot;
}

// Logs `message` as an error; returns exit code 2.
int FailRun(const std::string& message);

// How a run's frames are driven: headless at a fixed step, or in a window by the clock.
class FrameMode {
public:
    virtual ~FrameMode() = default;
    // Builds every scene the run can reach, with whatever the mode needs beside them (a window);
    // false, with the faults reported, when something is broken (exit code 2).
    virtual bool BuildScenes() = 0;
    // Opens what a person hears and feels, once the run is set up and before its first scene.
    virtual void OpenDevices() {}
    // Plays the frames and the run's end (RunWorld::Finish); returns the exit code. `keepAlive`
    // holds everything the frames work on for as long as they run: where the platform drives
    // them itself (a page), this returns at once and the frames and the end come later.
    virtual int Play(std::shared_ptr<void> keepAlive) = 0;
};

// What a mode adds to every frame and to the end, beside what every run does (the monkey).
class FrameHooks {
public:
    virtual ~FrameHooks() = default;
    // In the input phase, after the script's and the bot's events.
    virtual void Feed(Engine::Input& input) = 0;
    // After each frame, after its trace line; false stops the run.
    virtual bool AfterFrame() = 0;
    // AfterFrame has stopped the run: the run's end follows as for a run that ran its course.
    virtual bool Stopped() const = 0;
    // At the end of the run, after the dump; returns the exit code.
    virtual int Finish() = 0;
};

class RunWorld {
public:
    // The world of a run seeded as the options say (--seed, else the clock).
    explicit RunWorld(const Options& options);
    ~RunWorld();
    RunWorld(const RunWorld&) = delete;
    RunWorld& operator=(const RunWorld&) = delete;

    const Options& GetOptions() const { return m_options; }
    uint64_t Seed() const { return m_seed; }
    Engine::World& World() { return *m_world; }
    // False once ReleaseWorld has run.
    bool HasWorld() const { return m_world != nullptr; }
    const InputScript& Script() const { return m_script; }

    // --- Set-up, in this order -------------------------------------------------------------
    // The input script, before anything is built; false (exit code 2) with the faults reported.
    bool LoadScript();
    // (The frame mode builds the scenes here.)
    // The trace file; false (exit code 2) with the reason reported.
    bool OpenTrace();
    // The autoplay bot, when the options ask for it.
    void AddBot();
    // The input feeder, the progress file and the sound recording. `hooks` (may be null) lives as
    // long as this run. False (exit code 2) with the reason reported.
    bool Begin(FrameHooks* hooks);
    // (The frame mode opens its devices here.)
    // The boot scene; false (exit code 2) when it does not load.
    bool LoadBootScene();

    // --- Each frame, called by the frame mode --------------------------------------------------
    void Feed(Engine::Input& input);
    // The trace line, then the hooks' checks; false stops the run.
    bool AfterFrame();
    // What follows the frames: the quit's save, the sound file, the bot's summary, the dump, then
    // the hooks' end. `code` is the frames' own exit code; returns the run's.
    int Finish(int code);

    // Lets go of the world, its GPU objects first (while the render system that owns them still
    // exists). For the monkey, whose replays of a breach make worlds of their own.
    void ReleaseWorld();

private:
    Options m_options;
    uint64_t m_seed = 0;
    std::unique_ptr<Engine::World> m_world;
    InputScript m_script;
    Engine::Watcher m_watcher;
    std::ofstream m_trace;
    std::unique_ptr<Autoplay::AutoplayBot> m_bot;  // plays after the script, through the same input
    FrameHooks* m_hooks = nullptr;
};

}  // namespace App
