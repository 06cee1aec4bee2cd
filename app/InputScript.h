#pragma once
// Timed input for tests and demos: stick values, taps at pixels, clicks on named buttons, keys.

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/data/LoadContext.h"
#include "engine/input/Input.h"

namespace App {

class InputScript {
public:
    struct Event {
        enum class Kind { Stick, Tap, Click, Key } kind;
        double t = 0;
        glm::vec2 value{0.0f};
        std::string path;
        Engine::Key key = Engine::Key::Unknown;
    };

    // False with errors (file, pointer, message) when the script is malformed.
    bool Load(const std::string& file, std::vector<Engine::LoadError>& errors);
    bool Parse(const nlohmann::json& j, const std::string& file, std::vector<Engine::LoadError>& errors);
    // Applies the events due at `time` (seconds of game time, this frame included).
    void Feed(Engine::Input& input, double time);
    const std::vector<Event>& Events() const { return m_events; }

private:
    std::vector<Event> m_events;
    size_t m_next = 0;
    bool m_releasePointer = false;
    std::vector<Engine::Key> m_releaseKeys;
};

}  // namespace App
