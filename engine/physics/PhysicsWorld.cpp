// The physics scene on Bullet's collision world: mirroring colliders, trigger pairs and queries.

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/AssetDatabase.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/PhysicsInternal.h"

namespace Engine {

namespace {

// Falls back to default-constructed settings when the world has no asset database; the static
// keeps the returned reference valid.
const ProjectSettings& SettingsOf(World& world) {
    static const ProjectSettings s_defaults;
    if (auto* assets = world.FindService<AssetDatabase>()) return assets->Project();
    return s_defaults;
}

int LayerOf(const Collider& c) {
    return c.GetGameObject().Layer() & 31;
}

bool TriggersWanted(QueryTriggers q, bool global) {
    return q == QueryTriggers::UseGlobal ? global : q == QueryTriggers::Collide;
}

// Accepts colliders on the mask, skipping triggers unless asked for them.
bool Accepts(const btBroadphaseProxy* proxy, int layerMask, bool triggers) {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const Collider* c = ColliderOf(object);
    if (!c) return false;
    if (!triggers && c->isTrigger) return false;
    // The unsigned shift makes a mask of -1 admit every layer; mask 5 admits layers 0 and 2.
    return (static_cast<uint32_t>(layerMask) >> LayerOf(*c)) & 1u;
}

// Bullet may report several contact points for one collider, so the seen stamp lets each slot into
// the output once per query.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    int layerMask;
    bool triggers;
    PhysicsWorld::Impl& impl;
    std::vector<Collider*>& out;
    OverlapCallback(int mask, bool t, PhysicsWorld::Impl& i, std::vector<Collider*>& o)
        : layerMask(mask), triggers(t), impl(i), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Accepts(proxy, layerMask, triggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        // Contacts can also be reported across a small gap; those do not count as overlap.
        if (cp.getDistance() > 0) return 0;
        const btCollisionObject* other = a->getCollisionObject() == &impl.queryObject
                                             ? b->getCollisionObject()
                                             : a->getCollisionObject();
        int slot = other->getUserIndex();
        if (impl.seen[slot] != impl.stamp) {
            impl.seen[slot] = impl.stamp;
            out.push_back(ColliderOf(other));
        }
        return 0;
    }
};

struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
    int layerMask;
    bool triggers;
    RayCallback(const btVector3& from, const btVector3& to, int mask, bool t)
        : ClosestRayResultCallback(from, to), layerMask(mask), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Accepts(proxy, layerMask, triggers);
    }
};

struct TouchCallback final : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    bool needsCollision(btBroadphaseProxy*) const override { return true; }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (cp.getDistance() <= 0) touching = true;
        return 0;
    }
};

}  // namespace

// Turns world extents into Bullet's measures: half sizes for a box, and for a capsule the length
// between cap centres, so radius 0.5 and height 2 give 1. A capsule shorter than its diameter
// becomes a sphere, and MIN_SIZE keeps flat or zero sizes from degenerating.
std::unique_ptr<btConvexShape> MakeShape(ColliderShape kind, const glm::vec3& e) {
    const float MIN_SIZE = 1e-4f;
    switch (kind) {
        case ColliderShape::Box:
            return std::make_unique<btBoxShape>(ToBt(glm::max(e * 0.5f, glm::vec3(MIN_SIZE))));
        case ColliderShape::Sphere:
            return std::make_unique<btSphereShape>(std::max(e.x, MIN_SIZE));
        case ColliderShape::Capsule: {
            float r = std::max(e.x, MIN_SIZE);
            return std::make_unique<btCapsuleShape>(r, std::max(e.y - 2.0f * r, 0.0f));
        }
    }
    return nullptr;
}

// --- Collider ----------------------------------------------------------------------------------

glm::vec3 Collider::WorldCenter() const {
    return GetTransform().TransformPoint(center);
}

glm::vec3 Collider::WorldExtents() const {
    // Mirrored scales count by size alone. A capsule of radius 0.5 and height 2 under scale (1, 3,
    // 2) becomes radius 1, height 6.
    glm::vec3 s = glm::abs(GetTransform().LossyScale());
    glm::vec3 d = Dimensions();
    switch (Shape()) {
        case ColliderShape::Box:
            return d * s;
        case ColliderShape::Sphere:
            return {d.x * std::max({s.x, s.y, s.z}), 0.0f, 0.0f};
        case ColliderShape::Capsule:
            return {d.x * std::max(s.x, s.z), d.y * s.y, 0.0f};
    }
    return d;
}

void Collider::OnEnable() {
    GetWorld().GetService<PhysicsWorld>().Add(*this);
}

void Collider::OnDisable() {
    if (m_physics) {
        GetTransform().RemoveListener(*this);
        m_physics->Remove(*this);
    }
}

// Without an OnDisable first (the world going away) the transform may be gone already; its
// listener handle to this collider then simply reads empty.
Collider::~Collider() {
    // Remove calls no virtual method of the collider, which matters because the derived part is
    // already destroyed here.
    if (m_physics) m_physics->Remove(*this);
}

void Collider::ShapeChanged() {
    if (m_physics) m_physics->MarkDirty(m_slot);
}
void Collider::OnTransformChanged() {
    if (m_physics) m_physics->MarkDirty(m_slot);
}
void Collider::OnLayerChanged() {
    if (m_physics) m_physics->MarkDirty(m_slot);
}

// --- PhysicsWorld ------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : m_world(world), m_impl(std::make_unique<Impl>(*this)) {
    m_world.Subscribe(FramePhase::Physics, this);
    // Fills the layer table before any collider is added; it starts as all zeros, with which the
    // pair filter would refuse every pair.
    ReloadSettings();
}

// Colliders may outlive the scene. Clearing their slot and back pointer turns their later
// OnDisable, destructor and change notices into no-ops, and Bullet lets go of each object before
// the entries free it.
PhysicsWorld::~PhysicsWorld() {
    m_world.Unsubscribe(this);
    for (size_t i = 0; i < m_colliders.size(); ++i) {
        if (!m_colliders[i]) continue;
        m_impl->world.removeCollisionObject(m_impl->entries[i].object.get());
        m_colliders[i]->m_slot = -1;
        m_colliders[i]->m_physics = nullptr;
    }
}

// Caches the matrix as one row of bits per layer: a layer that meets 0 and 3 gets 9. Changed layer
// or trigger settings have no effect on pairs and queries until this runs.
void PhysicsWorld::ReloadSettings() {
    const ProjectSettings& s = SettingsOf(m_world);
    for (int a = 0; a < 32; ++a) {
        m_layerMeets[a] = 0;
        for (int b = 0; b < 32; ++b)
            if (s.LayersMeet(a, b)) m_layerMeets[a] |= 1u << b;
    }
    int ignore = s.LayerIndex("Ignore Raycast");
    m_defaultRaycastMask = ignore >= 0 ? static_cast<int>(~(1u << ignore)) : ALL_LAYERS;
    m_queriesHitTriggers = s.queriesHitTriggers;
    // Pairs already in the broadphase were filtered with the old matrix.
    for (size_t i = 0; i < m_colliders.size(); ++i)
        if (m_colliders[i]) UpdateEntry(static_cast<int>(i), true);
}

glm::vec3 PhysicsWorld::Gravity() const {
    return SettingsOf(m_world).gravity;
}
bool PhysicsWorld::QueriesHitTriggers() const {
    return m_queriesHitTriggers;
}
bool PhysicsWorld::LayersMeet(int a, int b) const {
    // Only row a is read, and the broadphase hands over the two sides in its own order, so the
    // matrix has to be symmetric.
    return (m_layerMeets[a & 31] >> (b & 31)) & 1u;
}

void PhysicsWorld::Add(Collider& c) {
    if (c.m_slot >= 0) return;
    int slot;
    // Slots are reused. m_colliders, entries, seen and m_dirty are indexed by the same slot and
    // must grow together.
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
    } else {
        slot = static_cast<int>(m_colliders.size());
        m_colliders.push_back(nullptr);
        m_impl->entries.emplace_back();
        m_impl->seen.push_back(0);
        m_dirty.push_back(0);
    }
    m_colliders[slot] = &c;
    c.m_slot = slot;
    c.m_physics = this;
    Impl::Entry& e = m_impl->entries[slot];
    e.object = std::make_unique<btCollisionObject>();
    // Must precede UpdateEntry: that call enters the broadphase, whose pair filter rejects objects
    // without a collider pointer. Overlap queries find the seen mark by the index.
    e.object->setUserPointer(&c);
    e.object->setUserIndex(slot);
    e.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Forced because a reused slot still holds its last owner's version and sizes, and an equal
    // collider would otherwise stay without a shape.
    UpdateEntry(slot, true);
    // Fields are often set just after the component is added: look again at the next sync.
    MarkDirty(slot);
    c.GetTransform().AddListener(c);
}

void PhysicsWorld::MarkDirty(int slot) {
    if (slot < 0 || m_dirty[slot]) return;
    m_dirty[slot] = 1;
    m_dirtySlots.push_back(slot);
}

void PhysicsWorld::Remove(Collider& c) {
    int slot = c.m_slot;
    if (slot < 0) return;
    Impl::Entry& e = m_impl->entries[slot];
    // Bullet holds plain pointers, so it gives up the object before the object and its shape are
    // freed.
    m_impl->world.removeCollisionObject(e.object.get());
    e.object.reset();
    e.shape.reset();
    m_colliders[slot] = nullptr;
    // The slot number may still be in m_dirtySlots; with the flag cleared SyncTransforms passes
    // over it.
    m_dirty[slot] = 0;
    m_freeSlots.push_back(slot);
    c.m_slot = -1;
    c.m_physics = nullptr;
    // A volume that goes away (disabled, deactivated, destroyed) sends no leave event.
    std::erase_if(m_pairs,
                  [&](const Pair& p) { return p.first == c.m_serial || p.second == c.m_serial; });
}

// Brings one occupied slot in line with its collider. Plain movement takes the cheap path at the
// end; a new size, scale, trigger state or layer rebuilds the shape and enters the object again,
// because Bullet takes the groups only on adding.
void PhysicsWorld::UpdateEntry(int slot, bool force) {
    Collider& c = *m_colliders[slot];
    Impl::Entry& e = m_impl->entries[slot];
    Transform& t = c.GetTransform();
    glm::vec3 dims = c.Dimensions();
    bool moved = force || e.version != t.Version() || e.center != c.center;
    // A layer change re-enters the broadphase so its pairs are filtered again.
    bool reshaped =
        force || e.dimensions != dims || e.trigger != c.isTrigger || e.layer != LayerOf(c);
    if (!moved && !reshaped) return;
    glm::vec3 scale = glm::abs(t.LossyScale());
    if (reshaped || scale != e.scale) {
        bool inWorld = e.object->getBroadphaseHandle() != nullptr;
        // Taken out first, while the old shape is still alive; the next line frees it.
        if (inWorld) m_impl->world.removeCollisionObject(e.object.get());
        e.shape = MakeShape(c.Shape(), c.WorldExtents());
        e.object->setCollisionShape(e.shape.get());
        e.dimensions = dims;
        e.scale = scale;
        e.trigger = c.isTrigger;
        e.layer = LayerOf(c);
        e.version = t.Version();
        e.center = c.center;
        // Set before adding, because Bullet computes the object's bounds from this transform as it
        // goes in.
        e.object->setWorldTransform(
            btTransform(ToBt(t.Rotation()), ToBt(t.TransformPoint(c.center))));
        if (c.isTrigger)
            m_impl->world.addCollisionObject(e.object.get(), GROUP_TRIGGER,
                                             GROUP_SOLID | GROUP_TRIGGER);
        else
            m_impl->world.addCollisionObject(e.object.get(), GROUP_SOLID, GROUP_TRIGGER);
        return;
    }
    e.version = t.Version();
    e.center = c.center;
    e.object->setWorldTransform(btTransform(ToBt(t.Rotation()), ToBt(t.TransformPoint(c.center))));
    // Moves the broadphase bounds along; otherwise pairs and queries would still see the old
    // place.
    m_impl->world.updateSingleAabb(e.object.get());
}

void PhysicsWorld::SyncTransforms() {
    // Indexed: a slot freed and taken again may appear twice, its flag lets it through once.
    for (size_t k = 0; k < m_dirtySlots.size(); ++k) {
        const int slot = m_dirtySlots[k];
        if (!m_dirty[slot]) continue;
        m_dirty[slot] = 0;
        if (m_colliders[slot]) UpdateEntry(slot, false);
    }
    m_dirtySlots.clear();
}

void PhysicsWorld::Step(FramePhase phase, float /*dt*/) {
    if (phase != FramePhase::Physics) return;
    SyncTransforms();
    UpdateTriggers();
}

// Collects the pairs touching now, compares them with the previous step's list, and sends the
// differences as events.
void PhysicsWorld::UpdateTriggers() {
    Impl& im = *m_impl;
    im.broadphase.calculateOverlappingPairs(&im.dispatcher);
    btBroadphasePairArray& pairs = im.world.getPairCache()->getOverlappingPairArray();
    m_scratchPairs.clear();
    for (int i = 0; i < pairs.size(); ++i) {
        auto* oa = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        auto* ob = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        Collider* a = ColliderOf(oa);
        Collider* b = ColliderOf(ob);
        // Pairs within one object or across layers that do not meet never get here: the pair
        // filter keeps them out, and the sync just before re-entered colliders whose layer changed.
        if (!a || !b || (!a->isTrigger && !b->isTrigger)) continue;
        TouchCallback touch;
        // The broadphase compares boxes only, so the real shapes are tested here.
        im.world.contactPairTest(oa, ob, touch);
        if (!touch.touching) continue;
        // Bullet's order of the two sides can vary; ordering by serial gives a pair the same key
        // each step.
        if (a->m_serial > b->m_serial) std::swap(a, b);
        m_scratchPairs.push_back(Pair{a->m_serial, b->m_serial, a, b});
    }
    std::sort(m_scratchPairs.begin(), m_scratchPairs.end());

    // Entered: in the new list only; left: in the old list only.
    auto& events = m_events;
    events.clear();
    size_t i = 0, k = 0;
    // Walks both sorted lists together. From old 1-2, 1-4 and new 1-4, 3-5, pair 1-2 leaves, 1-4
    // stays silently and 3-5 enters.
    while (i < m_pairs.size() || k < m_scratchPairs.size()) {
        if (k == m_scratchPairs.size() || (i < m_pairs.size() && m_pairs[i] < m_scratchPairs[k])) {
            events.push_back({m_pairs[i++], false});
        } else if (i == m_pairs.size() || m_scratchPairs[k] < m_pairs[i]) {
            events.push_back({m_scratchPairs[k++], true});
        } else {
            ++i;
            ++k;
        }
    }
    // Swapped before any callback runs, so that a collider removed by one is erased from the
    // current list.
    m_pairs.swap(m_scratchPairs);
    for (auto& [p, enter] : events) {
        Collider* a = p.a.Get();
        Collider* b = p.b.Get();
        // A callback earlier in the list may have taken one side out of the scene.
        if (!a || !b || !a->InPhysicsScene() || !b->InPhysicsScene()) continue;
        // Remove erases a collider's pairs, so a missing pair means it left the scene during these
        // callbacks, even if it has come back since. Its enter event then comes at the next step
        // if they still touch.
        if (enter && !std::binary_search(m_pairs.begin(), m_pairs.end(), p)) continue;
        DispatchEvent(*a, *b, enter);
    }
}

void PhysicsWorld::DispatchEvent(Collider& a, Collider& b, bool enter) {
    Ref<Collider> ra(&a), rb(&b);
    auto send = [&](GameObject& go, Collider& other) {
        const auto& list = go.Components();
        // The size is read again each round because a callback may add or remove components.
        for (size_t i = 0; i < list.size(); ++i) {
            if (enter)
                list[i]->OnTriggerEnter(other);
            else
                list[i]->OnTriggerExit(other);
        }
    };
    send(a.GetGameObject(), b);
    // Skips the second object if a callback on the first destroyed either collider.
    if (ra && rb) send(b.GetGameObject(), a);
}

void PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out,
                                 int layerMask, QueryTriggers triggers) {
    out.clear();
    // Refuses negative and NaN radii after clearing, so the caller gets an empty list.
    if (!(radius >= 0.0f)) return;
    Impl& im = *m_impl;
    // A new stamp outdates every mark in seen without clearing the vector.
    ++im.stamp;
    im.querySphere.setUnscaledRadius(std::max(radius, 1e-4f));
    btTransform tr;
    tr.setIdentity();
    tr.setOrigin(ToBt(center));
    im.queryObject.setWorldTransform(tr);
    OverlapCallback cb(layerMask, TriggersWanted(triggers, m_queriesHitTriggers), im, out);
    im.world.contactTest(&im.queryObject, cb);
    std::sort(out.begin(), out.end(),
              [](Collider* x, Collider* y) { return x->m_serial < y->m_serial; });
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                           float maxDistance) {
    return Raycast(origin, direction, hit, maxDistance, m_defaultRaycastMask);
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                           float maxDistance, int layerMask, QueryTriggers triggers) {
    const float FAR_AWAY = 1.0e5f;
    float len = glm::length(direction);
    // Also refuses NaN; hit stays untouched whenever the result is false.
    if (!(len > 0.0f) || !(maxDistance > 0.0f)) return false;
    // An infinite range would give a ray end that is not finite, so hits beyond 100000 metres are
    // not found.
    float dist = std::min(maxDistance, FAR_AWAY);
    glm::vec3 dir = direction / len;
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * dist);
    RayCallback cb(from, to, layerMask, TriggersWanted(triggers, m_queriesHitTriggers));
    m_impl->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    hit.collider = ColliderOf(cb.m_collisionObject);
    hit.point = ToGlm(cb.m_hitPointWorld);
    hit.normal = glm::normalize(ToGlm(cb.m_hitNormalWorld));
    // The fraction runs along the ray: 0.25 of a 40 metre ray is 10 metres, whatever the length of
    // direction.
    hit.distance = cb.m_closestHitFraction * dist;
    return true;
}

PhysicsWorld& Physics::Get() {
    return World::Current().GetService<PhysicsWorld>();
}

}  // namespace Engine
