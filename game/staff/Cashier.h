#pragma once
// A cashier hired for one checkout counter: walks in to its post behind the counter and, while it
// stands there, the counter sells on its own (staffed) at the cashier's pace, which its upgrade
// raises. Leaving (hidden, disabled) takes the counter off its hands.

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeDecl.h"
#include "game/staff/StaffMember.h"

namespace Engine {
class ValidationReport;
}
namespace Orvane::StoreSystem {
class StoreCounter;
}

namespace Orvane::Staff {

class Cashier : public StaffMember {
    ENGINE_TYPE(Cashier)
public:
    Engine::Ref<StoreSystem::StoreCounter> counter;
    Engine::Ref<Engine::Transform> post;     // where it stands, behind the counter
    Engine::Ref<HelperUpgrade> paceUpgrade;  // optional
    // Serving pace per upgrade level, as a multiple of the player's (the last entry past the end).
    std::vector<float> paceByLevel{0.6f};

    bool AtPost() const { return m_atPost; }
    float Pace() const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    static void Check(const Cashier& c, Engine::ValidationReport& r);

private:
    bool m_atPost = false;
    bool m_sent = false;
};

}  // namespace Orvane::Staff
