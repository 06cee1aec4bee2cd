#pragma once
// Marks the canvas of the activate-printer panel; it does nothing of its own.

#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"

namespace Orvane {

class ActivatePrinterCanvasManager : public Engine::Component {
    ENGINE_TYPE(ActivatePrinterCanvasManager)
};

}  // namespace Orvane
