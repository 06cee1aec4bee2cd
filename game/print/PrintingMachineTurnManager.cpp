#include "game/print/PrintingMachineTurnManager.h"

#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"
#include "engine/tween/Tween.h"
#include "game/core/GameManager.h"
#include "game/print/StepsCountManager.h"

namespace Orvane::PrintSystem {

ENGINE_REGISTER(WingAnimationData) {
    t.Field("wing", &WingAnimationData::wing).Required();
    t.Field("upEuler", &WingAnimationData::upEuler);
    t.Field("downEuler", &WingAnimationData::downEuler);
}

namespace {
void Check(const PrintingMachineTurnManager& m, Engine::ValidationReport& r) {
    if (m.wingAnimationDatas.empty())
        r.Error("wingAnimationDatas", "the machine needs one wing per pattern; list at least one");
    if (m.wingMoveDuration < 0 || m.wingsParentMoveDuration < 0)
        r.Error("wingMoveDuration", "durations are seconds and cannot be negative");
}
}  // namespace

ENGINE_REGISTER(PrintingMachineTurnManager) {
    t.Field("currentTurn", &PrintingMachineTurnManager::currentTurn);
    t.Field("wingsParent", &PrintingMachineTurnManager::wingsParent).Required();
    t.Field("wingAnimationDatas", &PrintingMachineTurnManager::wingAnimationDatas);
    t.Field("wingMoveDuration", &PrintingMachineTurnManager::wingMoveDuration);
    t.Field("wingsParentMoveDuration", &PrintingMachineTurnManager::wingsParentMoveDuration);
    t.Field("goToPatternSelection", &PrintingMachineTurnManager::goToPatternSelection);
    t.Property("CurrentWing", &PrintingMachineTurnManager::CurrentWing);
    t.Method("Setup", &PrintingMachineTurnManager::Setup);
    t.Method("TurnFinished", &PrintingMachineTurnManager::TurnFinished);
    t.Method("AnimateWings", &PrintingMachineTurnManager::AnimateWings);
    t.Validate(&Check);
}

int PrintingMachineTurnManager::PatternsCount() const {
    GameManager* game = GameManager::Instance.Get();
    return game ? game->patternsCount : 1;
}

Engine::Ref<Engine::Transform> PrintingMachineTurnManager::CurrentWing() const {
    if (currentTurn < 0 || currentTurn >= static_cast<int32_t>(wingAnimationDatas.size()))
        return nullptr;
    return wingAnimationDatas[static_cast<size_t>(currentTurn)].wing;
}

void PrintingMachineTurnManager::Setup() {
    currentTurn = 0;
    ResetRotations();
    ToggleWings();
    MoveToPatternSelection();
}

void PrintingMachineTurnManager::ResetRotations() {
    if (Engine::Transform* body = wingsParent.Get()) body->SetLocalEulerAngles({0, 0, 0});
    for (auto& data : wingAnimationDatas)
        if (Engine::Transform* wing = data.wing.Get()) wing->SetLocalEulerAngles(data.downEuler);
}

void PrintingMachineTurnManager::ToggleWings() {
    for (auto& data : wingAnimationDatas)
        if (Engine::Transform* wing = data.wing.Get()) wing->GetGameObject().SetActive(false);
    const int count = PatternsCount();
    for (int i = 0; i < count && i < static_cast<int>(wingAnimationDatas.size()); ++i)
        if (Engine::Transform* wing = wingAnimationDatas[static_cast<size_t>(i)].wing.Get())
            wing->GetGameObject().SetActive(true);
}

void PrintingMachineTurnManager::MoveToPatternSelection() {
    if (StepsCountManager* steps = StepsCountManager::Instance.Get()) steps->ResetToSecondStep();
    goToPatternSelection.StartTransition();
}

void PrintingMachineTurnManager::TurnFinished() {
    ++currentTurn;
    if (currentTurn < PatternsCount()) {
        AnimateWings();
        return;
    }
    if (StepsCountManager* steps = StepsCountManager::Instance.Get()) steps->MoveToNextStep();
    auto& tweens = GetWorld().GetService<Engine::TweenManager>();
    Engine::Tween closing = tweens.Sequence();
    for (auto& data : wingAnimationDatas)
        if (Engine::Transform* wing = data.wing.Get())
            closing.Join(tweens.LocalRotate(*wing, data.upEuler, wingMoveDuration)
                             .SetEase(Engine::Ease::InOutSine));
    closing.SetLink(*this).OnComplete([this] { ReturnToIdle(); });
}

void PrintingMachineTurnManager::AnimateWings() {
    auto& tweens = GetWorld().GetService<Engine::TweenManager>();
    Engine::Tween raise = tweens.Sequence();
    Engine::Tween lower = tweens.Sequence();
    for (auto& data : wingAnimationDatas) {
        Engine::Transform* wing = data.wing.Get();
        if (!wing) continue;
        raise.Join(tweens.LocalRotate(*wing, data.upEuler, wingMoveDuration)
                       .SetEase(Engine::Ease::InOutSine));
        lower.Join(tweens.LocalRotate(*wing, data.downEuler, wingMoveDuration)
                       .SetEase(Engine::Ease::InOutSine));
    }
    Engine::Tween turn = tweens.Sequence();
    if (Engine::Transform* body = wingsParent.Get())
        turn = tweens.LocalRotate(*body, {0, 90, 0}, wingsParentMoveDuration)
                   .SetRelative(true)
                   .SetEase(Engine::Ease::InOutSine);
    else
        turn.AppendInterval(wingsParentMoveDuration);
    Engine::Tween all = tweens.Sequence();
    all.Append(raise).Append(turn).Append(lower);
    all.SetLink(*this).OnComplete([this] { MoveToPatternSelection(); });
}

void PrintingMachineTurnManager::ReturnToIdle() {
    if (GameManager* game = GameManager::Instance.Get()) game->GoToIdle();
}

}  // namespace Orvane::PrintSystem
