/*
 * Works out the price of a helper's next level and keeps the pay spot and the level label in step
 * with the level. Start settles the spot for the level it finds, LevelUp moves on by one after a
 * purchase, and Restore puts a saved level in place.
 */
#include "game/staff/HelperUpgrade.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"
#include "engine/ui/WorldDisplay.h"
#include "game/zones/PaySpot.h"

namespace Orvane::Staff {

ENGINE_REGISTER(HelperUpgrade) {
    t.Field("level", &HelperUpgrade::level).Range(0, 100);
    t.Field("maxLevel", &HelperUpgrade::maxLevel).Range(0, 100);
    t.Field("basePrice", &HelperUpgrade::basePrice).Range(1, 2000000000);
    t.Field("priceRate", &HelperUpgrade::priceRate).Range(1, 100);
    t.Field("spot", &HelperUpgrade::spot).Required();
    t.Field("levelLabel", &HelperUpgrade::levelLabel);
    t.Field("onLevelUp", &HelperUpgrade::onLevelUp);
    t.Property("NextLevelCost", &HelperUpgrade::NextLevelCost);
    t.Property("Maxed", &HelperUpgrade::Maxed);
    t.Method("LevelUp", &HelperUpgrade::LevelUp);
    t.Validate(&HelperUpgrade::Check);
}

void HelperUpgrade::Check(const HelperUpgrade& u, Engine::ValidationReport& r) {
    if (u.level < 0 || u.level > u.maxLevel)
        r.Error("level", "level must be from 0 to maxLevel (" + std::to_string(u.maxLevel) +
                             "), got " + std::to_string(u.level));
    // The negated comparison also catches NaN, which a plain "< 1" would let through.
    if (!(u.priceRate >= 1.0f))
        r.Error("priceRate", "priceRate is how many times dearer each level is, at least 1");
}

int32_t HelperUpgrade::PriceAt(int32_t fromLevel) const {
    // Computed in double and clamped before the cast, since converting a value outside int32_t is
    // undefined. With the defaults of 100 and 1.5, levels 0 to 3 cost 100, 150, 225 and 338 (337.5
    // rounded up).
    const double price =
        std::round(static_cast<double>(basePrice) *
                   std::pow(static_cast<double>(priceRate), static_cast<double>(fromLevel)));
    return static_cast<int32_t>(
        std::clamp(price, 1.0, static_cast<double>(std::numeric_limits<int32_t>::max())));
}

void HelperUpgrade::Start() {
    if (Zones::PaySpot* s = spot.Get()) {
        if (Maxed()) {
            s->Restore(true, s->price);  // a spot paid in full stays hidden
        } else if (s->price != NextLevelCost()) {
            const int32_t kept = s->paid;
            s->price = NextLevelCost();
            // Coins already in the spot are kept but held to the new price: 120 paid against a
            // price of 100 becomes 100.
            s->paid = std::min(kept, s->price);
        }
    }
    ShowLevel();
}

void HelperUpgrade::LevelUp() {
    if (Maxed()) return;
    // Raised first, because Maxed and NextLevelCost read it: going from 4 to a maxLevel of 5
    // leaves the spot without a new price.
    ++level;
    if (Zones::PaySpot* s = spot.Get())
        if (!Maxed()) s->Reprice(NextLevelCost());
    ShowLevel();
    onLevelUp.Invoke();
}

void HelperUpgrade::Restore(int32_t savedLevel, bool offered, int32_t paid) {
    level = std::clamp(savedLevel, 0, maxLevel);
    if (Zones::PaySpot* s = spot.Get()) {
        if (Maxed()) {
            s->Restore(true, s->price);
        } else {
            // Repriced before the restore, so the saved coins count towards the price of the
            // restored level.
            s->Reprice(NextLevelCost());
            s->Restore(offered, paid);
        }
    }
    ShowLevel();
}

void HelperUpgrade::ShowLevel() {
    if (Engine::WorldText* label = levelLabel.Get())
        label->SetText(std::string(LEVEL_PREFIX) + std::to_string(level + 1));
}

}  // namespace Orvane::Staff
