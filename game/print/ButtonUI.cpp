#include "game/print/ButtonUI.h"

#include "engine/data/Codecs.h"

namespace Orvane::PrintSystem::Patterns {

ENGINE_REGISTER(ButtonUI) {
    t.Field("button", &ButtonUI::button).Required();
    t.Field("image", &ButtonUI::image).Required();
}

}  // namespace Orvane::PrintSystem::Patterns
