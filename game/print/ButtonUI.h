#pragma once
// The root of a pattern or colour button template: its button and the image that shows the
// pattern's picture or the colour.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace Engine {
class GameObject;
}

namespace Orvane::PrintSystem::Patterns {

class ButtonUI : public Engine::Component {
    ENGINE_TYPE(ButtonUI)
public:
    Engine::Ref<Engine::Button> button;
    Engine::Ref<Engine::Image> image;
    // Optional: shown while this button's pattern or colour is the one chosen.
    Engine::Ref<Engine::GameObject> chosenMark;

    void SetChosen(bool chosen);
    bool Chosen() const;
};

}  // namespace Orvane::PrintSystem::Patterns
