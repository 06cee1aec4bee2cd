/*
 * Moves a row of step images between three looks by swapping their sprites. Every swap goes
 * through one bounds-checked helper, so a short list or an empty reference skips that image
 * instead of failing. The stored step index tells the next advance which image to complete.
 */
#include "game/print/StepsCountManager.h"

#include "engine/data/Codecs.h"

namespace Orvane::PrintSystem {

namespace {
void Check(const StepsCountManager& m, Engine::ValidationReport& r) {
    if (m.stepsImages.size() < 2)
        r.Error("stepsImages",
                "list at least two step images: the merchandise step and the pattern step");
}
}  // namespace

ENGINE_REGISTER(StepsCountManager) {
    t.Field("currentStep", &StepsCountManager::currentStep);
    t.Field("totalSteps", &StepsCountManager::totalSteps).Range(1, 64);
    t.Field("stepsImages", &StepsCountManager::stepsImages);
    t.Field("currentStepSprite", &StepsCountManager::currentStepSprite);
    t.Field("completedStepSprite", &StepsCountManager::completedStepSprite);
    t.Field("upcomingStepSprite", &StepsCountManager::upcomingStepSprite);
    t.Method("ResetSteps", &StepsCountManager::ResetSteps);
    t.Method("ResetToSecondStep", &StepsCountManager::ResetToSecondStep);
    t.Method("MoveToNextStep", &StepsCountManager::MoveToNextStep);
    t.Validate(&Check);
}

void StepsCountManager::Show(int index, const std::shared_ptr<Engine::Sprite>& sprite) {
    if (index < 0 || index >= static_cast<int>(stepsImages.size())) return;
    if (Engine::Image* image = stepsImages[static_cast<size_t>(index)].Get())
        image->sprite = sprite;
}

void StepsCountManager::ResetSteps() {
    for (int i = 0; i < static_cast<int>(stepsImages.size()); ++i) Show(i, upcomingStepSprite);
    // Has to follow the loop, which gives image 0 the upcoming look as well.
    Show(0, currentStepSprite);
}

void StepsCountManager::ResetToSecondStep() {
    Show(0, completedStepSprite);
    currentStep = 1;
    Show(1, currentStepSprite);
    for (int i = 2; i < static_cast<int>(stepsImages.size()); ++i) Show(i, upcomingStepSprite);
}

// With three images and currentStep 1, image 1 becomes completed and image 2 current. The next
// call completes image 2 and leaves currentStep at 3, one past the end, so no image is current.
void StepsCountManager::MoveToNextStep() {
    Show(currentStep, completedStepSprite);
    ++currentStep;
    if (currentStep != static_cast<int32_t>(stepsImages.size()))
        Show(currentStep, currentStepSprite);
}

}  // namespace Orvane::PrintSystem
