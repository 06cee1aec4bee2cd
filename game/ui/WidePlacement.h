#pragma once
// Places a HUD element elsewhere on a screen wider than it is tall: while the screen is wide its
// rectangle takes the wide anchor, pivot and position below, and it goes back to the ones it was
// loaded with when the screen is tall again (a piece that sits in the middle of the top of a
// phone and would cover the far end of the store in a landscape window).

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"

namespace Engine {
class RectTransform;
}

namespace Orvane {

class WidePlacement : public Engine::Component {
    ENGINE_TYPE(WidePlacement)
public:
    glm::vec2 wideAnchor{0.5f, 1.0f};    // anchor (min and max) on a wide screen, parent fractions
    glm::vec2 widePivot{0.5f, 1.0f};     // pivot there, fractions of the element
    glm::vec2 widePosition{0.0f, 0.0f};  // anchored position there, canvas units

    void Awake() override;
    void Update() override;

private:
    Engine::RectTransform* m_rect = nullptr;
    glm::vec2 m_anchorMin{0.0f}, m_anchorMax{0.0f}, m_pivot{0.0f}, m_position{0.0f};
    int m_wide = -1;  // as last applied: 1 wide, 0 tall, -1 not yet
};

}  // namespace Orvane
