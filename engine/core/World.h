#pragma once
// The world: every live object, the frame loop, time, random numbers, scene loading and the
// services (physics, navigation, tweens, timers, input, rendering) that plug into the frame.
//
// Frame order: input -> pending Starts -> physics -> Update -> navigation -> timers -> tweens
// -> LateUpdate -> end-of-frame destroys (then a requested scene load and its objects' Starts)
// -> render.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"

namespace Engine {

enum class FramePhase : uint8_t { Input, Physics, Navigation, Timers, Tweens, Render, COUNT };

// A per-world subsystem. Made on first use through World::GetService<T>().
class Service {
public:
    virtual ~Service() = default;
    // Called in each phase the service subscribed to.
    virtual void Step(FramePhase /*phase*/, float /*dt*/) {}
    // Called before the objects of the current scene are torn down by a scene load.
    virtual void OnSceneUnloading() {}
    // Called when a scene loaded in a frame has run its Starts, before that frame is drawn.
    virtual void OnSceneLoaded() {}
    // Called when the application stops running frames (its window minimised, hidden or in the
    // background) and again when it carries on: what runs on its own, such as sound, waits too.
    virtual void OnPaused(bool /*paused*/) {}
    // Stops, without completing it, whatever the service runs for `root` and the objects under
    // it (see World::StopEverythingUnder).
    virtual void StopUnder(const GameObject& /*root*/) {}
};

class World {
public:
    explicit World(uint64_t seed = 0);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world that static helpers (Time, Random, FindObjectOfType) read: the latest made.
    static World& Current();
    static World* CurrentOrNull();

    // --- Objects ---------------------------------------------------------------------------
    // A live object, active at once (components added to it wake immediately).
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    // An object outside the scene: not awake, not ticking. Loaders build scenes and object
    // templates this way; Adopt brings built hierarchies to life, Discard drops them.
    GameObject& CreateDetachedObject(std::string name, Transform* parent = nullptr);
    // Brings detached hierarchies into the scene: Awake of every component first, then OnEnable.
    void Adopt(std::span<GameObject* const> roots);
    void Discard(std::span<GameObject* const> roots);

    // Deferred to the end of the frame: OnDisable, OnDestroy, then the object and its children go.
    void Destroy(GameObject& object);
    void Destroy(Component& component);

    template <class T>
    T* FindObjectOfType() const {
        for (auto& o : m_objects)
            if (o->m_activeInHierarchy && !o->m_destroying)
                if (T* c = o->GetComponent<T>()) return c;
        return nullptr;
    }
    // The same, counting inactive objects too (not those being destroyed): a saved game's state
    // lives on objects the current layout may hide.
    template <class T>
    T* FindObjectOfTypeIncludingInactive() const {
        for (auto& o : m_objects)
            if (!o->m_destroying)
                if (T* c = o->GetComponent<T>()) return c;
        return nullptr;
    }
    // Live objects in creation order.
    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return m_objects; }
    size_t ObjectCount() const { return m_objects.size(); }
    std::vector<GameObject*> Roots() const;
    // "Root/Child/Name" among live objects (the first match at each step).
    GameObject* FindByPath(std::string_view path) const;

    // --- Frame -----------------------------------------------------------------------------
    void Step(float dt);
    TimeState& GetTime() { return m_time; }
    const TimeState& GetTime() const { return m_time; }
    RandomGenerator& GetRandom() { return m_random; }
    // Tells every live component that the application gained or lost focus.
    void BroadcastFocus(bool focused);
    // Tells every service that frames stop (true) or run again (false); see Service::OnPaused.
    void BroadcastPause(bool paused);

    // --- The application ------------------------------------------------------------------
    // Asks the platform loop to end the run once this frame is done (a quit the player chose).
    void RequestQuit() { m_quitRequested = true; }
    bool QuitRequested() const { return m_quitRequested; }
    // Asks the platform to send the application to the background, as a phone's home button
    // does. The platform takes the request once; headless runs ignore it.
    void RequestBackground() { m_backgroundRequested = true; }
    bool TakeBackgroundRequest() { return std::exchange(m_backgroundRequested, false); }
    // A phone build (Android, iOS): there is no quitting, leaving means going to the background.
    // Set from the build target; tests switch it to play either platform.
    bool IsPhone() const { return m_phone; }
    void SetPhone(bool phone) { m_phone = phone; }

    // --- Scenes ----------------------------------------------------------------------------
    // The loader builds and adopts the scene of a build index; false when it failed (it reports).
    using SceneLoader = std::function<bool(World&, int buildIndex)>;
    void SetSceneLoader(SceneLoader loader) { m_sceneLoader = std::move(loader); }
    // Replaces the current scene (all but surviving objects) at the end of this frame.
    void LoadScene(int buildIndex) { m_pendingLoad = buildIndex; }
    // Loads at once, outside a frame (start-up).
    bool LoadSceneNow(int buildIndex);
    int ActiveSceneIndex() const { return m_activeScene; }
    bool SceneLoadFailed() const { return m_loadFailed; }
    // A service that cannot provide what the loaded scene needs (a navigation mesh, a font atlas,
    // a texture) reports it here: the line is logged and the run stops with a failed scene load.
    void FailScene(std::string_view why);

    // Stops everything in motion for `root` and the objects under it, as destroying them would,
    // but leaves them in the scene: tweens on them are killed without completing, timers of
    // their components are cancelled.
    void StopEverythingUnder(const GameObject& root);

    // --- Services --------------------------------------------------------------------------
    template <class T>
    T& GetService() {
        size_t id = ServiceId<T>();
        if (id >= m_services.size()) m_services.resize(id + 1);
        if (!m_services[id]) {
            m_services[id] = std::make_unique<T>(*this);
            m_serviceOrder.push_back(id);
        }
        return static_cast<T&>(*m_services[id]);
    }
    template <class T>
    T* FindService() const {
        size_t id = ServiceId<T>();
        return id < m_services.size() ? static_cast<T*>(m_services[id].get()) : nullptr;
    }
    void Subscribe(FramePhase phase, Service* service);
    void Unsubscribe(Service* service);

    // --- Used by components and transforms --------------------------------------------------
    void OnComponentEnabledChanged(Component& c);
    void OnReparented(GameObject& object, bool wasRoot);
    void OnComponentAttached(GameObject& object, Component& c);
    void SetActive(GameObject& object, bool active);

private:
    template <class T>
    static size_t ServiceId() {
        static const size_t s_id = s_nextServiceId++;
        return s_id;
    }
    void RunPendingStarts();
    void RunUpdates(std::vector<Component*>& list, bool late);
    void ProcessDestroys();
    void TearDown(GameObject& root);
    void TearDownComponent(Component& c);
    void PropagateActive(GameObject& object, bool parentActive, std::vector<GameObject*>& woke,
                         std::vector<GameObject*>& slept);
    void Wake(std::span<GameObject* const> objects);
    void Sleep(std::span<GameObject* const> objects);
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    void RegisterTicks(Component& c);
    void MakeLive(GameObject& object);
    void CollectSubtree(GameObject& root, std::vector<GameObject*>& out) const;
    void PerformSceneLoad(int buildIndex);
    void TearDownScene(bool includeSurvivors);

    static inline size_t s_nextServiceId = 0;
    static World* s_current;
    World* m_previousCurrent = nullptr;

    std::vector<std::unique_ptr<GameObject>> m_objects;  // live, in creation order
    std::unordered_map<GameObject*, std::unique_ptr<GameObject>> m_detached;
    std::vector<Component*> m_updates;
    std::vector<Component*> m_lateUpdates;
    std::vector<Ref<Component>> m_pendingStart;
    std::vector<Ref<GameObject>> m_pendingDestroy;
    std::vector<Ref<Component>> m_pendingComponentDestroy;
    std::vector<std::unique_ptr<Component>> m_deadComponents;
    bool m_anyTornDown = false;

    std::vector<std::unique_ptr<Service>> m_services;
    std::vector<size_t> m_serviceOrder;
    std::vector<Service*> m_phases[static_cast<size_t>(FramePhase::COUNT)];

    TimeState m_time;
    RandomGenerator m_random;
    SceneLoader m_sceneLoader;
    int m_pendingLoad = -1;
    int m_activeScene = -1;
    bool m_loadFailed = false;
    bool m_tearingDown = false;
    bool m_quitRequested = false;
    bool m_backgroundRequested = false;
#if defined(__ANDROID__) || defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE
    bool m_phone = true;
#else
    bool m_phone = false;
#endif
};

}  // namespace Engine
