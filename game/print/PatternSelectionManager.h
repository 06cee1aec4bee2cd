#pragma once
// The pattern stage of every turn, and the design shirt of a printing visit. A pattern button
// brings the pattern's piece into the wing at the working place (sending a piece already there
// out first); the finish gives the shirt the pattern's mask and leaves the piece in its wing.

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/EventList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/paint/PaintableTexture.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "game/core/GloballyAccessibleBase.h"
#include "game/print/ButtonUI.h"
#include "game/print/DesignValue.h"
#include "game/print/PatternPreset.h"
#include "game/transitions/TransitionAnimation.h"

namespace Orvane::PrintSystem::Patterns {

class PatternSelectionManager : public GloballyAccessibleBase<PatternSelectionManager> {
    ENGINE_TYPE(PatternSelectionManager)
public:
    // When a chosen pattern piece starts sliding into the wing.
    Engine::EventList onPieceSlideIn;
    std::vector<std::shared_ptr<PatternPreset>> patternPresets;  // button i selects entry i
    Engine::Ref<Engine::GameObject> patternButtonTemplate;       // root carries a ButtonUI
    Engine::Ref<Engine::Transform> patternButtonsContent;
    glm::vec2 shirtSaturationRange{0.0f};                 // min, max; 0 to 1
    glm::vec2 shirtBrightnessRange{0.0f};                 // min, max; 0 to 1
    Engine::Ref<Engine::Transform> instantiateTransform;  // where a new piece appears
    Engine::Ref<Engine::Transform> destroyTransform;      // where an outgoing piece leaves
    Engine::Ref<Engine::Transform> middleTransform;       // the point every piece passes
    Engine::Ref<Engine::Transform> insideWingTransform;   // a chosen piece's place in the wing
    float middleDuration = 0.0f;                          // seconds, middle point <-> wing
    float edgesDuration = 0.0f;  // seconds, middle point <-> entry or destroy point
    Transitions::FadeScreenTransitionAnimation moveToColorSelectionTransition;
    // The stage's finish button: interactable only while a chosen piece sits in the wing.
    Engine::Ref<Engine::Button> finishButton;

    // Creation step: registers the instance, then makes one button per pattern.
    void Awake() override;

    // Makes this visit's design shirt from the selected merchandise, in a random base colour.
    void InstantiateShirt();
    // Chooses pattern `index`; ignored while pieces move, when it is the pattern in place, and
    // once this turn's choice is finished (until the machine brings the next wing).
    void SelectPattern(int index);
    // Fixes the choice and ends the stage; ignored unless a chosen piece sits in the wing.
    void FinishedSelection();
    // Removes every piece of the visit and hides the shirt (its material lives on in printers).
    void DestroyShirt();
    // A visit left before its end: the pieces and the design shirt itself go (no printer has its
    // material), and the stage forgets its choice, so the next visit starts afresh. Running
    // moves must have been stopped first.
    void AbandonVisit();
    // The design shirt of this visit (null outside one).
    Engine::GameObject* DesignShirt() const;

    // The design shirt's own material; null outside a visit.
    std::shared_ptr<Engine::Material> ShirtMaterial() const {
        Engine::PaintableTexture* paintable = m_shirtPaintableTexture.Get();
        if (!paintable) return nullptr;
        Engine::Renderer* renderer = paintable->GetGameObject().GetComponent<Engine::Renderer>();
        return renderer ? renderer->MaterialInstance() : nullptr;
    }
    bool PatternsCurrentlyAnimated() const { return m_patternsCurrentlyAnimated; }
    Engine::GameObject* SelectedPattern() const { return m_selectedPattern.Get(); }
    const std::shared_ptr<PatternPreset>& SelectedPatternPreset() const {
        return m_selectedPatternPreset;
    }
    Engine::PaintableTexture* ShirtPaintableTexture() const {
        return m_shirtPaintableTexture.Get();
    }
    const std::vector<Engine::Ref<Engine::GameObject>>& DisposablePatterns() const {
        return m_disposablePatterns;
    }
    // How many choices have been finished since the object was made: each one opens one
    // colour stage.
    int FinishedSelections() const { return m_finishedSelections; }
    // The choices of the visit in progress (or of the last one): its merchandise from the start,
    // a pattern per finished choice and a colour per finished colour stage.
    const PrintDesign& VisitDesign() const { return m_visitDesign; }
    // The design shirt's base colour of this visit (white before the first).
    const Engine::Color& BaseColor() const { return m_baseColor; }
    // The colour stage of the current turn ended with colour `index` in force.
    void RecordColor(int index) { m_visitDesign.colors.push_back(index); }

private:
    void InstantiateButtons();
    void MoveCurrentPatternToDestruction();
    void PlaceNewPattern();
    void SetFinishUsable(bool usable);
    // Marks the button of the pattern chosen this turn (none when null).
    void ShowChosen(const std::shared_ptr<PatternPreset>& chosen);
    int CurrentTurn() const;

    bool m_patternsCurrentlyAnimated = false;
    std::shared_ptr<PatternPreset> m_selectedPatternPreset;
    Engine::Ref<Engine::GameObject> m_selectedPattern;
    Engine::Ref<Engine::PaintableTexture> m_shirtPaintableTexture;
    std::vector<Engine::Ref<Engine::GameObject>> m_disposablePatterns;
    int m_finishedTurn = -1;  // the machine's turn whose choice is finished; -1: none this visit
    int m_finishedSelections = 0;
    PrintDesign m_visitDesign;
    Engine::Color m_baseColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<Engine::Ref<ButtonUI>> m_buttons;  // by pattern index
};

}  // namespace Orvane::PrintSystem::Patterns
