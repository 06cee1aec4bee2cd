#pragma once
// Setting up a run's world, shared by the program's run and by the monkey's in-process replays.

#include <cstdint>
#include <filesystem>

#include "app/CommandLine.h"

namespace Engine {
class World;
}

namespace App {

// Where the game's assets are: PRINTSHOP_ASSETS when set, else the source tree's assets/.
std::filesystem::path AssetsFolder();

// The run's seed: --seed, else one from the clock.
uint64_t SeedOf(const Options& o);

// Gets `world` ready to run as the options say: the asset roots, project.json, every scene the
// run can reach built (a broken file stops here, nothing runs), the scene loader and the input's
// screen size. Reports what is wrong and returns false (exit code 2) on a broken file.
// The same as LoadProject followed by BuildScenes.
bool PrepareWorld(Engine::World& world, const Options& o);

// The first half: the asset roots and project.json (the scene list, the window's defaults).
bool LoadProject(Engine::World& world, const Options& o);
// The second half: every scene the run can reach, the scene loader and the input's screen size.
// Needs neither a window nor the GPU, so it may run on a second thread while the window opens,
// as long as nothing else touches the world meanwhile.
bool BuildScenes(Engine::World& world, const Options& o);

}  // namespace App
