#pragma once
// An upgrade of a hired helper, sold on its own pay spot on the floor: each purchase raises the
// level by one up to maxLevel, and the next one costs basePrice x priceRate^level. The spot shows
// the price; the level label shows "LVL " and the level the next purchase reaches.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"

namespace Engine {
class ValidationReport;
class WorldText;
}  // namespace Engine
namespace Orvane::Zones {
class PaySpot;
}

namespace Orvane::Staff {

class HelperUpgrade : public Engine::Component {
    ENGINE_TYPE(HelperUpgrade)
public:
    static constexpr const char* LEVEL_PREFIX = "LVL ";

    int32_t level = 0;
    int32_t maxLevel = 5;
    int32_t basePrice = 100;                    // coins of the first purchase
    float priceRate = 1.5f;                     // each level costs this many times the one before
    Engine::Ref<Zones::PaySpot> spot;           // sells the next level
    Engine::Ref<Engine::WorldText> levelLabel;  // optional
    Engine::EventList onLevelUp;

    bool Maxed() const { return level >= maxLevel; }
    // Coins of the purchase that reaches level + 1 from `fromLevel`: basePrice x priceRate^level,
    // rounded, held to 1..INT32_MAX.
    int32_t PriceAt(int32_t fromLevel) const;
    int32_t NextLevelCost() const { return PriceAt(level); }

    // The spot was paid: one level up, and the spot sells the next one (or hides when maxed).
    void LevelUp();
    // A resumed game's level, with `paid` coins already in the spot towards the next one.
    void Restore(int32_t savedLevel, bool offered, int32_t paid);

    void Start() override;

    static void Check(const HelperUpgrade& u, Engine::ValidationReport& r);

private:
    void ShowLevel();
};

}  // namespace Orvane::Staff
