#pragma once
// The component on every printed shirt. It has no behaviour of its own: printers, the carried
// stack, shelves and customers read and set its fields as the shirt travels.

#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tween.h"
#include "game/print/DesignValue.h"
#include "game/store/stack/ShirtSource.h"

namespace Orvane::StoreSystem::StackSystem {

class StackableShirt : public Engine::Component {
    ENGINE_TYPE(StackableShirt)
public:
    // The printer that printed it; set when the shirt is made.
    Engine::Ref<ShirtSource> parentPrinter;
    // The shirt's extent; y is its layer height in a carried stack, x/y/z the grid steps in a
    // shirts zone and on a shelf. Set on the template.
    glm::vec3 size{0.5f, 0.1f, 0.5f};
    // True while the shirt flies to its place in a carried stack or on a shelf.
    bool animated = false;
    // The pick-up collider: disabled on the template, enabled when the shirt lands in a zone,
    // disabled again when it joins a carried stack.
    Engine::Ref<Engine::Collider> collider;
    // What it sells for, as a factor of the sale's draw: its design's value when printed.
    float saleValue = 1.0f;
    // The design it was printed with (null for a shirt no printer designed).
    std::shared_ptr<const PrintSystem::PrintDesign> design;

    // Remembers the tween that carries the shirt to its current destination (zone, stack or
    // shelf), so the next holder can stop it instead of fighting it.
    void SetFlight(Engine::Tween flight) { m_flight = flight; }
    // Stops the flight and every other tween still moving the shirt, without completing them.
    void StopMotion();

private:
    Engine::Tween m_flight;
};

}  // namespace Orvane::StoreSystem::StackSystem
