#pragma once
// Helpers shared by the player, zone and HUD tests: scripted input fed in the input phase, the
// log lines of a run, and vector comparisons.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "support/TestScene.h"

namespace PlayerTests {

// Input for the coming frames, applied where the platform would apply it: in the input phase,
// so key-down edges survive into the frame that reads them.
class ScriptedInput {
public:
    explicit ScriptedInput(Engine::World& world) : m_input(world.GetService<Engine::Input>()) {
        m_input.SetFeeder([this](Engine::Input& in) {
            if (m_next.empty()) return;
            for (auto& step : m_next.front()) step(in);
            m_next.pop_front();
        });
    }
    ~ScriptedInput() { m_input.SetFeeder(nullptr); }
    // Queues an action for the frame `framesAhead` frames from now (0: the next Step).
    void At(size_t framesAhead, std::function<void(Engine::Input&)> action) {
        if (m_next.size() <= framesAhead) m_next.resize(framesAhead + 1);
        m_next[framesAhead].push_back(std::move(action));
    }
    // A key pressed in the next frame and released in the one after.
    void Tap(Engine::Key key) {
        At(0, [key](Engine::Input& in) { in.FeedKey(key, true); });
        At(1, [key](Engine::Input& in) { in.FeedKey(key, false); });
    }
    void Stick(glm::vec2 axes) { m_input.FeedStick(axes); }
    Engine::Input& Get() { return m_input; }

private:
    Engine::Input& m_input;
    std::deque<std::vector<std::function<void(Engine::Input&)>>> m_next;
};

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture() {
        m_previous = Engine::Log::SetSink(
            [this](Engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { Engine::Log::SetSink(m_previous); }
    int Count(const std::string& line) const {
        int n = 0;
        for (auto& l : lines) n += l == line;
        return n;
    }
    std::vector<std::string> lines;

private:
    Engine::Log::Sink m_previous;
};

inline void ExpectVec(const glm::vec3& got, const glm::vec3& want, float tol = 1e-4f,
                      const std::string& what = "") {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}
inline void ExpectVec2(const glm::vec2& got, const glm::vec2& want, float tol = 1e-3f,
                       const std::string& what = "") {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
}

}  // namespace PlayerTests
