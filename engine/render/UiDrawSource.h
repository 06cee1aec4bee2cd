#pragma once
// How the screen overlay reaches the renderer without the renderer knowing the overlay: the UI
// service implements UiDrawSource and puts itself in the world's UiDrawSlot; after the 3D pass
// the renderer asks the slot's source for this frame's list and draws it on top.

#include <glm/glm.hpp>

#include "engine/core/World.h"
#include "engine/render/UiDrawList.h"

namespace Engine {

class UiDrawSource {
public:
    virtual ~UiDrawSource() = default;
    // The quads of this frame for a screen of this many pixels; the list stays valid until the
    // next call.
    virtual const UiDrawList& DrawList(glm::ivec2 screenSize) = 0;
};

// Header-only service so either side can use it without linking the other.
class UiDrawSlot final : public Service {
public:
    explicit UiDrawSlot(World&) {}
    void Set(UiDrawSource* source) { m_source = source; }
    // Clears the slot only if it still holds this source.
    void Clear(UiDrawSource* source) {
        if (m_source == source) m_source = nullptr;
    }
    UiDrawSource* Get() const { return m_source; }

private:
    UiDrawSource* m_source = nullptr;
};

}  // namespace Engine
