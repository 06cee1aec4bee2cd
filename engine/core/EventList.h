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

// What kind of value a persistent call passes to its method.
enum class ArgKind { None, Bool, Int, Float, String, Object, Asset };

// The one argument a persistent call may carry.
struct CallArgument {
    bool b = false;
    int i = 0;
    float f = 0.0f;
    std::string s;
    std::shared_ptr<Asset>
        asset;  // a data asset ("asset:data/x.json"), checked against the method's type
};

// A method a persistent call can run on its target (an object or a component, passed as `owner`).
// The type registry makes these, one per registered method.
struct CallableMethod {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(void* owner, const CallArgument&)> invoke;
};

// A call set in the scene: a method of a component, or of an object itself (SetActive).
struct PersistentCall {
    Ref<GameObject> object;    // set when the target is an object
    Ref<Component> component;  // set when the target is a component
    const CallableMethod* method = nullptr;
    CallArgument argument;
};

class EventList {
public:
    std::vector<PersistentCall> persistent;

    EventList() = default;
    // A copy (a template instanced while one of its lists runs) takes the calls and listeners,
    // never the running state of the original.
    EventList(const EventList& o)
        : persistent(o.persistent), m_listeners(o.m_listeners), m_nextId(o.m_nextId) {}
    EventList& operator=(const EventList& o) {
        persistent = o.persistent;
        m_listeners = o.m_listeners;
        m_nextId = o.m_nextId;
        return *this;
    }

    // Returns an id for RemoveListener.
    int AddListener(std::function<void()> listener);
    void RemoveListener(int id);
    void RemoveAllListeners() { m_listeners.clear(); }
    // Calls whose target is gone are skipped. A list asked to run again while it is still running
    // (one of its calls leads back into it, directly or through other lists) does not recurse: the
    // inner run is skipped and the chain of calls is reported once per list.
    void Invoke() const;
    // The scene calls being made right now, outermost first ("Path:Type.Method -> ..."); empty
    // outside any list. For messages of guards further down a chain.
    static std::string ActiveCalls();
    bool Empty() const { return persistent.empty() && m_listeners.empty(); }
    size_t ListenerCount() const { return m_listeners.size(); }

private:
    // Removal during Invoke only blanks the entry; the list is compacted when the walk ends.
    mutable std::deque<std::pair<int, std::function<void()>>>
        m_listeners;  // stable under push_back
    mutable int m_invoking = 0;
    mutable bool m_needsCompact = false;
    mutable bool m_reentryReported = false;
    int m_nextId = 1;
};

}  // namespace Engine
