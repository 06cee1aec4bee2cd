/*
 * Describes the two templates to the data system; only `folded` is marked required, while
 * MerchandiseSelectionManager's check asks for `flat`.
 */
#include "game/print/MerchandisePreset.h"

#include "engine/data/Codecs.h"

namespace Orvane::PrintSystem {

ENGINE_REGISTER(MerchandisePreset) {
    t.Field("flat", &MerchandisePreset::flat);
    t.Field("folded", &MerchandisePreset::folded).Required();
}

}  // namespace Orvane::PrintSystem
