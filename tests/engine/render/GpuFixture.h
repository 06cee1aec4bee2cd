#pragma once
// A shared offscreen GLES context for the render tests, a fresh world per test, and pixel reads.
// Tests are skipped (with the reason) only when no GLES 3.0 context can be made at all.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderSystem.h"
#include "support/TestScene.h"

namespace RenderTest {

class GpuFixture : public ::testing::Test {
protected:
    static constexpr int WIDTH = 160;
    static constexpr int HEIGHT = 240;

    static void SetUpTestSuite() {
        if (!s_window) s_window = Engine::Window::CreateOffscreen({WIDTH, HEIGHT}, s_error);
    }
    static void TearDownTestSuite() { s_window.reset(); }

    void SetUp() override {
        if (!s_window) GTEST_SKIP() << "no GLES 3.0 context could be made here: " << s_error;
        m_test.reset();  // the old world goes first, so the new one is the current world
        m_test = std::make_unique<TestSupport::TestWorld>();
        auto& rs = Renderer();
        std::string error;
        ASSERT_TRUE(rs.InitializeGpu(error)) << error;
        glm::ivec2 size = s_window->DrawableSize();
        rs.SetFramebufferSize(size);
        World().GetService<Engine::Input>().SetScreenSize(size);
    }
    void TearDown() override {
        if (m_test) Renderer().ReleaseGpu();
        m_test.reset();
    }

    Engine::World& World() { return m_test->world; }
    TestSupport::TestWorld& Test() { return *m_test; }
    Engine::RenderSystem& Renderer() { return World().GetService<Engine::RenderSystem>(); }

    // Runs a frame (which draws) and reads the picture back.
    void Frame() {
        World().Step(1.0f / 60.0f);
        ASSERT_TRUE(Renderer().ReadPixels(m_pixels, m_size));
    }
    Engine::Color Pixel(int x, int y) const {
        const uint8_t* p = &m_pixels[(static_cast<size_t>(y) * m_size.x + x) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
    Engine::Color Pixel(glm::vec2 p) const {
        return Pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    static float Distance(Engine::Color a, Engine::Color b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
    static float Brightness(Engine::Color c) { return (c.r + c.g + c.b) / 3.0f; }

    glm::ivec2 m_size{0};
    std::vector<uint8_t> m_pixels;

    static inline std::unique_ptr<Engine::Window> s_window;
    static inline std::string s_error;

private:
    std::unique_ptr<TestSupport::TestWorld> m_test;
};

// A camera straight above the origin looking down, +Z up on the screen.
inline const char* TOP_CAMERA =
    R"({"name": "Camera", "position": [0, 10, 0], "euler": [90, 0, 0],
        "components": [{"type": "Camera", "fieldOfView": 30, "clearColor": [0, 0, 0, 1]}]})";

}  // namespace RenderTest

namespace Engine {
inline std::ostream& operator<<(std::ostream& os, const Color& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
}  // namespace Engine
