#pragma once
// Helpers shared by the stack, shelf and printer tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/AssetDatabase.h"
#include "game/core/GameManager.h"
#include "game/print/MerchandisePreset.h"
#include "support/TestScene.h"

namespace StoreTest {

inline void ExpectVec(const glm::vec3& got, const glm::vec3& want, float tol = 1e-3f,
                      const std::string& what = "") {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

// The game manager, made in code so these tests need none of the areas it reaches.
inline Orvane::GameManager& MakeGameManager(Engine::World& world, int patternsCount) {
    auto& gm = world.CreateObject("GameManager").AddComponent<Orvane::GameManager>();
    gm.patternsCount = patternsCount;
    return gm;
}

inline std::shared_ptr<Orvane::PrintSystem::MerchandisePreset> LoadPreset(TestSupport::TestWorld& w,
                                                                          const std::string& path) {
    std::vector<Engine::LoadError> errors;
    auto asset = w.assets.LoadAsset(path, errors);
    for (auto& e : errors) ADD_FAILURE() << e.ToString();
    return std::dynamic_pointer_cast<Orvane::PrintSystem::MerchandisePreset>(asset);
}

// Angle in (-180, 180] equal to a modulo 360.
inline float Wrap(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a <= -180.0f) a += 360.0f;
    return a;
}

}  // namespace StoreTest
