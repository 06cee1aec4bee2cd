#pragma once
// The physics scene of a world: colliders mirrored from their transforms, trigger events, sphere
// overlaps and ray casts. Runs in FramePhase::Physics: transforms are synced, then trigger enter
// and leave events go to every component of both objects.
//
// Queries see the scene as of the last sync (the start of the frame's physics step, or an explicit
// SyncTransforms call), except character bodies, which update themselves when they Move.

#include <glm/glm.hpp>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/World.h"

namespace Engine {

class Collider;
class CharacterBody;
struct ProjectSettings;

// Every layer.
inline constexpr int ALL_LAYERS = -1;

// Whether a query reports trigger colliders.
enum class QueryTriggers : uint8_t { UseGlobal, Ignore, Collide };

struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};   // world
    glm::vec3 normal{0.0f};  // world, unit, facing the ray's origin
    float distance = 0.0f;   // metres from the origin
};

class PhysicsWorld final : public Service {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;

    void Step(FramePhase phase, float dt) override;

    // Takes over every moved transform, changed layer and collider marked with ShapeChanged now.
    void SyncTransforms();
    // Re-reads layers, the layer matrix and the trigger setting from project.json's settings.
    void ReloadSettings();

    // World gravity from project.json, metres per second squared.
    glm::vec3 Gravity() const;
    bool QueriesHitTriggers() const;
    // The layers a ray sees when no mask is given: all but "Ignore Raycast".
    int DefaultRaycastLayers() const { return m_defaultRaycastMask; }
    bool LayersMeet(int a, int b) const;

    // Colliders overlapping the sphere on the layers of layerMask, in creation order. Clears `out`.
    void OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out,
                       int layerMask = ALL_LAYERS,
                       QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Nearest hit along a ray within maxDistance (metres); direction need not be unit length.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                 float maxDistance = std::numeric_limits<float>::infinity());
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                 float maxDistance, int layerMask,
                 QueryTriggers triggers = QueryTriggers::UseGlobal);

    // Colliders currently in the scene (enabled and active), in no particular order.
    const std::vector<Collider*>& Colliders() const { return m_colliders; }
    // Trigger pairs currently overlapping (trigger first; both may be triggers).
    size_t ActiveTriggerPairs() const { return m_pairs.size(); }

    struct Impl;

private:
    friend class Collider;
    friend class CharacterBody;
    void Add(Collider& c);
    void Remove(Collider& c);
    void UpdateEntry(int slot, bool force);
    void MarkDirty(int slot);
    void UpdateTriggers();
    void DispatchEvent(Collider& a, Collider& b, bool enter);

    struct Pair {
        uint64_t first, second;  // serials, first < second
        Ref<Collider> a, b;
        bool operator<(const Pair& o) const {
            return first != o.first ? first < o.first : second < o.second;
        }
    };

    World& m_world;
    std::unique_ptr<Impl> m_impl;
    std::vector<Collider*> m_colliders;  // by slot; null in free slots
    std::vector<int> m_freeSlots;
    // Slots whose transform, layer or shape changed since the last sync; only these are looked
    // at, so thousands of resting volumes cost nothing per frame.
    std::vector<int> m_dirtySlots;
    std::vector<uint8_t> m_dirty;  // by slot: already in m_dirtySlots
    std::vector<Pair> m_pairs;     // sorted, overlapping now
    std::vector<Pair> m_scratchPairs;
    std::vector<std::pair<Pair, bool>> m_events;  // true: enter
    uint32_t m_layerMeets[32] = {};
    int m_defaultRaycastMask = ALL_LAYERS;
    bool m_queriesHitTriggers = true;
};

// Shortcuts to the physics scene of World::Current().
struct Physics {
    static PhysicsWorld& Get();
    static glm::vec3 Gravity() { return Get().Gravity(); }
    static void SyncTransforms() { Get().SyncTransforms(); }
    static void OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out,
                              int layerMask = ALL_LAYERS,
                              QueryTriggers triggers = QueryTriggers::UseGlobal) {
        Get().OverlapSphere(center, radius, out, layerMask, triggers);
    }
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity()) {
        return Get().Raycast(origin, direction, hit, maxDistance);
    }
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                        float maxDistance, int layerMask,
                        QueryTriggers triggers = QueryTriggers::UseGlobal) {
        return Get().Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
    }
};

}  // namespace Engine
