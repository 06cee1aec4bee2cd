#pragma once
// Someone who queues at a checkout counter, as the counter sees them: it sends them to their place
// in the line, waits until the front one stands there, and serves them. The customers implement
// it; the counter needs nothing else of them.

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace Orvane::StoreSystem {

class CounterQueueMember : public Engine::Component {
public:
    // Walks to a queue spot (world position).
    virtual void MoveInQueue(const glm::vec3& position) = 0;
    // Has stood still in the queue at least once.
    virtual bool ReachedQueuePosition() const = 0;
    // On the way to the queue spot (not yet standing there).
    virtual bool Walking() const = 0;
    // The counter has sold to this one.
    virtual void Served() = 0;
};

}  // namespace Orvane::StoreSystem
