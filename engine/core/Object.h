#pragma once
// Every scene thing (objects, components) is an Object with a slot in one process-wide table.
// A Ref<T> names a slot plus the generation it was taken at, so a handle to something that has
// been destroyed reads as empty instead of dangling.

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

class Object;

// Slot table shared by every world of the process. Generations make stale handles detectable.
class ObjectTable {
public:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    static uint32_t Acquire(Object* object);  // returns the slot index
    static void Release(uint32_t index);      // bumps the generation, frees the slot
    static Object* Resolve(uint32_t index, uint32_t generation) {
        const auto& slots = Slots();
        if (index >= slots.size()) return nullptr;
        const Slot& s = slots[index];
        return s.generation == generation ? s.object : nullptr;
    }
    static uint32_t GenerationOf(uint32_t index) { return Slots()[index].generation; }
    static size_t LiveCount();

private:
    static std::vector<Slot>& Slots();
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t SlotIndex() const { return m_slot; }
    uint32_t Generation() const { return m_generation; }

private:
    uint32_t m_slot;
    uint32_t m_generation;
};

// A non-owning handle. Reads as empty once the target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {  // NOLINT: implicit on purpose, handles are taken from pointers everywhere
        if (target) {
            const Object* o = target;
            m_index = o->SlotIndex();
            m_generation = o->Generation();
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const {
        if (m_generation == 0) return nullptr;
        return static_cast<T*>(ObjectTable::Resolve(m_index, m_generation));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() { m_generation = 0; }

private:
    uint32_t m_index = 0;
    uint32_t m_generation = 0;  // 0: never set
};

}  // namespace Engine
