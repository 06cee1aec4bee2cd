#include "app/InputScript.h"

#include <algorithm>

#include "engine/data/AssetDatabase.h"

namespace App {

using Json = nlohmann::json;

bool InputScript::Load(const std::string& file, std::vector<Engine::LoadError>& errors) {
    Json j;
    if (!Engine::ReadJsonFile(file, file, j, errors)) return false;
    return Parse(j, file, errors);
}

bool InputScript::Parse(const Json& j, const std::string& file, std::vector<Engine::LoadError>& errors) {
    size_t before = errors.size();
    auto fail = [&](const std::string& ptr, const std::string& msg) { errors.push_back({file, ptr, msg}); };
    if (!j.is_array()) {
        fail("", "expected an array of timed events [{\"t\": seconds, ...}]");
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& e = j[i];
        std::string p = "/" + std::to_string(i);
        if (!e.is_object()) {
            fail(p, "expected an event object");
            continue;
        }
        if (!e.contains("t") || !e["t"].is_number() || e["t"].get<double>() < 0) {
            fail(p + "/t", "expected the time \"t\" in seconds (0 or more)");
            continue;
        }
        Event ev;
        ev.t = e["t"].get<double>();
        int kinds = 0;
        for (auto& [key, value] : e.items()) {
            std::string kp = p + "/" + Engine::PointerKey(key);
            if (key == "t") continue;
            ++kinds;
            if (key == "stick" || key == "tap") {
                if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
                    fail(kp, key == "stick" ? "expected [horizontal, vertical], each -1 to 1" : "expected [x, y] in pixels");
                    continue;
                }
                ev.kind = key == "stick" ? Event::Kind::Stick : Event::Kind::Tap;
                ev.value = {value[0].get<float>(), value[1].get<float>()};
                if (key == "stick" && (std::abs(ev.value.x) > 1 || std::abs(ev.value.y) > 1))
                    fail(kp, "stick values lie between -1 and 1");
            } else if (key == "click") {
                if (!value.is_string() || value.get<std::string>().empty()) {
                    fail(kp, "expected the path of a button object, \"Canvas/Panel/Button\"");
                    continue;
                }
                ev.kind = Event::Kind::Click;
                ev.path = value.get<std::string>();
            } else if (key == "key") {
                ev.kind = Event::Kind::Key;
                if (value.is_string()) ev.key = Engine::KeyFromName(value.get<std::string>());
                if (ev.key == Engine::Key::Unknown) fail(kp, "expected a key name such as \"F\", \"Up\" or \"Space\"");
            } else {
                fail(kp, "unknown event \"" + key + "\" (stick, tap, click or key)");
            }
        }
        if (kinds != 1) {
            if (kinds == 0) fail(p, "an event needs one of stick, tap, click or key");
            else fail(p, "an event has exactly one of stick, tap, click or key");
            continue;
        }
        m_events.push_back(ev);
    }
    std::stable_sort(m_events.begin(), m_events.end(), [](const Event& a, const Event& b) { return a.t < b.t; });
    return errors.size() == before;
}

void InputScript::Feed(Engine::Input& input, double time) {
    // A tap or key lasts one frame: released at the next one.
    if (m_releasePointer) {
        input.FeedPointer(false, input.PointerPosition());
        m_releasePointer = false;
    }
    for (Engine::Key k : m_releaseKeys) input.FeedKey(k, false);
    m_releaseKeys.clear();
    const double epsilon = 1e-9;
    while (m_next < m_events.size() && m_events[m_next].t <= time + epsilon) {
        const Event& e = m_events[m_next++];
        switch (e.kind) {
            case Event::Kind::Stick: input.FeedStick(e.value); break;
            case Event::Kind::Tap:
                input.FeedPointer(true, e.value);
                m_releasePointer = true;
                break;
            case Event::Kind::Click: input.FeedClick(e.path); break;
            case Event::Kind::Key:
                input.FeedKey(e.key, true);
                m_releaseKeys.push_back(e.key);
                break;
        }
    }
}

}  // namespace App
