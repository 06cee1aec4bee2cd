/*
 * Gives each object a table slot on construction and takes it back on destruction. Freed indexes
 * are reused, last freed first, and the generation raised at release keeps old handles from
 * resolving to the new occupant.
 */
#include "engine/core/Object.h"

namespace Engine {

namespace {
std::vector<uint32_t>& FreeList() {
    static std::vector<uint32_t> s_free;
    return s_free;
}
size_t s_live = 0;
}  // namespace

std::vector<ObjectTable::Slot>& ObjectTable::Slots() {
    static std::vector<Slot> s_slots;
    return s_slots;
}

uint32_t ObjectTable::Acquire(Object* object) {
    auto& slots = Slots();
    auto& free = FreeList();
    ++s_live;
    if (!free.empty()) {
        uint32_t index = free.back();
        free.pop_back();
        // The generation stays as Release left it: a slot freed at 1 is reused at 2, so a Ref
        // holding 1 reads empty.
        slots[index].object = object;
        return index;
    }
    slots.push_back(Slot{object, 1});
    return static_cast<uint32_t>(slots.size() - 1);
}

void ObjectTable::Release(uint32_t index) {
    auto& slot = Slots()[index];
    slot.object = nullptr;
    // Generation 0 is reserved for "never set" handles.
    if (++slot.generation == 0) slot.generation = 1;
    FreeList().push_back(index);
    --s_live;
}

size_t ObjectTable::LiveCount() {
    return s_live;
}

Object::Object()
    : m_slot(ObjectTable::Acquire(this)), m_generation(ObjectTable::GenerationOf(m_slot)) {}

Object::~Object() {
    ObjectTable::Release(m_slot);
}

}  // namespace Engine
