#pragma once
// The shipped game scene loaded in-process, headless, through the same loader and frame loop as
// the program; helpers to find its pieces.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "support/TestScene.h"

namespace ContentTest {

constexpr float DT = 1.0f / 60.0f;

inline std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A world holding the shipped game scene (assets/scenes/game.json); the test fails on a load error.
class ShippedGame : public TestSupport::TestWorld {
public:
    explicit ShippedGame(uint64_t seed = 1) : TestWorld(seed) {
        LoadOk(ReadText(TestSupport::AssetsDir() / "scenes" / "game.json"));
    }
};

// Every component of type T in the world, active or not.
template <class T>
std::vector<T*> AllOf(const Engine::World& world) {
    std::vector<T*> out;
    for (const auto& o : world.Objects())
        for (const auto& c : o->Components())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

}  // namespace ContentTest
