/*
 * Keeps a list of input events sorted by time and plays it into Engine::Input frame by frame.
 * Events arrive from JSON through Load and Parse, as a finished list through SetEvents, or singly
 * through Append; ToText writes one back in the form Parse reads. m_next marks the first event not
 * yet fed and only SetEvents takes it back, so Feed expects times that do not decrease. Taps and
 * keys are pressed in one Feed and released at the start of the next, with m_releasePointer and
 * m_releaseKeys carrying them over.
 */
#include "app/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "engine/core/Chars.h"
#include "engine/data/AssetDatabase.h"

namespace App {

using Json = nlohmann::json;

namespace {

using Kind = InputScript::Event::Kind;

// The event names of the file, with the kinds that carry a pixel.
struct KindInfo {
    std::string_view name;
    Kind kind;
    bool pixel;
};
// Both directions of the name lookup use this table, so a new kind needs a row here, a word in
// KIND_LIST and a case in Feed.
constexpr KindInfo KINDS[] = {
    {"stick", Kind::Stick, false}, {"tap", Kind::Tap, true},   {"click", Kind::Click, false},
    {"key", Kind::Key, false},     {"down", Kind::Down, true}, {"move", Kind::Move, true},
    {"up", Kind::Up, true},
};
constexpr const char* KIND_LIST = "stick, tap, click, key, down, move or up";

// Numbers as the shortest decimals that read back as the same value, so written scripts stay
// readable ("0.1", not "0.10000000149011612") and replay exactly.
template <class T>
std::string Shortest(T v) {
    // T has to stay the value's own type: a float widened to double before the call would print
    // the long form.
    char text[40];
    auto [end, ec] = Engine::ToChars(text, text + sizeof text, v);
    std::string out = ec == std::errc() ? std::string(text, end) : std::to_string(v);
    // "-0" would read back as the integer 0; the sign of a zero stick axis is kept.
    if (out == "-0") out = "-0.0";
    return out;
}

const KindInfo* FindKind(std::string_view name) {
    for (const KindInfo& k : KINDS)
        if (k.name == name) return &k;
    return nullptr;
}

}  // namespace

// Returning data() as a C string works because the names in KINDS are whole string literals and so
// end in a zero.
const char* InputScript::KindName(Event::Kind kind) {
    for (const KindInfo& k : KINDS)
        if (k.kind == kind) return k.name.data();
    return "?";
}

bool InputScript::Load(const std::string& file, std::vector<Engine::LoadError>& errors) {
    Json j;
    if (!Engine::ReadJsonFile(file, file, j, errors)) return false;
    return Parse(j, file, errors);
}

bool InputScript::Parse(const Json& j, const std::string& file,
                        std::vector<Engine::LoadError>& errors) {
    // The caller's list may already hold errors, so success means that none were added here.
    // Parsing goes on after a bad event to report as many faults as it can. After a false return
    // m_events may still hold events, some with default values, so the result decides whether the
    // script can be used.
    size_t before = errors.size();
    auto fail = [&](const std::string& ptr, const std::string& msg) {
        errors.push_back({file, ptr, msg});
    };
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
            // Counted before the lookup, so a misspelt name gives one error and not a second one
            // about a missing kind.
            ++kinds;
            const KindInfo* info = FindKind(key);
            if (!info) {
                fail(kp, "unknown event \"" + key + "\" (" + KIND_LIST + ")");
                continue;
            }
            ev.kind = info->kind;
            if (info->kind == Kind::Stick || info->pixel) {
                if (!value.is_array() || value.size() != 2 || !value[0].is_number() ||
                    !value[1].is_number()) {
                    fail(kp, info->pixel ? "expected [x, y] in pixels"
                                         : "expected [horizontal, vertical], each -1 to 1");
                    continue;
                }
                ev.value = {value[0].get<float>(), value[1].get<float>()};
                if (info->kind == Kind::Stick &&
                    (std::abs(ev.value.x) > 1 || std::abs(ev.value.y) > 1))
                    fail(kp, "stick values lie between -1 and 1");
            } else if (info->kind == Kind::Click) {
                if (!value.is_string() || value.get<std::string>().empty()) {
                    fail(kp, "expected the path of a button object, \"Canvas/Panel/Button\"");
                    continue;
                }
                ev.path = value.get<std::string>();
            } else {  // key
                // A value that is no string leaves the key Unknown, so the one test below covers a
                // wrong type and a wrong name.
                if (value.is_string()) ev.key = Engine::KeyFromName(value.get<std::string>());
                if (ev.key == Engine::Key::Unknown)
                    fail(kp, "expected a key name such as \"F\", \"Up\" or \"Space\"");
            }
        }
        if (kinds != 1) {
            if (kinds == 0)
                fail(p, std::string("an event needs one of ") + KIND_LIST);
            else
                fail(p, std::string("an event has exactly one of ") + KIND_LIST);
            continue;
        }
        m_events.push_back(ev);
    }
    // Stable, so events with the same time keep their file order: a "down" and an "up" both at t =
    // 1 are fed in that order. Feed stops at the first event that is not yet due and relies on the
    // sorting.
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const Event& a, const Event& b) { return a.t < b.t; });
    return errors.size() == before;
}

void InputScript::SetEvents(std::vector<Event> events) {
    m_events = std::move(events);
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const Event& a, const Event& b) { return a.t < b.t; });
    m_next = 0;
}

void InputScript::Append(const Event& e) {
    // Times only grow: an event earlier than the last would be fed late, out of its frame.
    Event copy = e;
    // With the last event at 2.0, one at 1.9 is stored as 2.0. This keeps the list sorted without
    // sorting again, and m_next stays valid.
    if (!m_events.empty() && copy.t < m_events.back().t) copy.t = m_events.back().t;
    m_events.push_back(std::move(copy));
}

void InputScript::Feed(Engine::Input& input, double time) {
    // A tap or key lasts one frame: released at the next one.
    if (m_releasePointer) {
        // Releases come before this frame's events, so a tap due now is pressed after the previous
        // one has been let go, and not cancelled by it.
        input.FeedPointer(false, input.PointerPosition());
        m_releasePointer = false;
    }
    for (Engine::Key k : m_releaseKeys) input.FeedKey(k, false);
    m_releaseKeys.clear();
    // Absorbs rounding in summed frame times: ten steps of 0.1 add up to 0.9999999999999999, and
    // an event at t = 1 is still fed in that frame.
    const double epsilon = 1e-9;
    // After a long frame all overdue events are fed in this one call, in order.
    while (m_next < m_events.size() && m_events[m_next].t <= time + epsilon) {
        const Event& e = m_events[m_next++];
        switch (e.kind) {
            case Event::Kind::Stick:
                input.FeedStick(e.value);
                break;
            case Event::Kind::Tap:
                input.FeedPointer(true, e.value);
                m_releasePointer = true;
                break;
            case Event::Kind::Click:
                input.FeedClick(e.path);
                break;
            case Event::Kind::Key:
                input.FeedKey(e.key, true);
                m_releaseKeys.push_back(e.key);
                break;
            // A drag: the pointer stays down until its "up", so the stick under it stays held.
            case Event::Kind::Down:
                input.FeedPointer(true, e.value);
                break;
            case Event::Kind::Move:
                input.FeedPointerPosition(e.value);
                break;
            case Event::Kind::Up:
                input.FeedPointer(false, e.value);
                break;
        }
    }
}

std::string InputScript::ToText(const Event& e) {
    std::string out = "{\"t\": " + Shortest(e.t) + ", \"" + KindName(e.kind) + "\": ";
    switch (e.kind) {
        case Event::Kind::Click:
            // Going through Json adds the quotes and escapes characters such as a quote or
            // backslash in the path.
            out += Json(e.path).dump();
            break;
        case Event::Kind::Key:
            out += Json(std::string(Engine::KeyName(e.key))).dump();
            break;
        default:
            out += "[" + Shortest(e.value.x) + ", " + Shortest(e.value.y) + "]";
            break;
    }
    return out + "}";
}

}  // namespace App
