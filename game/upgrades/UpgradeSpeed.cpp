/*
 * Prices two upgrades by a geometric formula and puts their levels into force. Both take their
 * price from GeometricPrice and look up the current level in their own list; walking speed is
 * written to the referenced PlayerMovement, while pace is handed to the printers known to
 * PrintersManager.
 */
#include "game/upgrades/UpgradeSpeed.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/data/Codecs.h"
#include "game/player/PlayerMovement.h"
#include "game/store/printers/PrintersManager.h"

namespace Orvane::UpgradeSystem {

ENGINE_REGISTER(GeometricUpgrade) {
    t.Abstract();
    t.Base<UpgradeBase>();
    t.Field("basePrice", &GeometricUpgrade::basePrice).Range(1, 2000000000);
    t.Field("priceRate", &GeometricUpgrade::priceRate).Range(1, 100);
    t.Validate(&GeometricUpgrade::Check);
}

ENGINE_REGISTER(UpgradeWalkSpeed) {
    t.Base<GeometricUpgrade>();
    t.Field("playerMovement", &UpgradeWalkSpeed::playerMovement).Required();
    t.Field("speedPerLevel", &UpgradeWalkSpeed::speedPerLevel).MaxLength(101).Range(0.1, 100);
    t.Validate(&UpgradeWalkSpeed::Check);
}

ENGINE_REGISTER(UpgradePrintPace) {
    t.Base<GeometricUpgrade>();
    t.Field("pacePerLevel", &UpgradePrintPace::pacePerLevel).MaxLength(101).Range(0.1, 100);
    t.Validate(&UpgradePrintPace::Check);
}

// Level 0 costs the base itself, since the power is then 1. With base 100 and rate 1.5, level 3
// gives 337.5, which rounds to 338.
int32_t GeometricUpgrade::GeometricPrice(int32_t base, float rate, int32_t level) {
    const double price =
        std::round(static_cast<double>(base) *
                   std::pow(static_cast<double>(rate), static_cast<double>(level)));
    // The clamp comes before the cast because converting a double outside the int32_t range is
    // undefined, and large levels can exceed it.
    return static_cast<int32_t>(
        std::clamp(price, 1.0, static_cast<double>(std::numeric_limits<int32_t>::max())));
}

void GeometricUpgrade::Check(const GeometricUpgrade& u, Engine::ValidationReport& r) {
    // Written as a negated comparison so that a NaN rate is reported too.
    if (!(u.priceRate >= 1.0f))
        r.Error("priceRate", "priceRate is how many times dearer each level is, at least 1");
}

void UpgradeWalkSpeed::Check(const UpgradeWalkSpeed& u, Engine::ValidationReport& r) {
    CheckPerLevelList(u, u.speedPerLevel.size(), "speedPerLevel", r);
}

void UpgradeWalkSpeed::OnUpgrade() {
    const float* speed = CurrentEntry(speedPerLevel, "speedPerLevel");
    if (speed && playerMovement) playerMovement->speed = *speed;
}

void UpgradePrintPace::Check(const UpgradePrintPace& u, Engine::ValidationReport& r) {
    CheckPerLevelList(u, u.pacePerLevel.size(), "pacePerLevel", r);
}

void UpgradePrintPace::OnUpgrade() {
    const float* pace = CurrentEntry(pacePerLevel, "pacePerLevel");
    auto* printers = StoreSystem::Printers::PrintersManager::Instance.Get();
    if (!pace || !printers) return;
    // Empty entries in the printer list are skipped.
    for (const auto& printer : printers->printerControllers)
        if (printer) printer->SetPace(*pace);
}

}  // namespace Orvane::UpgradeSystem
