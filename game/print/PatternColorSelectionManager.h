#pragma once
// The colour stage of every turn: colour buttons tint the painter and set the decal tool's
// colour; the finish leads to the painting stage. The colour last chosen stays in force.

#include <vector>

#include "engine/core/Color.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/paint/DecalPainter.h"
#include "engine/render/Renderer.h"
#include "game/print/ButtonUI.h"
#include "game/transitions/TransitionAnimation.h"

namespace Orvane::PrintSystem::Patterns {

class PatternColorSelectionManager : public Engine::Component {
    ENGINE_TYPE(PatternColorSelectionManager)
public:
    std::vector<Engine::Color> colors;                    // button i applies entry i
    Engine::Ref<Engine::GameObject> colorButtonTemplate;  // root carries a ButtonUI
    Engine::Ref<Engine::Transform> colorsContent;
    Engine::Ref<Engine::Renderer> ingotPainterMesh;
    Engine::Ref<Engine::DecalPainter> ingotPainterDecal;
    Transitions::FadeScreenTransitionAnimation fadeToPainting;

    // Creation step: one button per colour, then colour 0 in force.
    void Awake() override;
    // Ends the colour stage; a colour is in force from the start. The stage ends once per
    // finished pattern choice: a second press (a double tap during its fade) does nothing.
    void FinishedColorSelection();

    int CurrentColorIndex() const { return m_currentColor; }

private:
    void ChangeColor(int index);
    // Chooses the colour that stands out most from the design shirt's base colour, so the
    // colour stage never opens on paint the shirt hides (red on a salmon shirt).
    void ChooseContrastingColor();

    int m_currentColor = -1;
    int m_paintedSelection = -1;  // the finished pattern choice whose colour stage has ended
    std::vector<Engine::Ref<ButtonUI>> m_buttons;  // by colour index
};

}  // namespace Orvane::PrintSystem::Patterns
