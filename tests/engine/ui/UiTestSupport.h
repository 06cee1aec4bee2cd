#pragma once
// Helpers for UI tests: a world with a screen size, the pointer driven frame by frame, and a
// log capture for warnings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"
#include "support/TestScene.h"

namespace UiTest {

class UiWorld : public TestSupport::TestWorld {
public:
    explicit UiWorld(glm::ivec2 screen = {540, 960})
        : input(world.GetService<Engine::Input>()), ui(world.GetService<Engine::UiSystem>()) {
        input.SetScreenSize(screen);
    }
    // One frame with the pointer down (or up) at a screen point, pixels y down.
    void Pointer(bool down, glm::vec2 p) {
        input.FeedPointer(down, p);
        Step();
    }
    void Tap(glm::vec2 p) {
        Pointer(true, p);
        Pointer(false, p);
    }
    const Engine::UiDrawList& Build() {
        ui.Build(input.ScreenSize());
        return ui.DrawList();
    }
    template <class T>
    T& Get(const std::string& path) {
        Engine::GameObject* go = Find(path);
        EXPECT_NE(go, nullptr) << path;
        T* c = go ? go->GetComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << path;
        return *c;
    }

    Engine::Input& input;
    Engine::UiSystem& ui;
};

// Collects warnings and errors while alive.
class LogCapture {
public:
    LogCapture() {
        m_previous = Engine::Log::SetSink([this](Engine::LogLevel level, std::string_view line) {
            if (level != Engine::LogLevel::Info) lines.emplace_back(line);
        });
    }
    ~LogCapture() { Engine::Log::SetSink(m_previous); }
    bool Contains(const std::string& part) const {
        for (auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;

private:
    Engine::Log::Sink m_previous;
};

inline void ExpectRect(const Engine::UiRect& r, glm::vec4 want, const std::string& what) {
    EXPECT_NEAR(r.min.x, want.x, 0.01f) << what;
    EXPECT_NEAR(r.min.y, want.y, 0.01f) << what;
    EXPECT_NEAR(r.max.x, want.z, 0.01f) << what;
    EXPECT_NEAR(r.max.y, want.w, 0.01f) << what;
}

}  // namespace UiTest
