#include "engine/core/EventList.h"

#include "engine/core/GameObject.h"
#include "engine/data/Reflect.h"

namespace Engine {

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

void EventList::Invoke() const {
    for (size_t i = 0; i < persistent.size(); ++i) {
        const PersistentCall& call = persistent[i];
        if (!call.method) continue;
        if (Component* c = call.component.Get())
            call.method->invoke(static_cast<Component*>(c), call.argument);
        else if (GameObject* o = call.object.Get())
            call.method->invoke(o, call.argument);
    }
    // Listeners added during the walk run too; removed ones are skipped.
    ++m_invoking;
    for (size_t i = 0; i < m_listeners.size(); ++i)
        if (m_listeners[i].first != 0) m_listeners[i].second();
    if (--m_invoking == 0 && m_needsCompact) {
        m_needsCompact = false;
        std::erase_if(m_listeners, [](const auto& p) { return p.first == 0; });
    }
}

}  // namespace Engine
