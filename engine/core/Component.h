#pragma once
// Components: behaviour attached to a GameObject. Lifecycle calls are virtual; a component that
// does not override Update or LateUpdate is never visited per frame (the flags are worked out at
// compile time when the component is created, see TickFlagsOf).

#include <cstdint>
#include <type_traits>

#include "engine/core/Object.h"

namespace Engine {

class GameObject;
class Transform;
class Collider;
class World;
struct TypeInfo;

enum TickFlags : uint8_t { TICK_NONE = 0, TICK_UPDATE = 1, TICK_LATE_UPDATE = 2 };

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& GetGameObject() const { return *m_gameObject; }
    Transform& GetTransform() const;
    World& GetWorld() const;

    // Enabled flag of the component itself; it ticks only while also active in the hierarchy.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    bool HasStarted() const { return m_started; }
    // True once Destroy was asked for this component or its object; it goes at the end of the
    // frame.
    bool IsDestroying() const { return m_destroying; }

    // The registered type, or null for a component made in code of an unregistered class.
    const TypeInfo* Type() const { return m_type; }
    // The registered type's name ("" for an unregistered one), for messages.
    const char* TypeName() const { return m_typeName; }

    template <class T>
    T* GetComponent() const;

    // Lifecycle, in the order the world calls them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Trigger volumes: called on every component of both objects.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    // The application gained (true) or lost (false) focus.
    virtual void OnApplicationFocus(bool /*focused*/) {}
    // For components listening to their own object's transform (Transform::AddListener): the
    // world pose changed (this object's or a parent's), or the object's layer changed.
    virtual void OnTransformChanged() {}
    virtual void OnLayerChanged() {}

private:
    friend class GameObject;
    friend class World;
    GameObject* m_gameObject = nullptr;  // back pointer, owned by the object
    const TypeInfo* m_type = nullptr;
    const char* m_typeName = "";
    uint8_t m_tickFlags = TICK_NONE;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_enableNotified = false;  // OnEnable has run without a matching OnDisable
    bool m_destroying = false;
};

// Which per-frame calls a component class overrides, read off its member function types.
template <class T>
constexpr uint8_t TickFlagsOf() {
    uint8_t flags = TICK_NONE;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>)
        flags |= TICK_UPDATE;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
        flags |= TICK_LATE_UPDATE;
    return flags;
}

}  // namespace Engine
