#include "game/ui/MoneyUI.h"

#include <charconv>

#include "engine/data/Codecs.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/tweens/Scale.h"

namespace Orvane::UI {

ENGINE_REGISTER(MoneyUI) {
    t.Field("moneyValue", &MoneyUI::moneyValue).Required();
    t.Field("moneyIcon", &MoneyUI::moneyIcon).Required();
    t.Field("backgroundImage", &MoneyUI::backgroundImage).Required();
    t.Field("scale", &MoneyUI::scale).Required();
    t.Method("UpdateValue", &MoneyUI::UpdateValue);
    t.Method("DoScale", &MoneyUI::DoScale);
    t.Method("SetInvisible", &MoneyUI::SetInvisible);
    t.Method("SetVisible", &MoneyUI::SetVisible);
}

void MoneyUI::UpdateValue() {
    Engine::Text* label = moneyValue.Get();
    const GameManager* game = GameManager::Instance.Get();
    if (!label || !game) return;
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, game->money);
    (void)ec;  // an int32 always fits
    label->text.assign(digits, end);
}

void MoneyUI::DoScale() {
    Tweens::Scale* punch = scale.Get();
    if (!punch) return;
    punch->Rewind();
    punch->PlayTween();
}

void MoneyUI::SetShown(bool shown) {
    if (Engine::Image* background = backgroundImage.Get()) background->SetEnabled(shown);
    if (Engine::Text* label = moneyValue.Get()) label->GetGameObject().SetActive(shown);
    if (Engine::GameObject* icon = moneyIcon.Get()) icon->SetActive(shown);
}

void MoneyUI::SetInvisible() {
    SetShown(false);
}

void MoneyUI::SetVisible() {
    SetShown(true);
}

}  // namespace Orvane::UI
