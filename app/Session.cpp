#include "app/Session.h"

#include <chrono>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "engine/core/World.h"
#include "engine/data/AssetDatabase.h"
#include "engine/input/Input.h"

namespace App {

namespace fs = std::filesystem;

fs::path AssetsFolder() {
    if (const char* env = std::getenv("PRINTSHOP_ASSETS"); env && *env) return env;
    return PRINTSHOP_ASSETS_DIR;
}

uint64_t SeedOf(const Options& o) {
    return o.seed
               ? *o.seed
               : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

bool PrepareWorld(Engine::World& world, const Options& o) {
    return LoadProject(world, o) && BuildScenes(world, o);
}

bool LoadProject(Engine::World& world, const Options& o) {
    auto& assets = world.GetService<Engine::AssetDatabase>();
    assets.AddRoot(AssetsFolder());
    if (!o.scene.empty()) {
        // Templates and assets next to a scene given on the command line are found too.
        fs::path dir = fs::path(o.scene).parent_path();
        if (!dir.empty()) assets.AddRoot(dir);
    }
    std::vector<Engine::LoadError> errors;
    if (!assets.LoadProject("project.json", errors)) {
        Engine::ReportErrors(errors);
        return false;
    }
    return true;
}

bool BuildScenes(Engine::World& world, const Options& o) {
    auto& assets = world.GetService<Engine::AssetDatabase>();
    std::vector<Engine::LoadError> errors;
    // Every scene the run can reach is built before anything starts: a broken file stops the run
    // with all its errors and nothing runs. The built scenes are kept for their first load.
    std::unordered_map<int, std::string> overrides;
    if (!o.scene.empty()) overrides[1] = o.scene;
    assets.SetSceneOverrides(overrides);
    bool scenesOk = true;
    for (int index = 0; index < assets.SceneCount(); ++index)
        scenesOk &= assets.PrepareScene(index, errors);
    if (!scenesOk) {
        Engine::ReportErrors(errors);
        return false;
    }
    world.SetSceneLoader(Engine::MakeSceneLoader());
    world.GetService<Engine::Input>().SetScreenSize({o.width, o.height});
    return true;
}

}  // namespace App
