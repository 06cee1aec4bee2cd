/*
 * Registers the component type with an empty body, as it declares no fields.
 */
#include "game/ui/ActivatePrinterCanvasManager.h"

#include "engine/data/Codecs.h"

namespace Orvane {

ENGINE_REGISTER(ActivatePrinterCanvasManager) {}

}  // namespace Orvane
