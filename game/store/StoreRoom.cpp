/*
 * Changes a group of scene objects from a room's closed layout to its open one in a single step.
 * Open and Restore share Lay, which hides, moves and shows objects and then refreshes physics and
 * navigation; only Open goes on to invoke onOpened. m_open keeps the layout from being applied
 * twice, and nothing here sets it back to false.
 */
#include "game/store/StoreRoom.h"

#include <string>

#include "engine/core/Transform.h"
#include "engine/data/Codecs.h"
#include "engine/nav/Nav.h"
#include "engine/physics/Physics.h"

namespace Orvane::StoreSystem {

ENGINE_REGISTER(StoreRoom) {
    t.Field("objectsAdded", &StoreRoom::objectsAdded).MaxLength(1000);
    t.Field("objectsRemoved", &StoreRoom::objectsRemoved).MaxLength(1000);
    t.Field("repositioners", &StoreRoom::repositioners).MaxLength(1000);
    t.Field("onOpened", &StoreRoom::onOpened);
    t.DumpOnly("m_open", &StoreRoom::m_open);
    t.Property("IsOpen", &StoreRoom::IsOpen);
    t.Method("Open", &StoreRoom::Open);
    t.Validate(&StoreRoom::Check);
}

void StoreRoom::Check(const StoreRoom& room, Engine::ValidationReport& r) {
    if (room.objectsAdded.empty()) r.Error("objectsAdded", "a room adds at least one object");
    for (size_t i = 0; i < room.objectsAdded.size(); ++i) {
        if (!room.objectsAdded[i])
            r.Error("objectsAdded", "entry " + std::to_string(i) + " is empty");
        // Lay hides before it shows, so an object in both lists would end up active and its
        // removal would have no effect.
        for (const auto& removed : room.objectsRemoved)
            if (room.objectsAdded[i] && removed.Get() == room.objectsAdded[i].Get())
                r.Error("objectsRemoved",
                        "entry " + std::to_string(i) + " of objectsAdded is also removed");
    }
    for (size_t i = 0; i < room.objectsRemoved.size(); ++i)
        if (!room.objectsRemoved[i])
            r.Error("objectsRemoved", "entry " + std::to_string(i) + " is empty");
    for (size_t i = 0; i < room.repositioners.size(); ++i)
        if (!room.repositioners[i].t)
            r.Error("repositioners", "entry " + std::to_string(i) + " moves an empty object");
}

bool StoreRoom::Adds(const Engine::GameObject& object) const {
    for (const auto& ref : objectsAdded)
        if (ref.Get() == &object) return true;
    return false;
}

void StoreRoom::Lay() {
    // Set before any object is switched, so code that runs as a result already sees the room as
    // open and cannot start a second Lay through Open.
    m_open = true;
    for (const auto& ref : objectsRemoved)
        if (Engine::GameObject* o = ref.Get()) o->SetActive(false);
    for (const Repositioner& rep : repositioners)
        if (Engine::Transform* t = rep.t.Get()) t->SetPosition(rep.position);
    for (const auto& ref : objectsAdded)
        if (Engine::GameObject* o = ref.Get()) o->SetActive(true);
    // Both refreshes come after the last move and activation, so that they work on the finished
    // layout.
    Engine::Physics::SyncTransforms();
    Engine::Navigation::Rescan();
}

void StoreRoom::Open() {
    if (m_open) return;
    Lay();
    // Listeners run last, with the objects in place and the navigation rescan already requested.
    onOpened.Invoke();
}

void StoreRoom::Restore() {
    if (!m_open) Lay();
}

}  // namespace Orvane::StoreSystem
