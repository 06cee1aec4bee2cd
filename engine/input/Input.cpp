/*
 * Turns fed pointer, key, stick and click events into one input state per frame. Feed calls change
 * the held state at once; Step, acting only in FramePhase::Input, drops the previous key presses
 * and clicks, runs the feeder, then derives pointer edges by comparing the held state with the one
 * saved by the last Step.
 */
#include "engine/input/Input.h"

#include <algorithm>

namespace Engine {

namespace {
// Indexed by Key value, so the order must follow the enum; the assert below catches a wrong count,
// not two swapped names.
constexpr std::string_view NAMES[] = {
    "Unknown", "A",         "B",  "C",  "D",  "E",    "F",    "G",     "H",     "I",     "J",
    "K",       "L",         "M",  "N",  "O",  "P",    "Q",    "R",     "S",     "T",     "U",
    "V",       "W",         "X",  "Y",  "Z",  "0",    "1",    "2",     "3",     "4",     "5",
    "6",       "7",         "8",  "9",  "Up", "Down", "Left", "Right", "Space", "Enter", "Escape",
    "Tab",     "Backspace", "F1", "F2", "F3", "F4",   "Back"};
static_assert(std::size(NAMES) == static_cast<size_t>(Key::COUNT));
}  // namespace

Key KeyFromName(std::string_view name) {
    for (size_t i = 1; i < std::size(NAMES); ++i)
        if (NAMES[i].size() == name.size() &&
            std::equal(name.begin(), name.end(), NAMES[i].begin(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return static_cast<Key>(i);
    return Key::Unknown;
}

std::string_view KeyName(Key key) {
    return NAMES[static_cast<size_t>(key)];
}

Input::Input(World& world) {
    world.Subscribe(FramePhase::Input, this);
}

Input& Input::Get() {
    return World::Current().GetService<Input>();
}

glm::vec2 Input::StickAxes() const {
    glm::vec2 keys{0.0f};
    if (KeyHeld(Key::Left) || KeyHeld(Key::A)) keys.x -= 1.0f;
    if (KeyHeld(Key::Right) || KeyHeld(Key::D)) keys.x += 1.0f;
    if (KeyHeld(Key::Down) || KeyHeld(Key::S)) keys.y -= 1.0f;
    if (KeyHeld(Key::Up) || KeyHeld(Key::W)) keys.y += 1.0f;
    // Stick 0.6 plus a held Right gives 1.6, clamped to 1. Each axis is clamped alone, so a
    // diagonal can reach length 1.41.
    glm::vec2 v = m_stick + keys;
    return glm::clamp(v, glm::vec2(-1.0f), glm::vec2(1.0f));
}

void Input::FeedPointer(bool down, glm::vec2 position) {
    m_pointerPosition = position;
    m_pointerDown = down;
}

void Input::FeedKey(Key key, bool down) {
    size_t i = static_cast<size_t>(key);
    // A repeated down for a held key is no new press; a quick down and up still leaves the press
    // set.
    if (down && !m_keyHeld[i]) m_keyPressed[i] = true;
    m_keyHeld[i] = down;
}

void Input::ReleaseAll() {
    // The release edge itself appears in the next Step, which consumes this flag.
    if (m_pointerDown) m_cancelPending = true;
    m_pointerDown = false;
    m_keyHeld.fill(false);
    m_stick = glm::vec2(0.0f);
}

void Input::Step(FramePhase phase, float) {
    if (phase != FramePhase::Input) return;
    // Edges of the previous frame end here; feeders then report this frame's events.
    m_keyPressed.fill(false);
    m_clicks.clear();
    if (m_feeder) m_feeder(*this);
    m_pointerPressed = m_pointerDown && !m_pointerWasDown;
    m_pointerReleased = !m_pointerDown && m_pointerWasDown;
    // A cancel and a fresh press in one frame: the press wins, the old one was let go.
    m_pointerCancelled = m_cancelPending && m_pointerReleased;
    // Cleared even when a press won, so it cannot turn a later release into a cancel.
    m_cancelPending = false;
    m_pointerWasDown = m_pointerDown;
}

}  // namespace Engine
