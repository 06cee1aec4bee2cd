/*
 * Registers the fields of a merchandise asset for the data files; of its two templates, only the
 * folded one is marked required.
 */
#include "game/print/MerchandisePreset.h"

#include "engine/data/Codecs.h"

namespace Orvane::PrintSystem {

ENGINE_REGISTER(MerchandisePreset) {
    t.Field("flat", &MerchandisePreset::flat);
    t.Field("folded", &MerchandisePreset::folded).Required();
    t.Field("saleValue", &MerchandisePreset::saleValue).Range(0.01, 1000);
    t.Field("displayName", &MerchandisePreset::displayName).MaxLength(40);
}

}  // namespace Orvane::PrintSystem
