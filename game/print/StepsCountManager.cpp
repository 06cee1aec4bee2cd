/*
 * Drives a row of step images, two labels and a progress bar from two numbers: currentStep, the
 * image in turn, and m_round, the pattern turn. A visit begins with ResetSteps, each pattern turn
 * with ResetToSecondStep, and MoveToNextStep advances within a turn. Each of the three changes
 * images and counters before it calls Refresh, which derives the labels and the bar from the
 * counters.
 */
#include "game/print/StepsCountManager.h"

#include <algorithm>

#include "engine/data/Codecs.h"
#include "game/core/GameManager.h"

namespace Orvane::PrintSystem {

namespace {
void Check(const StepsCountManager& m, Engine::ValidationReport& r) {
    if (m.stepsImages.size() < 2)
        r.Error("stepsImages",
                "list at least two step images: the merchandise step and the pattern step");
    // The texts are counted only when there is a label to show them.
    if (m.stageLabel && m.stageTexts.size() != m.stepsImages.size())
        r.Error("stageTexts", "give one text per step image (" +
                                  std::to_string(m.stepsImages.size()) + "), got " +
                                  std::to_string(m.stageTexts.size()));
}
}  // namespace

ENGINE_REGISTER(StepsCountManager) {
    t.Field("currentStep", &StepsCountManager::currentStep);
    t.Field("totalSteps", &StepsCountManager::totalSteps).Range(1, 64);
    t.Field("stepsImages", &StepsCountManager::stepsImages);
    t.Field("currentStepSprite", &StepsCountManager::currentStepSprite);
    t.Field("completedStepSprite", &StepsCountManager::completedStepSprite);
    t.Field("upcomingStepSprite", &StepsCountManager::upcomingStepSprite);
    t.Field("stageLabel", &StepsCountManager::stageLabel);
    t.Field("stageTexts", &StepsCountManager::stageTexts);
    t.Field("roundLabel", &StepsCountManager::roundLabel);
    t.Field("roundText", &StepsCountManager::roundText);
    t.Field("progressFill", &StepsCountManager::progressFill);
    t.Field("progressWidth", &StepsCountManager::progressWidth).Range(0, 10000);
    t.DumpOnly("m_round", &StepsCountManager::m_round);
    t.Method("ResetSteps", &StepsCountManager::ResetSteps);
    t.Method("ResetToSecondStep", &StepsCountManager::ResetToSecondStep);
    t.Method("MoveToNextStep", &StepsCountManager::MoveToNextStep);
    t.Validate(&Check);
}

void StepsCountManager::Show(int index, const std::shared_ptr<Engine::Sprite>& sprite) {
    // Indexes outside the list are ignored, so the callers can address images 0 and 1 even when
    // the list is shorter.
    if (index < 0 || index >= static_cast<int>(stepsImages.size())) return;
    if (Engine::Image* image = stepsImages[static_cast<size_t>(index)].Get())
        image->sprite = sprite;
}

void StepsCountManager::ResetSteps() {
    for (int i = 0; i < static_cast<int>(stepsImages.size()); ++i) Show(i, upcomingStepSprite);
    Show(0, currentStepSprite);
    // A visit starts at the merchandise step (currentStep itself is the scene's to set).
    m_round = -1;
    Refresh();
}

void StepsCountManager::ResetToSecondStep() {
    Show(0, completedStepSprite);
    currentStep = 1;
    Show(1, currentStepSprite);
    for (int i = 2; i < static_cast<int>(stepsImages.size()); ++i) Show(i, upcomingStepSprite);
    // Turns count up from -1, so the first call of a visit gives 0, which also marks the visit as
    // started.
    ++m_round;
    Refresh();
}

void StepsCountManager::MoveToNextStep() {
    Show(currentStep, completedStepSprite);
    ++currentStep;
    // After the last image currentStep equals the list's size and no image is current; Progress
    // counts that as a finished turn.
    if (currentStep != static_cast<int32_t>(stepsImages.size()))
        Show(currentStep, currentStepSprite);
    Refresh();
}

int StepsCountManager::Rounds() const {
    const GameManager* game = GameManager::Instance.Get();
    // Without a game manager, or with a count below 1, one round is assumed, so rounds - 1 is
    // never negative.
    return std::max(1, game ? game->patternsCount : 1);
}

float StepsCountManager::Progress() const {
    // One merchandise step, then the other steps once per pattern.
    const int perRound = std::max(1, static_cast<int>(stepsImages.size()) - 1);
    const int rounds = Rounds();
    const int total = 1 + perRound * rounds;
    int done = 0;
    if (m_round >= 0) {
        const int inRound = std::clamp(static_cast<int>(currentStep) - 1, 0, perRound);
        // With 4 images and 7 patterns, perRound is 3 and total 22. In the second turn (m_round 1)
        // at currentStep 2, done is 1 + 3 + 1 = 5. After the last painting m_round is 6 and
        // currentStep 4, so done is 1 + 18 + 3 = 22 and the bar is full.
        done = 1 + perRound * std::min(m_round, rounds - 1) + inRound;
    }
    return std::clamp(static_cast<float>(done) / static_cast<float>(total), 0.0f, 1.0f);
}

void StepsCountManager::Refresh() {
    const bool started = m_round >= 0;
    // Before the first pattern turn the labels go by step 0, since ResetSteps may leave an old
    // value in currentStep.
    const int step = started ? static_cast<int>(currentStep) : 0;
    if (Engine::Text* label = stageLabel.Get()) {
        const bool known = step >= 0 && step < static_cast<int>(stageTexts.size());
        label->text = known ? stageTexts[static_cast<size_t>(step)] : std::string();
    }
    if (Engine::Text* label = roundLabel.Get()) {
        const int rounds = Rounds();
        std::string text;
        if (started && rounds > 1 && step < static_cast<int>(stepsImages.size())) {
            text = roundText;
            auto put = [&](const std::string& key, int value) {
                // The search resumes where the number was put; digits hold no brace, so the loop
                // ends.
                for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
                    text.replace(at, key.size(), std::to_string(value));
            };
            put("{n}", std::min(m_round, rounds - 1) + 1);
            put("{total}", rounds);
        }
        label->text = text;
    }
    if (Engine::RectTransform* fill = progressFill.Get()) {
        glm::vec2 size = fill->sizeDelta;
        size.x = progressWidth * Progress();
        fill->sizeDelta = size;
    }
}

}  // namespace Orvane::PrintSystem
