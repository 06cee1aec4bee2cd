#include "engine/core/EventList.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {

// The lists running right now, outermost first, each with the scene call it is making (null while
// it runs its listeners). One thread runs every list, so one stack serves them all.
struct RunningList {
    const EventList* list;
    const PersistentCall* call;
};
std::vector<RunningList> s_running;

std::string Describe(const PersistentCall& call) {
    const std::string method = call.method ? call.method->name : "?";
    if (const Component* c = call.component.Get())
        return c->GetGameObject().Path() + ":" +
               (*c->TypeName() ? std::string(c->TypeName()) : std::string("?")) + "." + method;
    if (const GameObject* o = call.object.Get()) return o->Path() + ":GameObject." + method;
    return "(gone)." + method;
}

std::string DescribeFrom(size_t first) {
    std::string chain;
    for (size_t i = first; i < s_running.size(); ++i) {
        if (!chain.empty()) chain += " -> ";
        chain += s_running[i].call ? Describe(*s_running[i].call) : "a listener added by code";
    }
    return chain;
}

// Pops its entry however the walk ends.
struct RunningScope {
    explicit RunningScope(const EventList& list) { s_running.push_back({&list, nullptr}); }
    ~RunningScope() { s_running.pop_back(); }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
};

}  // namespace

int EventList::AddListener(std::function<void()> listener) {
    int id = m_nextId++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void EventList::RemoveListener(int id) {
    if (m_invoking) {
        for (auto& p : m_listeners)
            if (p.first == id) p.first = 0;
        m_needsCompact = true;
        return;
    }
    std::erase_if(m_listeners, [id](const auto& p) { return p.first == id; });
}

std::string EventList::ActiveCalls() {
    return DescribeFrom(0);
}

void EventList::Invoke() const {
    if (m_invoking) {
        // A call of this list leads back into it: running it again would recurse without end.
        if (!m_reentryReported) {
            m_reentryReported = true;
            size_t first = 0;
            while (first < s_running.size() && s_running[first].list != this) ++first;
            Log::Error("event list re-entered while it runs: " + DescribeFrom(first) +
                       " calls back into the list that made the first call; the inner run is "
                       "skipped (break the cycle in the scene's event wiring)");
        }
        return;
    }
    if (s_running.capacity() < 32) s_running.reserve(32);
    RunningScope scope(*this);
    ++m_invoking;
    for (size_t i = 0; i < persistent.size(); ++i) {
        const PersistentCall& call = persistent[i];
        if (!call.method) continue;
        s_running.back().call = &call;
        if (Component* c = call.component.Get())
            call.method->invoke(static_cast<Component*>(c), call.argument);
        else if (GameObject* o = call.object.Get())
            call.method->invoke(o, call.argument);
    }
    s_running.back().call = nullptr;
    // Listeners added during the walk run too; removed ones are skipped.
    for (size_t i = 0; i < m_listeners.size(); ++i)
        if (m_listeners[i].first != 0) m_listeners[i].second();
    if (--m_invoking == 0 && m_needsCompact) {
        m_needsCompact = false;
        std::erase_if(m_listeners, [](const auto& p) { return p.first == 0; });
    }
}

}  // namespace Engine
