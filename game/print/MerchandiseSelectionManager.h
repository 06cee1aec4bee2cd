#pragma once
// The merchandise stage: a tap on a merchandise object (through a ray from the print camera)
// selects and highlights it and shows the continue button; continuing ends the stage.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/render/Camera.h"
#include "game/core/GloballyAccessibleBase.h"
#include "game/print/MerchandisePreset.h"
#include "game/print/SelectableMerch.h"
#include "game/transitions/TransitionAnimation.h"

namespace Orvane::PrintSystem::Selections {

class MerchandiseSelectionManager : public GloballyAccessibleBase<MerchandiseSelectionManager> {
    ENGINE_TYPE(MerchandiseSelectionManager)
public:
    static constexpr uint32_t MAX_RAY_DISTANCE = 10;  // length of the tap ray, metres

    std::vector<std::shared_ptr<MerchandisePreset>>
        merchandisePresets;  // by SelectableMerch::index
    Engine::Ref<Engine::Camera> rayCamera;
    Engine::Ref<Engine::GameObject> continueButton;  // shown once something is selected
    Transitions::FadeScreenTransitionAnimation moveToPrintingTransition;

    // The preset of the selected object; null before the first selection.
    std::shared_ptr<MerchandisePreset> SelectedMerchandisePreset() const {
        SelectableMerch* merch = m_selectedMerch.Get();
        if (!merch || merch->index < 0 ||
            merch->index >= static_cast<int32_t>(merchandisePresets.size()))
            return nullptr;
        return merchandisePresets[static_cast<size_t>(merch->index)];
    }
    SelectableMerch* SelectedMerch() const { return m_selectedMerch.Get(); }

    // Ends the stage: highlight off, continue button hidden, the transition started. Ignored
    // while nothing is selected, and once the stage has ended.
    void ContinueWithSelection();

    // A visit left before its end: the highlight goes off and the continue button hides.
    void AbandonVisit();

    // The stage opens each time the studio is shown, that is once per printing visit.
    void OnEnable() override;
    void Update() override;

private:
    void CheckForSelection();
    void MerchandiseSelected();

    Engine::Ref<SelectableMerch> m_selectedMerch;  // never cleared once set
    // From the stage's opening until CONTINUE: taps select, CONTINUE acts. Afterwards neither
    // does, so a tap while the stage fades out cannot bring the selection back.
    bool m_choosing = true;
};

}  // namespace Orvane::PrintSystem::Selections
