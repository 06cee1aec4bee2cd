// The pool behind the handles: slot allocation in chunks that never move, killing and the
// end-of-step release that reuses slots, and the manager-wide queries and kills.

#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/tween/TweenSequence.h"
#include "engine/tween/TweenSlot.h"

namespace Engine {

using namespace detail;

// --- Manager ---------------------------------------------------------------------------------

TweenManager::TweenManager(World& world) : m_world(world) {
    TweenManagers().push_back(this);
    // The id is the list position plus one: the first manager is stored at index 0 and gets id 1.
    // That leaves 0 for handles that were never set.
    m_id = static_cast<uint32_t>(TweenManagers().size());
    m_randomState = world.GetRandom().NextU32();
    world.Subscribe(FramePhase::Tweens, this);
}

TweenManager::~TweenManager() {
    m_world.Unsubscribe(this);
    TweenManagers()[m_id - 1] = nullptr;  // ids are never reused, so old handles read as invalid
}

Tween TweenManager::Handle(uint32_t index) const {
    return Tween(m_id, index, At(index).generation);
}

// The active list can still hold killed tweens and tweens moved into sequences until Compact runs,
// so both are filtered out here instead of returning the list's size.
size_t TweenManager::ActiveCount() const {
    size_t n = 0;
    for (uint32_t i : m_active) {
        const TweenSlot& s = At(i);
        if (s.alive && s.parent == NONE) ++n;
    }
    return n;
}

uint32_t TweenManager::NewSlot(uint8_t kind, uint8_t valueKind, Object* target, float duration) {
    uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        // A new chunk is needed exactly when the count is a multiple of CHUNK: slots 0 to 1023
        // fill the first, and slot 1024 opens the second. The hot and cold lists grow together so
        // that one index serves both.
        if ((m_slotCount & (CHUNK - 1)) == 0) {
            m_chunks.push_back(std::make_unique<TweenSlot[]>(CHUNK));
            m_coldChunks.push_back(std::make_unique<TweenCold[]>(CHUNK));
        }
        index = m_slotCount++;
    }
    TweenSlot& s = At(index);
    // The generation has to outlive the wipe below. KillSlot raised it to invalidate old handles,
    // and starting over could make one of them match the new tween.
    uint32_t generation = s.generation;
    s = TweenSlot{};
    Cold(index) = TweenCold{};
    s.generation = generation;
    s.index = index;
    s.alive = true;
    s.playing = true;
    s.kind = kind;
    s.valueKind = valueKind;
    // Written as a negated comparison so that NaN, which fails every comparison, is caught along
    // with negative durations.
    if (!(duration >= 0.0f)) {
        Log::Error("a tween's duration must be zero or more seconds; it runs with 0");
        duration = 0.0f;
    }
    s.duration = duration;
    if (target) {
        s.hasTarget = true;
        s.targetSlot = target->SlotIndex();
        s.targetGeneration = target->Generation();
        // For a component the owner is its game object; for a target that is neither a component
        // nor a game object it ends up null.
        if (auto* c = dynamic_cast<Component*>(target))
            s.owner = &c->GetGameObject();
        else
            s.owner = dynamic_cast<GameObject*>(target);
    }
    m_active.push_back(index);
    return index;
}

void TweenManager::KillSlot(uint32_t index) {
    TweenSlot& s = At(index);
    // Killing twice is harmless, and must be: a second entry in the dead list would put the slot
    // on the free list twice, and two new tweens would then share it.
    if (!s.alive) return;
    s.alive = false;
    s.playing = false;
    if (++s.generation == 0) s.generation = 1;  // 0 is the "never set" handle
    ++s.serial;
    m_dead.push_back(index);
    // Nested tweens die with their sequence, recursively. The item list itself is left intact
    // until Release, so code still walking it is not disturbed.
    if (s.kind == KIND_SEQUENCE)
        for (Item& it : m_sequences[index]->items)
            if (it.tween != NONE) KillSlot(it.tween);
}

// Slots are reused only here, at the end of a step, so a callback that kills the tween it runs
// from never pulls the storage from under itself.
void TweenManager::Release(uint32_t index) {
    TweenSlot& s = At(index);
    Callback(index).Reset();
    s.parent = NONE;
    // Only the items go; the sequence data stays at this index for a later sequence that gets the
    // same slot.
    if (s.kind == KIND_SEQUENCE) m_sequences[index]->items.clear();
    m_free.push_back(index);
}

void TweenManager::Compact() {
    if (m_dead.empty() && m_nestedSinceCompact == 0) return;
    // Dead slots must leave this list before they can be handed out again, because NewSlot appends
    // the index and would otherwise list it twice. Nested tweens leave it too but keep their
    // slots.
    std::erase_if(m_active, [this](uint32_t i) {
        const TweenSlot& s = At(i);
        return !s.alive || s.parent != NONE;
    });
    m_nestedSinceCompact = 0;
    for (uint32_t i : m_dead) Release(i);
    m_dead.clear();
}

bool TweenManager::BoundToSomething(uint32_t index) const {
    const TweenSlot& s = At(index);
    if (s.hasTarget || s.hasLink) return true;
    if (s.kind == KIND_SEQUENCE)
        for (const Item& it : m_sequences[index]->items)
            if (it.tween != NONE && BoundToSomething(it.tween)) return true;
    return false;
}

void TweenManager::OnSceneUnloading() {
    for (size_t a = 0; a < m_active.size(); ++a) {
        uint32_t i = m_active[a];
        const TweenSlot& s = At(i);
        // A sequence is judged as a whole: a single nested tween with a target or link, at any
        // depth, keeps all of it running.
        if (s.alive && s.parent == NONE && !BoundToSomething(i)) KillSlot(i);
    }
}

// Matches root tweens by their own target only. Links are not looked at, and a tween nested in a
// sequence is passed over even when its target matches; KillInvolving covers those cases.
int TweenManager::Kill(const Object& target, bool complete) {
    int count = 0;
    for (size_t a = 0; a < m_active.size(); ++a) {
        uint32_t i = m_active[a];
        TweenSlot& s = At(i);
        if (!s.alive || s.parent != NONE || !s.hasTarget) continue;
        if (s.targetSlot != target.SlotIndex() || s.targetGeneration != target.Generation())
            continue;
        // Completing can run callbacks that start tweens and grow the active list, which is why
        // the loop goes by index and not by iterator. The slot reference stays good because chunks
        // never move.
        if (complete) DoComplete(i);
        KillSlot(i);
        ++count;
    }
    return count;
}

int TweenManager::KillAll(bool complete) {
    int count = 0;
    // The size is read again on each pass, so tweens started by completion callbacks during the
    // loop are killed and counted as well.
    for (size_t a = 0; a < m_active.size(); ++a) {
        uint32_t i = m_active[a];
        TweenSlot& s = At(i);
        if (!s.alive || s.parent != NONE) continue;
        if (complete) DoComplete(i);
        KillSlot(i);
        ++count;
    }
    return count;
}

bool TweenManager::Involves(uint32_t index,
                            const std::function<bool(const Object&)>& involved) const {
    const TweenSlot& s = At(index);
    if (s.hasTarget)
        if (const Object* o = ObjectTable::Resolve(s.targetSlot, s.targetGeneration);
            o && involved(*o))
            return true;
    if (s.hasLink) {
        const TweenCold& cold = Cold(index);
        if (const Object* o = ObjectTable::Resolve(cold.linkSlot, cold.linkGeneration);
            o && involved(*o))
            return true;
    }
    if (s.kind == KIND_SEQUENCE)
        for (const Item& it : m_sequences[index]->items)
            if (it.tween != NONE && Involves(it.tween, involved)) return true;
    return false;
}

void TweenManager::StopUnder(const GameObject& root) {
    const Transform& top = root.GetTransform();
    // Targets and links may be game objects or components, so both are reduced to a game object
    // before its place in the hierarchy is tested. Objects of other types never match.
    KillInvolving([&top](const Object& o) {
        const GameObject* go = dynamic_cast<const GameObject*>(&o);
        if (!go)
            if (const auto* c = dynamic_cast<const Component*>(&o)) go = &c->GetGameObject();
        return go && (&go->GetTransform() == &top || go->GetTransform().IsChildOf(top));
    });
}

int TweenManager::KillInvolving(const std::function<bool(const Object&)>& involved) {
    int count = 0;
    for (size_t a = 0; a < m_active.size(); ++a) {
        const uint32_t i = m_active[a];
        const TweenSlot& s = At(i);
        // Nested tweens are skipped here because Involves searches them through their root, so a
        // sequence with three matching tweens is killed once and adds one to the count.
        if (!s.alive || s.parent != NONE || !Involves(i, involved)) continue;
        KillSlot(i);
        ++count;
    }
    return count;
}

namespace Tweening {
TweenManager& Manager() {
    // Looked up on every call, so the shortcuts follow a change of current world.
    return World::Current().GetService<TweenManager>();
}
}  // namespace Tweening

}  // namespace Engine
