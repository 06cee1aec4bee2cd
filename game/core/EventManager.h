#pragma once
// A global event hub keyed by GameEvents. Listeners take a message of named values.

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"

// The events the hub carries. The game defines none yet.
enum GameEvents : int32_t {};

namespace Orvane {

using Message = std::map<std::string, std::any>;

// A listener that can be compared, so it can be removed again: a free function, or a member
// function bound to an object.
class EventListener {
public:
    using Function = void (*)(const Message&);
    EventListener(Function fn) : m_free(fn) {}  // NOLINT: plain functions convert
    template <class C, void (C::*Method)(const Message&)>
    static EventListener Of(C* object) {
        EventListener l(nullptr);
        l.m_target = object;
        l.m_thunk = [](void* target, const Message& m) { (static_cast<C*>(target)->*Method)(m); };
        return l;
    }
    void operator()(const Message& message) const {
        if (m_thunk)
            m_thunk(m_target, message);
        else if (m_free)
            m_free(message);
    }
    bool operator==(const EventListener& o) const {
        return m_free == o.m_free && m_target == o.m_target && m_thunk == o.m_thunk;
    }

private:
    Function m_free = nullptr;
    void* m_target = nullptr;
    void (*m_thunk)(void*, const Message&) = nullptr;
};

class EventManager : public Engine::Component {
    ENGINE_TYPE(EventManager)
public:
    // Listeners per event, made on first use.
    std::unique_ptr<std::map<GameEvents, std::vector<EventListener>>> eventDictionary;
    static inline Engine::Ref<EventManager> eventManager;

    // The hub: found among the active objects on first use (or after the last one was destroyed).
    static EventManager* Instance();
    static void StartListening(GameEvents event, EventListener listener);
    static void StopListening(GameEvents event, EventListener listener);
    static void TriggerEvent(GameEvents event, const Message& message);

    size_t ListenerCount(GameEvents event) const;

private:
    void Init();
    int DumpedEventCount() const;
};

}  // namespace Orvane
