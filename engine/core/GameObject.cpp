/*
 * Ties a scene object to its transform, components and world. Activation goes straight to the
 * world; attaching and enabling are recorded first, then reported to it. The transform is itself a
 * component, and parent walks go through it.
 */
#include "engine/core/GameObject.h"

#include "engine/core/World.h"

namespace Engine {

GameObject::GameObject(World& world, std::string name) : m_world(&world), m_name(std::move(name)) {
    auto t = std::make_unique<Transform>();
    t->m_gameObject = this;
    m_transform = t.get();
    // Added directly rather than through AttachComponent, so the world gets no OnComponentAttached
    // call for the transform.
    m_components.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Children are owned by the world, not by their parent; just unhook the links.
    for (Transform* c : m_transform->m_children) c->m_parent = nullptr;
    // m_components is destroyed after this body, so the transform is still valid here.
    m_transform->DetachFromParent();
}

void GameObject::SetActive(bool active) {
    m_world->SetActive(*this, active);
}

void GameObject::SetLayer(int layer) {
    if (layer == m_layer) return;
    // Stored before notifying, so a listener that reads Layer() sees the new value.
    m_layer = layer;
    m_transform->NotifyLayerChanged();
}

void GameObject::MarkSurviveLoad() {
    // Only a root survives on its own; a child survives with its root.
    m_transform->Root().GetGameObject().m_surviveLoad = true;
}

std::string GameObject::Path() const {
    std::string path = m_name;
    // "Wing 2" grows to "Printer 1/Wing 2", then "Store/Printer 1/Wing 2".
    for (Transform* p = m_transform->Parent(); p; p = p->Parent())
        path = p->GetGameObject().m_name + "/" + path;
    return path;
}

Component& GameObject::AttachComponent(std::unique_ptr<Component> component, const TypeInfo* type,
                                       const char* typeName, uint8_t tickFlags) {
    Component& c = *component;
    c.m_gameObject = this;
    c.m_type = type;
    c.m_typeName = typeName;
    c.m_tickFlags = tickFlags;
    m_components.push_back(std::move(component));
    // Comes last so the world finds the owner, type and tick flags already set.
    m_world->OnComponentAttached(*this, c);
    return c;
}

// --- Component -------------------------------------------------------------------------------

Transform& Component::GetTransform() const {
    return m_gameObject->GetTransform();
}
World& Component::GetWorld() const {
    return m_gameObject->GetWorld();
}

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    m_gameObject->GetWorld().OnComponentEnabledChanged(*this);
}

bool Component::IsActiveAndEnabled() const {
    // m_gameObject is null until the component is attached.
    return m_enabled && m_gameObject && m_gameObject->ActiveInHierarchy();
}

}  // namespace Engine
