#pragma once
// The input state of the current frame: the primary pointer (mouse or touch), keys, and the two
// thumb-stick axes. Platform code and input scripts feed it; game code reads it.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/World.h"

namespace Engine {

enum class Key : uint8_t {
    Unknown,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Up,
    Down,
    Left,
    Right,
    Space,
    Enter,
    Escape,
    Tab,
    Backspace,
    F1,
    F2,
    F3,
    F4,
    Back,  // a phone's back button
    COUNT
};
// "F", "Up", "Space", "1" ... ; Key::Unknown when the name is not known.
Key KeyFromName(std::string_view name);
std::string_view KeyName(Key key);

class Input final : public Service {
public:
    explicit Input(World& world);
    // The current world's input.
    static Input& Get();

    // --- Read by the game ------------------------------------------------------------------
    bool PointerPressed() const { return m_pointerPressed; }  // went down this frame
    bool PointerHeld() const { return m_pointerDown; }
    bool PointerReleased() const { return m_pointerReleased; }  // went up this frame
    // The release of this frame was a cancel (focus lost, the pointer left the window, a release
    // outside it): whatever the press started is dropped, nothing is clicked.
    bool PointerCancelled() const { return m_pointerCancelled; }
    glm::vec2 PointerPosition() const { return m_pointerPosition; }  // pixels, origin top left
    bool KeyDown(Key key) const { return m_keyPressed[static_cast<size_t>(key)]; }  // this frame
    bool KeyHeld(Key key) const { return m_keyHeld[static_cast<size_t>(key)]; }
    // Axes from an on-screen stick, a script or the keys, each clamped to -1..1.
    glm::vec2 StickAxes() const;
    // The stick value last fed (by a script, a bot or the on-screen stick), without the keys.
    glm::vec2 FedStick() const { return m_stick; }
    // Size of the window's drawable area or of the headless canvas, pixels.
    glm::ivec2 ScreenSize() const { return m_screenSize; }
    void SetScreenSize(glm::ivec2 size) { m_screenSize = size; }
    // The press in progress (from its frame to the frame of its release) was taken by a UI
    // element; it is still a pointer press, so world-tap code decides whether to ignore it.
    bool PressTakenByUi() const { return m_pressTakenByUi; }
    void SetPressTakenByUi(bool taken) { m_pressTakenByUi = taken; }
    // The press in progress landed on a UI element that keeps presses from what lies beneath (a
    // panel, a screen-covering fade): not a tap on the world. A press on a button is not blocked.
    bool PressBlockedByUi() const { return m_pressBlockedByUi; }
    void SetPressBlockedByUi(bool blocked) { m_pressBlockedByUi = blocked; }
    // A press that went down this frame on the world: not blocked by the UI.
    bool WorldPointerPressed() const { return m_pointerPressed && !m_pressBlockedByUi; }
    bool CursorVisible() const { return m_cursorVisible; }
    void SetCursorVisible(bool visible) { m_cursorVisible = visible; }

    // --- Fed by the platform and by scripts ---------------------------------------------------
    void FeedPointer(bool down, glm::vec2 position);
    void FeedPointerPosition(glm::vec2 position) { m_pointerPosition = position; }
    void FeedKey(Key key, bool down);
    // Lets go of everything held: the pointer goes up as a cancel, every key is released and the
    // fed stick value is zeroed. For focus changes, so no input outlives them.
    void ReleaseAll();
    // A stick value held until replaced (scripts and the on-screen stick).
    void FeedStick(glm::vec2 axes) { m_stick = axes; }
    // A click on the UI button at this object path; consumed by the UI layer this frame.
    void FeedClick(std::string path) { m_clicks.push_back(std::move(path)); }
    const std::vector<std::string>& PendingClicks() const { return m_clicks; }
    void ClearClicks() { m_clicks.clear(); }

    // Runs at the start of each frame, before the state is read; feeders push events there.
    void SetFeeder(std::function<void(Input&)> feeder) { m_feeder = std::move(feeder); }
    void Step(FramePhase phase, float dt) override;

private:
    std::function<void(Input&)> m_feeder;
    glm::vec2 m_pointerPosition{0.0f};
    glm::vec2 m_stick{0.0f};
    glm::ivec2 m_screenSize{540, 960};
    bool m_pointerDown = false;
    bool m_pointerPressed = false;
    bool m_pointerReleased = false;
    bool m_pointerWasDown = false;
    bool m_pointerCancelled = false;
    bool m_cancelPending = false;  // a cancel fed since the last frame's edges
    bool m_cursorVisible = true;
    bool m_pressTakenByUi = false;
    bool m_pressBlockedByUi = false;
    std::array<bool, static_cast<size_t>(Key::COUNT)> m_keyHeld{};
    std::array<bool, static_cast<size_t>(Key::COUNT)> m_keyPressed{};
    std::vector<std::string> m_clicks;
};

}  // namespace Engine
