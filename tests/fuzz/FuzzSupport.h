#pragma once
// Shared set-up of the loader fuzz targets: a scratch folder per process that is searched first
// for data files, the project's settings read once, and the check that a rejected file explains
// itself.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/data/AssetDatabase.h"

namespace Fuzz {

inline const std::filesystem::path& ScratchDir() {
    static const std::filesystem::path dir = [] {
        auto p = std::filesystem::temp_directory_path() /
                 ("printshop-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p / "templates");
        std::filesystem::create_directories(p / "data");
        std::filesystem::create_directories(p / "scenes");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ScratchDir(), ec);
        });
        return p;
    }();
    return dir;
}

inline std::filesystem::path WriteScratch(const std::string& name, const uint8_t* data,
                                          size_t size) {
    auto p = ScratchDir() / name;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return p;
}

// Loads project.json once; each run copies the settings into its fresh world.
inline const Engine::ProjectSettings& Project() {
    static const Engine::ProjectSettings settings = [] {
        // The loaders report through the log too; thousands of runs a second would drown the
        // fuzzer's own output.
        Engine::Log::SetSink([](Engine::LogLevel, std::string_view) {});
        Engine::World world;
        auto& db = world.GetService<Engine::AssetDatabase>();
        db.SetRoots({PRINTSHOP_ASSETS_DIR});
        std::vector<Engine::LoadError> errors;
        if (!db.LoadProject("project.json", errors)) {
            std::fprintf(stderr, "fuzz: cannot load project.json\n");
            std::abort();
        }
        return db.Project();
    }();
    return settings;
}

// A world whose data roots are the scratch folder, the test fixtures and the game's assets.
struct FuzzWorld {
    FuzzWorld() : world(1), assets(world.GetService<Engine::AssetDatabase>()) {
        assets.SetRoots({ScratchDir(), PRINTSHOP_FIXTURES_DIR, PRINTSHOP_ASSETS_DIR});
        assets.MutableProject() = Project();
    }
    Engine::World world;
    Engine::AssetDatabase& assets;
};

// A load either succeeds without errors or fails with at least one error, each with a message.
inline void CheckOutcome(bool ok, const std::vector<Engine::LoadError>& errors, const char* what) {
    if (ok && !errors.empty()) {
        std::fprintf(stderr, "fuzz: %s accepted the input but reported: %s\n", what,
                     errors[0].ToString().c_str());
        std::abort();
    }
    if (!ok && errors.empty()) {
        std::fprintf(stderr, "fuzz: %s rejected the input without saying why\n", what);
        std::abort();
    }
    for (auto& e : errors)
        if (e.message.empty()) {
            std::fprintf(stderr, "fuzz: %s reported an error without a message at %s\n", what,
                         e.pointer.c_str());
            std::abort();
        }
}

}  // namespace Fuzz
