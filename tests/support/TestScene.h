#pragma once
// Test helpers: a world with the project's settings and scenes loaded from text or fixtures.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include <fstream>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/data/AssetDatabase.h"

namespace TestSupport {

inline std::filesystem::path FixturesDir() {
    return PRINTSHOP_FIXTURES_DIR;
}
inline std::filesystem::path AssetsDir() {
    return PRINTSHOP_ASSETS_DIR;
}

// A scratch folder per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        auto* info = testing::UnitTest::GetInstance()->current_test_info();
        m_path = std::filesystem::temp_directory_path() /
                 ("printshop-" + std::string(info ? info->name() : "test") + "-" +
                  std::to_string(::getpid()));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path Write(const std::string& name, const std::string& text) const {
        auto p = m_path / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p;
    }

private:
    std::filesystem::path m_path;
};

class TestWorld {
public:
    explicit TestWorld(uint64_t seed = 1)
        : world(seed), assets(world.GetService<Engine::AssetDatabase>()) {
        assets.SetRoots({temp.Path(), FixturesDir(), AssetsDir()});
        std::vector<Engine::LoadError> errors;
        if (!assets.LoadProject("project.json", errors))
            ADD_FAILURE() << "project.json: " << (errors.empty() ? "?" : errors[0].ToString());
    }

    // Builds and adopts a scene written as text; returns the errors (empty when it loaded).
    std::vector<Engine::LoadError> Load(const std::string& sceneText,
                                        const std::string& name = "scene.json") {
        auto file = temp.Write(name, sceneText);
        std::vector<Engine::LoadError> errors;
        std::vector<Engine::GameObject*> roots;
        if (assets.BuildScene(file, name, roots, errors)) world.Adopt(roots);
        return errors;
    }
    // Loads and fails the test on any error.
    void LoadOk(const std::string& sceneText) {
        auto errors = Load(sceneText);
        for (auto& e : errors) ADD_FAILURE() << e.ToString();
    }
    Engine::GameObject* Find(const std::string& path) { return world.FindByPath(path); }
    void Step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) world.Step(dt);
    }

    // Declaration order matters: assets refers into world, and world is destroyed before temp
    // deletes its files.
    TempDir temp;
    Engine::World world;
    Engine::AssetDatabase& assets;
};

}  // namespace TestSupport
