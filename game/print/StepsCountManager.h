#pragma once
// The step indicator of the printing mode: one image per step, each showing the current,
// completed or upcoming look.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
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

    // First image current, all others upcoming; currentStep is left as it is.
    void ResetSteps();
    // First image completed, the second current (currentStep 1), the rest upcoming.
    void ResetToSecondStep();
    // The current image completed and the next one current; none current after the last.
    void MoveToNextStep();

private:
    void Show(int index, const std::shared_ptr<Engine::Sprite>& sprite);
};

}  // namespace Orvane::PrintSystem
