#pragma once
// A world stepped with a fixed delta, an object to animate and a log of callbacks.

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"

namespace TweenTesting {

inline constexpr float DT = 0.05f;  // 20 frames a second keeps frame counts readable

class TweenFixture : public testing::Test {
protected:
    TweenFixture()
        : go(world.CreateObject("Box")),
          t(go.GetTransform()),
          tweens(world.GetService<Engine::TweenManager>()) {
        m_previousSink =
            Engine::Log::SetSink([this](Engine::LogLevel level, std::string_view line) {
                if (level == Engine::LogLevel::Error) errors.emplace_back(line);
            });
    }
    ~TweenFixture() override { Engine::Log::SetSink(m_previousSink); }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(DT);
    }
    // Steps and records f() after every frame.
    template <class F>
    auto Record(int frames, F f) {
        std::vector<decltype(f())> out;
        for (int i = 0; i < frames; ++i) {
            world.Step(DT);
            out.push_back(f());
        }
        return out;
    }

    Engine::World world{7};
    Engine::GameObject& go;
    Engine::Transform& t;
    Engine::TweenManager& tweens;
    std::vector<std::string> log;
    std::vector<std::string> errors;

private:
    Engine::Log::Sink m_previousSink;
};

inline void ExpectVec(const glm::vec3& got, const glm::vec3& want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace TweenTesting
