#pragma once
// Global access to the one instance of a manager: `GameManager::Instance->money`.
//
// When a manager's object wakes, it registers itself as its type's Instance, unless a live
// instance is registered already; then the newcomer's whole object is destroyed and the first
// one stays. A destroyed instance reads as empty, so after a scene change the first new
// instance registers again.

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace Orvane {

template <class T>
class GloballyAccessibleBase : public Engine::Component {
public:
    static inline Engine::Ref<T> Instance;

    // Derived classes that extend this call the base version first.
    void Awake() override { Register(); }

protected:
    // True when this component became the registered instance.
    bool Register() {
        T* current = Instance.Get();
        if (current && current != this) {
            GetWorld().Destroy(GetGameObject());
            return false;
        }
        Instance = static_cast<T*>(this);
        return true;
    }
};

// Like GloballyAccessibleBase, and the registered object survives the loading of another scene.
template <class T>
class SingletonBase : public Engine::Component {
public:
    static inline Engine::Ref<T> Instance;

    void Awake() override { Register(); }

protected:
    bool Register() {
        T* current = Instance.Get();
        if (current && current != this) {
            GetWorld().Destroy(GetGameObject());
            return false;
        }
        Instance = static_cast<T*>(this);
        GetGameObject().MarkSurviveLoad();
        return true;
    }
};

}  // namespace Orvane
