/*
 * Delivers each triggered event to the listeners registered for it, through static calls that
 * share one hub component. Registering creates the event's list on demand, and triggering walks
 * that list in order of registration. The static calls get the hub from Instance(), which also
 * makes the dictionary, so they use it unchecked; the two const counters may run on a component
 * that was never the hub, so they test it.
 */
#include "game/core/EventManager.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/data/Codecs.h"

namespace Orvane {

ENGINE_REGISTER(EventManager) {
    t.Property("listenerEvents", &EventManager::DumpedEventCount);
}

int EventManager::DumpedEventCount() const {
    // Counts events, not listeners: an event whose last listener has left keeps its empty list and
    // still counts.
    return eventDictionary ? static_cast<int>(eventDictionary->size()) : 0;
}

EventManager* EventManager::Instance() {
    if (!eventManager) {
        Engine::World* world = Engine::World::CurrentOrNull();
        EventManager* found = world ? world->FindObjectOfType<EventManager>() : nullptr;
        // A failed search caches nothing, so the next call searches again.
        if (!found) return nullptr;
        eventManager = found;
        found->Init();
    }
    return eventManager.Get();
}

void EventManager::Init() {
    if (!eventDictionary)
        eventDictionary = std::make_unique<std::map<GameEvents, std::vector<EventListener>>>();
}

void EventManager::StartListening(GameEvents event, EventListener listener) {
    // Without a hub in the scene there is nobody to deliver to; the call is ignored.
    EventManager* hub = Instance();
    if (!hub) return;
    (*hub->eventDictionary)[event].push_back(listener);
}

void EventManager::StopListening(GameEvents event, EventListener listener) {
    EventManager* hub = Instance();
    if (!hub) return;
    auto it = hub->eventDictionary->find(event);
    if (it == hub->eventDictionary->end()) return;
    auto& list = it->second;
    // The most recently added occurrence goes.
    auto last = std::find(list.rbegin(), list.rend(), listener);
    // base() of a reverse iterator points one past its element, hence the extra step: in [A, B,
    // A], removing A erases index 2.
    if (last != list.rend()) list.erase(std::next(last).base());
}

void EventManager::TriggerEvent(GameEvents event, const Message& message) {
    EventManager* hub = Instance();
    if (!hub) return;
    auto it = hub->eventDictionary->find(event);
    if (it == hub->eventDictionary->end() || it->second.empty()) return;
    // Listeners may start or stop listening while called: walk a snapshot.
    std::vector<EventListener> snapshot = it->second;
    // A listener removed during this walk is still called; one added waits for a later trigger.
    for (const EventListener& l : snapshot) l(message);
}

size_t EventManager::ListenerCount(GameEvents event) const {
    if (!eventDictionary) return 0;
    auto it = eventDictionary->find(event);
    return it == eventDictionary->end() ? 0 : it->second.size();
}

}  // namespace Orvane
