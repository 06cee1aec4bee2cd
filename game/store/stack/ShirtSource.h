#pragma once
// What made a shirt, as the stack and the shelves see it: the printer that printed it. The
// printers implement it; a shirt keeps a reference to its source and tells it when the player
// picks the shirt up from the floor.

#include "engine/core/Component.h"

namespace Orvane::StoreSystem::StackSystem {

class ShirtSource : public Engine::Component {
public:
    // One of this source's shirts was touched by a pick-up sphere.
    virtual void ThrownShirtPickedUp() = 0;
};

class StackableShirt;

// Whoever a shelf hands a shirt to (a customer): given the shirt (its value and design) before it
// goes, and which source made it.
class ShirtReceiver {
public:
    virtual void ReceivedShirt(const StackableShirt& shirt, ShirtSource* source) = 0;

protected:
    ShirtReceiver() = default;
    ~ShirtReceiver() = default;
    ShirtReceiver(const ShirtReceiver&) = default;
    ShirtReceiver& operator=(const ShirtReceiver&) = default;
};

}  // namespace Orvane::StoreSystem::StackSystem
