#pragma once
// A checkout counter: queues customers and sells to the front one while it is supervised.
// (Its queue, sale loop and display are filled in with the customers.)

#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"

namespace Orvane::StoreSystem {

class StoreCounter : public Engine::Component {
    ENGINE_TYPE(StoreCounter)
public:
    // Set by the counter's zone while the player stands by the counter.
    bool isSupervised = false;
};

}  // namespace Orvane::StoreSystem
