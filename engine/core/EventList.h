#pragma once
// Parameterless event lists: calls filled in by the scene data (persistent calls) followed by
// listeners added at run time, invoked in that order.

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <memory>

#include "engine/core/Object.h"

namespace Engine {

class Asset;
class GameObject;
class Component;
struct MethodInfo;

// The one argument a persistent call may carry.
struct CallArgument {
    bool b = false;
    int i = 0;
    float f = 0.0f;
    std::string s;
    std::shared_ptr<Asset> asset;  // a data asset ("asset:data/x.json"), checked against the method's type
};

// A call set in the scene: a method of a component, or of an object itself (SetActive).
struct PersistentCall {
    Ref<GameObject> object;      // set when the target is an object
    Ref<Component> component;    // set when the target is a component
    const MethodInfo* method = nullptr;
    CallArgument argument;
};

class EventList {
public:
    std::vector<PersistentCall> persistent;

    // Returns an id for RemoveListener.
    int AddListener(std::function<void()> listener);
    void RemoveListener(int id);
    void RemoveAllListeners() { m_listeners.clear(); }
    // Calls whose target is gone are skipped.
    void Invoke() const;
    bool Empty() const { return persistent.empty() && m_listeners.empty(); }
    size_t ListenerCount() const { return m_listeners.size(); }

private:
    // Removal during Invoke only blanks the entry; the list is compacted when the walk ends.
    mutable std::deque<std::pair<int, std::function<void()>>> m_listeners;  // stable under push_back
    mutable int m_invoking = 0;
    mutable bool m_needsCompact = false;
    int m_nextId = 1;
};

}  // namespace Engine
