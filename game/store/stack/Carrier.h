#pragma once
// The stack of shirts the player carries: shirts jump onto the top one at a time and leave one at
// a time for a shelf, the topmost shirt that has already landed first.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeDecl.h"
#include "engine/tween/Ease.h"
#include "game/store/stack/StackableShirt.h"

namespace Engine {
class Sound;
}

namespace Orvane::StoreSystem::StackSystem {

class ShelfController;

class Carrier : public Engine::Component {
    ENGINE_TYPE(Carrier)
public:
    // Most shirts the stack holds; raised by the capacity upgrade.
    int32_t maxCapacity = 0;
    // Carried shirts, index 0 at the bottom.
    std::vector<Engine::Ref<StackableShirt>> stack;
    // Anchor the carried shirts become children of; moves with the player.
    Engine::Ref<Engine::Transform> shirtsParent;
    // Gap above every layer, in the anchor's local units.
    float heightMargin = 0.0f;
    // Seconds of every tween of this stack.
    float animationDuration = 0.0f;
    // Local Euler angles (degrees) of a shirt in the stack.
    glm::vec3 eulerInStack{0.0f};
    // Ease of the turn into the stack and of every re-position move.
    Engine::Ease rotateEase = Engine::Ease::Unset;
    // Ease of the arrival jump.
    Engine::Ease jumpToStackEase = Engine::Ease::Unset;
    // Played as a shirt joins the stack, higher for every shirt already carried (optional).
    std::shared_ptr<Engine::Sound> pickUpSound;
    float pickUpVolume = 1.0f;     // 0..1
    float pickUpPitchStep = 1.0f;  // semitones per carried shirt
    float pickUpMaxSemitones = 12.0f;
    Engine::EventList onShirtPickedUp;  // each shirt that joins the stack
    Engine::EventList onShirtShelved;   // each shirt handed to a shelf
    Engine::EventList onStackFull;      // when a pick-up fills the stack to its capacity

    int CurrentCarriage() const { return static_cast<int>(stack.size()); }
    bool IsEmpty() const { return CurrentCarriage() == 0; }
    // Exactly at capacity: a stack above it (after the capacity fell) does not count as full.
    bool IsFull() const { return CurrentCarriage() == maxCapacity; }

    // Takes one shirt onto the top; does nothing while the stack is full.
    void AddShirtToStack(StackableShirt& shirt);
    // Hands one shirt to the shelf: the topmost that has landed, else the bottom one. Only called
    // while the stack holds a shirt.
    void AddShirtToShelf(ShelfController& shelf);

private:
    void AnimateBlockToStack(StackableShirt& shirt);
    void UpdateBlockPositions();
    // Slot of a stack index in the anchor's local space: the heights of the shirts below it,
    // each plus the margin.
    glm::vec3 GetPositionInStack(int index) const;
};

}  // namespace Orvane::StoreSystem::StackSystem
