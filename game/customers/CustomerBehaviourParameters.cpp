/*
 * Reports tuning values that are out of range and turns the fields into random answers about one
 * customer. The draws only read the fields, so customers do not influence each other through them.
 * A customer asks for the observe time on reaching a shelf and for the two decisions once that
 * time is over.
 */
#include "game/customers/CustomerBehaviourParameters.h"

#include <string>

#include "engine/core/Random.h"
#include "engine/data/Codecs.h"

namespace Orvane::CustomerSystem {

ENGINE_REGISTER(CustomerBehaviourParameters) {
    t.Field("minMaxObserveTime", &CustomerBehaviourParameters::minMaxObserveTime).Range(0, 600);
    t.Field("buyPercentage", &CustomerBehaviourParameters::buyPercentage).Range(0, 1);
    t.Field("willContinueShoppingPercentage",
            &CustomerBehaviourParameters::willContinueShoppingPercentage)
        .Range(0, 1);
    t.Validate(&CustomerBehaviourParameters::Check);
}

void CustomerBehaviourParameters::Check(const CustomerBehaviourParameters& p,
                                        Engine::ValidationReport& r) {
    // A zero look time would fire the observe callback on the next frame, before the turn shows.
    if (!(p.minMaxObserveTime.x > 0.0f))
        r.Error("minMaxObserveTime", "the shortest observe time must be above zero seconds");
    // Equal bounds pass, as with the defaults 1 and 1, and leave no spread in the observe time.
    if (p.minMaxObserveTime.y < p.minMaxObserveTime.x)
        r.Error("minMaxObserveTime", "the longest observe time is below the shortest");
    auto fraction = [&](float v, const char* field) {
        // Written as a negated in-range test so that a NaN, which fails both comparisons, is
        // reported too.
        if (!(v >= 0.0f && v <= 1.0f))
            r.Error(field, "is a fraction from 0 to 1, got " + std::to_string(v));
    };
    fraction(p.buyPercentage, "buyPercentage");
    fraction(p.willContinueShoppingPercentage, "willContinueShoppingPercentage");
}

float CustomerBehaviourParameters::GetObserveTime() const {
    return Engine::Random::Range(minMaxObserveTime.x, minMaxObserveTime.y);
}

// With a chance of 0.5, a draw of 0.3 is a yes and a draw of 0.7 a no.
bool CustomerBehaviourParameters::GetBuyDecision() const {
    return Engine::Random::Value() <= buyPercentage;
}

bool CustomerBehaviourParameters::GetContinueShoppingDecision() const {
    return Engine::Random::Value() <= willContinueShoppingPercentage;
}

}  // namespace Orvane::CustomerSystem
