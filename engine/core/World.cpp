/*
 * Owns the game objects, services and frame loop of one running world. Live objects sit in
 * m_objects and take part in frames; detached ones wait in m_detached until Adopt moves them over
 * and wakes them, or Discard drops them. Activity changes are first collected over the subtree,
 * then delivered as Awake, OnEnable and OnDisable calls. Destroy only marks and queues;
 * ProcessDestroys later runs the callbacks and frees memory. Step fixes the order of all this
 * within a frame, with scene loads after destruction and before rendering.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"

namespace Engine {

World* World::s_current = nullptr;

World::World(uint64_t seed) : m_random(seed) {
    // Remembers the world that was current, so nested worlds behave like a stack when destroyed in
    // reverse order.
    m_previousCurrent = s_current;
    s_current = this;
}

World::~World() {
    m_tearingDown = true;
    // Runs OnDisable and OnDestroy on all live hierarchies, including those that outlast scene
    // loads, while the services still exist.
    TearDownScene(/*includeSurvivors=*/true);
    // Detached hierarchies (templates, unused prepared scenes) never woke: drop them quietly.
    m_detached.clear();
    // Services go last, newest first, so components could still reach them while torn down.
    for (auto it = m_serviceOrder.rbegin(); it != m_serviceOrder.rend(); ++it)
        m_services[*it].reset();
    if (s_current == this) s_current = m_previousCurrent;
}

// Needs a living World; code that may run without one should use CurrentOrNull.
World& World::Current() {
    assert(s_current && "no World exists");
    return *s_current;
}
World* World::CurrentOrNull() {
    return s_current;
}

// --- Objects ---------------------------------------------------------------------------------

GameObject& World::CreateDetachedObject(std::string name, Transform* parent) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject& go = *owned;
    // Keyed by address so that MakeLive and Discard can find the owner from a plain object
    // reference. Moving the unique_ptr does not move the object, so go stays valid.
    m_detached.emplace(&go, std::move(owned));
    if (parent) {
        go.m_transform->m_parent = parent;
        parent->m_children.push_back(go.m_transform);
    }
    return go;
}

GameObject& World::CreateObject(std::string name, Transform* parent) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject& go = *owned;
    m_objects.push_back(std::move(owned));
    go.m_live = true;
    if (parent) {
        go.m_transform->m_parent = parent;
        parent->m_children.push_back(go.m_transform);
    }
    // Set directly, with no Wake: components attached from here on are woken one at a time by
    // OnComponentAttached.
    go.m_activeInHierarchy =
        go.m_activeSelf && (!parent || parent->GetGameObject().m_activeInHierarchy);
    return go;
}

// Lists each parent before its children. Adopt relies on this to read a parent's active flag after
// it is set, and Discard walks the list backwards to free children first.
void World::CollectSubtree(GameObject& root, std::vector<GameObject*>& out) const {
    out.push_back(&root);
    for (Transform* c : root.m_transform->m_children) CollectSubtree(c->GetGameObject(), out);
}

void World::MakeLive(GameObject& go) {
    auto it = m_detached.find(&go);
    if (it == m_detached.end()) return;  // already live
    m_objects.push_back(std::move(it->second));
    m_detached.erase(it);
    go.m_live = true;
    // Ticks of a detached object are not registered on attachment, so they are caught up here.
    for (auto& c : go.m_components) RegisterTicks(*c);
}

// Makes the whole batch live before any callback runs, so an Awake can already meet the other
// objects. Flags are then worked out from the top: with an active root, a child switched off and a
// grandchild switched on, only the root is woken.
void World::Adopt(std::span<GameObject* const> roots) {
    std::vector<GameObject*> all;
    for (GameObject* r : roots) CollectSubtree(*r, all);
    for (GameObject* go : all) MakeLive(*go);
    std::vector<GameObject*> woke;
    for (GameObject* go : all) {
        Transform* p = go->m_transform->m_parent;
        bool parentActive = !p || p->GetGameObject().m_activeInHierarchy;
        go->m_activeInHierarchy = go->m_activeSelf && parentActive;
        if (go->m_activeInHierarchy) woke.push_back(go);
    }
    Wake(woke);
}

// Frees detached hierarchies without sending them OnDisable or OnDestroy. Unlinking the roots
// first keeps a surviving parent from holding pointers to freed children.
void World::Discard(std::span<GameObject* const> roots) {
    std::vector<GameObject*> all;
    for (GameObject* r : roots) CollectSubtree(*r, all);
    for (GameObject* r : roots) r->m_transform->DetachFromParent();
    for (auto it = all.rbegin(); it != all.rend(); ++it) m_detached.erase(*it);
}

void World::RegisterTicks(Component& c) {
    if (c.m_tickFlags & TICK_UPDATE) m_updates.push_back(&c);
    if (c.m_tickFlags & TICK_LATE_UPDATE) m_lateUpdates.push_back(&c);
}

void World::OnComponentAttached(GameObject& go, Component& c) {
    if (!go.m_live) return;
    RegisterTicks(c);
    if (go.m_activeInHierarchy && !go.m_destroying) {
        c.m_awoken = true;
        c.Awake();
        // Checked again because Awake itself may have disabled the component, switched off the
        // object or destroyed either.
        if (c.m_enabled && go.m_activeInHierarchy && !c.m_destroying) EnableComponent(c);
    }
}

// m_enableNotified pairs OnEnable with OnDisable, so repeated calls do nothing. Switching off and
// on before Start queues the component twice; RunPendingStarts drops the second entry because
// m_started is set by then.
void World::EnableComponent(Component& c) {
    if (c.m_enableNotified) return;
    c.m_enableNotified = true;
    c.OnEnable();
    if (!c.m_started) m_pendingStart.emplace_back(&c);
}

void World::DisableComponent(Component& c) {
    if (!c.m_enableNotified) return;
    c.m_enableNotified = false;
    c.OnDisable();
}

void World::Wake(std::span<GameObject* const> objects) {
    // Every Awake of the batch runs before any OnEnable of it.
    for (GameObject* go : objects) {
        // Indexed and re-measured each round because Awake may attach components and make the
        // vector reallocate. The active test is repeated for the same reason: an earlier Awake may
        // have switched the object off.
        for (size_t i = 0; i < go->m_components.size(); ++i) {
            Component& c = *go->m_components[i];
            if (c.m_awoken || !go->m_activeInHierarchy) continue;
            c.m_awoken = true;
            c.Awake();
        }
    }
    for (GameObject* go : objects) {
        for (size_t i = 0; i < go->m_components.size(); ++i) {
            Component& c = *go->m_components[i];
            if (c.m_enabled && c.m_awoken && go->m_activeInHierarchy && !c.m_destroying)
                EnableComponent(c);
        }
    }
}

void World::Sleep(std::span<GameObject* const> objects) {
    for (GameObject* go : objects)
        for (size_t i = 0; i < go->m_components.size(); ++i) DisableComponent(*go->m_components[i]);
}

// Records only the objects whose effective state flips and calls nothing itself, so callbacks
// cannot change the tree during the recursion. Switching on a child under an inactive parent
// leaves now false and records nothing.
void World::PropagateActive(GameObject& go, bool parentActive, std::vector<GameObject*>& woke,
                            std::vector<GameObject*>& slept) {
    bool now = go.m_activeSelf && parentActive;
    if (now != go.m_activeInHierarchy) {
        go.m_activeInHierarchy = now;
        (now ? woke : slept).push_back(&go);
    }
    for (Transform* c : go.m_transform->m_children)
        PropagateActive(c->GetGameObject(), now, woke, slept);
}

void World::SetActive(GameObject& go, bool active) {
    if (go.m_activeSelf == active) return;
    go.m_activeSelf = active;
    Transform* p = go.m_transform->m_parent;
    bool parentActive = !p || p->GetGameObject().m_activeInHierarchy;
    if (!go.m_live) {
        // Detached objects only record the flag; they wake when adopted.
        return;
    }
    std::vector<GameObject*> woke, slept;
    PropagateActive(go, parentActive, woke, slept);
    Sleep(slept);
    Wake(woke);
}

// The new parent may be active where the old one was not, or the reverse, so the subtree is worked
// out again as in SetActive.
void World::OnReparented(GameObject& go, bool /*wasRoot*/) {
    if (!go.m_live) return;
    Transform* p = go.m_transform->m_parent;
    bool parentActive = !p || p->GetGameObject().m_activeInHierarchy;
    std::vector<GameObject*> woke, slept;
    PropagateActive(go, parentActive, woke, slept);
    Sleep(slept);
    Wake(woke);
}

void World::OnComponentEnabledChanged(Component& c) {
    GameObject& go = *c.m_gameObject;
    // Before Awake only the flag changes; Wake reads it when the object first becomes active.
    if (!go.m_live || !go.m_activeInHierarchy || !c.m_awoken) return;
    if (c.m_enabled && !c.m_destroying)
        EnableComponent(c);
    else
        DisableComponent(c);
}

void World::Destroy(GameObject& go) {
    if (go.m_destroying) return;
    if (!go.m_live) {
        Log::Error("Destroy called on an object template or an object that is not in the scene: " +
                   go.Name());
        return;
    }
    std::vector<GameObject*> all;
    CollectSubtree(go, all);
    // Marks the whole subtree at once, so its updates stop within this frame although the objects
    // stay in the tree until ProcessDestroys.
    for (GameObject* o : all) {
        o->m_destroying = true;
        for (auto& c : o->m_components) c->m_destroying = true;
    }
    m_pendingDestroy.emplace_back(&go);
}

void World::Destroy(Component& c) {
    if (c.m_destroying) return;
    if (dynamic_cast<Transform*>(&c)) {
        Log::Error("a Transform cannot be destroyed on its own; destroy its object");
        return;
    }
    // The component stays attached until ProcessDestroys; the flag stops its updates and makes a
    // second call return early.
    c.m_destroying = true;
    m_pendingComponentDestroy.emplace_back(&c);
}

// Works in passes over the subtree: every OnDisable, then every OnDestroy, then the dead marks. An
// OnDestroy can therefore still reach its neighbours, since no memory is freed here. Components
// that never woke get no OnDestroy.
void World::TearDown(GameObject& root) {
    std::vector<GameObject*> all;
    CollectSubtree(root, all);
    root.m_transform->DetachFromParent();
    for (GameObject* o : all) {
        o->m_destroying = true;
        for (auto& c : o->m_components) c->m_destroying = true;
    }
    for (GameObject* o : all)
        for (size_t i = 0; i < o->m_components.size(); ++i) DisableComponent(*o->m_components[i]);
    for (GameObject* o : all)
        for (size_t i = 0; i < o->m_components.size(); ++i)
            if (o->m_components[i]->m_awoken) o->m_components[i]->OnDestroy();
    for (GameObject* o : all) {
        o->m_dead = true;
        o->m_activeInHierarchy = false;
    }
    m_anyTornDown = true;
}

void World::TearDownComponent(Component& c) {
    GameObject& go = *c.m_gameObject;
    DisableComponent(c);
    if (c.m_awoken) c.OnDestroy();
    auto& list = go.m_components;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
    if (it == list.end()) return;
    // Kept alive here because m_updates and m_lateUpdates may still point to it; ProcessDestroys
    // clears those entries before freeing it.
    m_deadComponents.push_back(std::move(*it));
    list.erase(it);
    m_anyTornDown = true;
}

void World::ProcessDestroys() {
    // Callbacks may destroy more, so this repeats until both queues are empty. Each queue is moved
    // out first so that new entries do not disturb the loop over the batch.
    while (!m_pendingDestroy.empty() || !m_pendingComponentDestroy.empty()) {
        auto objects = std::move(m_pendingDestroy);
        m_pendingDestroy.clear();
        for (auto& ref : objects)
            if (GameObject* go = ref.Get(); go && !go->m_dead) TearDown(*go);
        auto comps = std::move(m_pendingComponentDestroy);
        m_pendingComponentDestroy.clear();
        for (auto& ref : comps)
            if (Component* c = ref.Get(); c && !c->m_gameObject->m_dead) TearDownComponent(*c);
    }
    if (!m_anyTornDown) return;
    m_anyTornDown = false;
    // Components destroyed on their own lose their object link so their tick entries go too.
    for (auto& dc : m_deadComponents) dc->m_gameObject = nullptr;
    // Reads the component and its object, so both tick lists must be filtered before the memory is
    // released below.
    auto gone = [](Component* c) { return !c->m_gameObject || c->m_gameObject->m_dead; };
    std::erase_if(m_updates, gone);
    std::erase_if(m_lateUpdates, gone);
    m_deadComponents.clear();
    std::erase_if(m_objects, [](const std::unique_ptr<GameObject>& o) { return o->m_dead; });
}

std::vector<GameObject*> World::Roots() const {
    std::vector<GameObject*> roots;
    for (auto& o : m_objects)
        if (!o->m_transform->m_parent && !o->m_dead) roots.push_back(o.get());
    return roots;
}

GameObject* World::FindByPath(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& o : m_objects) {
        if (o->m_transform->m_parent || o->m_dead || o->m_name != first) continue;
        if (slash == std::string_view::npos) return o.get();
        // If this root lacks the rest of the path, the search goes on to the next root of the same
        // name. For "A/B/C" the root must be "A" and Find gets "B/C".
        if (Transform* t = o->m_transform->Find(path.substr(slash + 1))) return &t->GetGameObject();
    }
    return nullptr;
}

// --- Frame -----------------------------------------------------------------------------------

void World::Subscribe(FramePhase phase, Service* service) {
    auto& list = m_phases[static_cast<size_t>(phase)];
    if (std::find(list.begin(), list.end(), service) == list.end()) list.push_back(service);
}

void World::Unsubscribe(Service* service) {
    for (auto& list : m_phases) std::erase(list, service);
}

void World::RunPendingStarts() {
    // Starts may make objects whose Starts join the queue; run until it is empty.
    while (!m_pendingStart.empty()) {
        auto batch = std::move(m_pendingStart);
        m_pendingStart.clear();
        for (auto& ref : batch) {
            Component* c = ref.Get();
            // An inactive component loses its place here, but EnableComponent queues it again when
            // it is next enabled.
            if (!c || c->m_started || c->m_destroying || !c->IsActiveAndEnabled()) continue;
            c->m_started = true;
            c->Start();
        }
    }
}

// The index loop tolerates growth but not removal: ProcessDestroys erases from these lists, so it
// must not run from inside an update.
void World::RunUpdates(std::vector<Component*>& list, bool late) {
    // Components added during the loop are appended and have not started yet: skipped this frame.
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (!c->m_started || c->m_destroying || !c->m_enabled ||
            !c->m_gameObject->m_activeInHierarchy)
            continue;
        if (late)
            c->LateUpdate();
        else
            c->Update();
    }
}

void World::Step(float dt) {
    // With several worlds alive, the static Time and Random views must point to the one being
    // stepped.
    s_current = this;
    m_time.deltaTime = dt;
    m_time.elapsed += dt;
    ++m_time.frameCount;
    auto phase = [&](FramePhase p) {
        auto& list = m_phases[static_cast<size_t>(p)];
        // Indexed, so a service that subscribes during the phase does not break the loop.
        for (size_t i = 0; i < list.size(); ++i) list[i]->Step(p, dt);
    };
    phase(FramePhase::Input);
    // Before physics and updates, so components queued in the last frame take part fully. One
    // enabled during this frame's updates normally starts in the next frame.
    RunPendingStarts();
    phase(FramePhase::Physics);
    RunUpdates(m_updates, false);
    phase(FramePhase::Navigation);
    phase(FramePhase::Timers);
    phase(FramePhase::Tweens);
    RunUpdates(m_lateUpdates, true);
    // After both update passes, when no tick loop is running, and before Render, so destroyed
    // objects are gone when the frame is drawn.
    ProcessDestroys();
    if (m_pendingLoad >= 0) {
        int index = m_pendingLoad;
        // Cleared before loading, so a load requested by the new scene's own set-up is kept for
        // the next frame.
        m_pendingLoad = -1;
        PerformSceneLoad(index);
        // The new scene is drawn in this frame: its Starts run first, so nothing shows in the
        // state its own set-up changes at once.
        RunPendingStarts();
        if (!m_loadFailed)
            for (size_t id : m_serviceOrder) m_services[id]->OnSceneLoaded();
    }
    phase(FramePhase::Render);
}

void World::BroadcastFocus(bool focused) {
    // Callbacks may create objects or components, so both loops use indexes and read the size anew
    // each round.
    for (size_t i = 0; i < m_objects.size(); ++i) {
        GameObject& go = *m_objects[i];
        if (!go.m_activeInHierarchy || go.m_destroying) continue;
        for (size_t k = 0; k < go.m_components.size(); ++k) {
            Component& c = *go.m_components[k];
            if (c.m_enabled && c.m_awoken) c.OnApplicationFocus(focused);
        }
    }
}

void World::BroadcastPause(bool paused) {
    // Slots may be empty here, unlike the ids in m_serviceOrder, which other loops use without a
    // check.
    for (const std::unique_ptr<Service>& s : m_services)
        if (s) s->OnPaused(paused);
}

// --- Scenes ----------------------------------------------------------------------------------

void World::TearDownScene(bool includeSurvivors) {
    // Gathered before any teardown because callbacks may add to m_objects. Only roots are asked
    // about m_surviveLoad, so a flagged child goes with an unflagged root.
    std::vector<GameObject*> roots;
    for (auto& o : m_objects)
        if (!o->m_transform->m_parent && !o->m_dead && (includeSurvivors || !o->m_surviveLoad))
            roots.push_back(o.get());
    for (GameObject* r : roots) TearDown(*r);
    m_anyTornDown = true;
    ProcessDestroys();
}

void World::StopEverythingUnder(const GameObject& root) {
    for (size_t id : m_serviceOrder) m_services[id]->StopUnder(root);
}

void World::PerformSceneLoad(int buildIndex) {
    // Services hear of the unload while the old objects still exist, so they can let go of them
    // first.
    for (size_t id : m_serviceOrder) m_services[id]->OnSceneUnloading();
    TearDownScene(/*includeSurvivors=*/false);
    LoadSceneNow(buildIndex);
}

void World::FailScene(std::string_view why) {
    Log::Error(why);
    m_loadFailed = true;
}

// Does not remove the old scene; PerformSceneLoad does that beforehand. m_activeScene changes only
// on success, so after a failure it still holds the earlier index.
bool World::LoadSceneNow(int buildIndex) {
    if (!m_sceneLoader) {
        Log::Error("no scene loader is set; cannot load scene " + std::to_string(buildIndex));
        m_loadFailed = true;
        return false;
    }
    if (!m_sceneLoader(*this, buildIndex)) {
        m_loadFailed = true;
        return false;
    }
    m_activeScene = buildIndex;
    return true;
}

}  // namespace Engine
