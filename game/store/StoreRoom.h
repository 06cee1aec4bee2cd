#pragma once
// A room beside the store that opens as a whole once it is bought: its objects appear (its
// floor, walls, shelves, printers and counter), objects move (the wall it opens through goes to
// the room's far side, the camera's bounds take the room in) and the navigation mesh is built
// again over the larger store. Until it opens the scene is the store without it.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/GameObject.h"
#include "engine/data/TypeDecl.h"
#include "game/store/StoreSizeManager.h"

namespace Engine {
class ValidationReport;
}

namespace Orvane::StoreSystem {

class StoreRoom : public Engine::Component {
    ENGINE_TYPE(StoreRoom)
public:
    // Shown when the room opens (inactive in the scene until then).
    std::vector<Engine::Ref<Engine::GameObject>> objectsAdded;
    // Hidden when the room opens (what stood where the room's door now is).
    std::vector<Engine::Ref<Engine::GameObject>> objectsRemoved;
    // Moved to their world positions when the room opens.
    std::vector<Repositioner> repositioners;
    // Once, after the room has opened (not when a resumed game opens it again).
    Engine::EventList onOpened;

    // Opens the room; a room already open stays as it is.
    void Open();
    // Opens the room the way a resumed game finds it: the same layout, no `onOpened`.
    void Restore();
    bool IsOpen() const { return m_open; }
    // Whether `object` is one of the objects the room adds (the object itself, not its children).
    bool Adds(const Engine::GameObject& object) const;

    static void Check(const StoreRoom& room, Engine::ValidationReport& r);

private:
    void Lay();

    bool m_open = false;
};

}  // namespace Orvane::StoreSystem
