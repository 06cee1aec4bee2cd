#pragma once
// The step indicator of the printing mode: one image per step, each showing the current,
// completed or upcoming look. With a design of several patterns the pattern, colour and paint
// steps come round once per pattern; a label then says which pattern of how many is being made
// ("Pattern 2 of 7") and a bar shows how far the whole design has come, filling once per visit.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/core/GloballyAccessibleBase.h"

namespace Orvane::PrintSystem {

class StepsCountManager : public GloballyAccessibleBase<StepsCountManager> {
    ENGINE_TYPE(StepsCountManager)
public:
    int32_t currentStep = 0;  // index of the image that shows the current step
    int32_t totalSteps = 1;   // as the scene declares it; the indicator goes by its images
    std::vector<Engine::Ref<Engine::Image>> stepsImages;  // 0: merchandise, 1: pattern, ...
    std::shared_ptr<Engine::Sprite> currentStepSprite;
    std::shared_ptr<Engine::Sprite> completedStepSprite;
    std::shared_ptr<Engine::Sprite> upcomingStepSprite;
    // What to do now, one text per step image (an empty text leaves the label blank).
    Engine::Ref<Engine::Text> stageLabel;
    std::vector<std::string> stageTexts;
    // "{n}" and "{total}" are the pattern being made and the patterns of the design; the label
    // is blank for a design of one pattern and on the merchandise step.
    Engine::Ref<Engine::Text> roundLabel;
    std::string roundText = "Pattern {n} of {total}";
    // The bar's fill: its width is the share of the visit's steps done times progressWidth.
    Engine::Ref<Engine::RectTransform> progressFill;
    float progressWidth = 0.0f;

    // First image current, all others upcoming; currentStep is left as it is.
    void ResetSteps();
    // First image completed, the second current (currentStep 1), the rest upcoming.
    void ResetToSecondStep();
    // The current image completed and the next one current; none current after the last.
    void MoveToNextStep();

    // Share of the visit's steps done, 0 at the merchandise step to 1 after the last painting.
    float Progress() const;
    // The pattern being made, from 0 (the merchandise step counts as 0 too).
    int Round() const { return m_round < 0 ? 0 : m_round; }

private:
    void Show(int index, const std::shared_ptr<Engine::Sprite>& sprite);
    // Labels and bar for the current step and round.
    void Refresh();
    int Rounds() const;

    int m_round = -1;  // -1 until the first pattern step of a visit
};

}  // namespace Orvane::PrintSystem
