#pragma once
// The tuning from which every customer's decisions are drawn; one draw per call.

#include <glm/glm.hpp>

#include "engine/data/TypeDecl.h"
#include "game/core/GloballyAccessibleBase.h"

namespace Engine {
class ValidationReport;
}

namespace Orvane::CustomerSystem {

class CustomerBehaviourParameters : public GloballyAccessibleBase<CustomerBehaviourParameters> {
    ENGINE_TYPE(CustomerBehaviourParameters)
public:
    glm::vec2 minMaxObserveTime{1.0f, 1.0f};  // x shortest, y longest look at a shelf, seconds
    float buyPercentage = 0.5f;               // 0..1, chance to take a shirt after observing
    float willContinueShoppingPercentage =
        0.5f;  // 0..1, chance to try another shelf instead of leaving

    float GetObserveTime() const;              // uniform in [x, y]
    bool GetBuyDecision() const;               // draw <= buyPercentage
    bool GetContinueShoppingDecision() const;  // draw <= willContinueShoppingPercentage

    static void Check(const CustomerBehaviourParameters& p, Engine::ValidationReport& r);
};

}  // namespace Orvane::CustomerSystem
