#pragma once
// A scene object: name, tag, layer, active flag, a transform, children and components.
// Objects are owned by their World; user code holds Ref<GameObject> handles.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace Engine {

class World;

class GameObject final : public Object {
public:
    ~GameObject() override;

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& Tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }
    int Layer() const { return m_layer; }
    void SetLayer(int layer);

    bool ActiveSelf() const { return m_activeSelf; }
    // Active itself and every parent active.
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);

    Transform& GetTransform() const { return *m_transform; }
    World& GetWorld() const { return *m_world; }

    // Slash-separated names from the root ("Store/Printer 1/Wing 2").
    std::string Path() const;

    // True once Destroy was asked for; the object goes at the end of the frame.
    bool IsDestroying() const { return m_destroying; }
    // Survive the loading of another scene (only meaningful on root objects).
    void MarkSurviveLoad();
    bool SurvivesLoad() const { return m_surviveLoad; }
    // False for prototypes (object templates) and objects still being built by a loader.
    bool IsLive() const { return m_live; }

    template <class T>
    T* GetComponent() const {
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const {
        for (Transform* t = m_transform; t; t = t->Parent())
            if (T* c = t->GetGameObject().GetComponent<T>()) return c;
        return nullptr;
    }

    template <class T>
    T& AddComponent() {
        auto owned = std::make_unique<T>();
        T& ref = *owned;
        AttachComponent(std::move(owned), nullptr, "", TickFlagsOf<T>());
        return ref;
    }
    // Attaches an already made component (used by the registry's factories); `typeName` is the
    // registered name of `type` and must outlive the component.
    Component& AttachComponent(std::unique_ptr<Component> component, const TypeInfo* type,
                               const char* typeName, uint8_t tickFlags);

    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }

private:
    friend class World;
    friend class Transform;
    explicit GameObject(World& world, std::string name);

    World* m_world;
    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false;
    bool m_live = false;
    bool m_destroying = false;
    bool m_surviveLoad = false;
    bool m_dead = false;  // torn down, waiting to leave the object list
    Transform* m_transform = nullptr;
    std::vector<std::unique_ptr<Component>> m_components;  // the transform is always first
};

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (includeInactive || m_activeInHierarchy)
        if (T* c = GetComponent<T>()) return c;
    for (Transform* child : m_transform->Children())
        if (T* c = child->GetGameObject().GetComponentInChildren<T>(includeInactive)) return c;
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (includeInactive || m_activeInHierarchy) GetComponents<T>(out);
    for (Transform* child : m_transform->Children())
        child->GetGameObject().GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* Component::GetComponent() const {
    return m_gameObject->GetComponent<T>();
}

}  // namespace Engine
