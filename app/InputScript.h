#pragma once
// Timed input for tests, demos and the monkey: stick values, taps at pixels, clicks on named
// buttons, keys, and the pointer going down, moving and going up (drags, which the floating
// thumb-stick reads as a finger's).

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/data/LoadContext.h"
#include "engine/input/Input.h"

namespace App {

class InputScript {
public:
    struct Event {
        enum class Kind { Stick, Tap, Click, Key, Down, Move, Up } kind = Kind::Stick;
        double t = 0;
        glm::vec2 value{0.0f};  // stick axes, or a pixel (tap, down, move, up)
        std::string path;       // click
        Engine::Key key = Engine::Key::Unknown;
        bool operator==(const Event&) const = default;
    };

    // False with errors (file, pointer, message) when the script is malformed.
    bool Load(const std::string& file, std::vector<Engine::LoadError>& errors);
    bool Parse(const nlohmann::json& j, const std::string& file,
               std::vector<Engine::LoadError>& errors);
    // Replaces the events (in time order, as given); the script starts from its first event.
    void SetEvents(std::vector<Event> events);
    // Adds an event at the end: its time is not earlier than the last one's. The monkey adds the
    // input of a frame just before the frame's Feed.
    void Append(const Event& e);
    // Applies the events due at `time` (seconds of game time, this frame included).
    void Feed(Engine::Input& input, double time);
    const std::vector<Event>& Events() const { return m_events; }

    // One event as a script file holds it: {"t": 1.5, "tap": [270, 480]}.
    static std::string ToText(const Event& e);
    // The name of an event's kind in the file ("stick", "tap", ...).
    static const char* KindName(Event::Kind kind);

private:
    std::vector<Event> m_events;
    size_t m_next = 0;
    bool m_releasePointer = false;
    std::vector<Engine::Key> m_releaseKeys;
};

}  // namespace App
