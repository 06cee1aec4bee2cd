/*
 * Shows the player's money and reacts to GameManager's events: a money change rewrites the digits
 * and may float a gain label, while a sale plays the scale punch. Start shows the current amount
 * and subscribes, and OnDestroy unsubscribes. UpdateValue compares the new amount with
 * m_shownMoney, the last one shown, to decide whether there is a gain.
 */
#include "game/ui/MoneyUI.h"

#include <charconv>

#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTweens.h"
#include "game/core/GameManager.h"
#include "game/tweens/Scale.h"

namespace Orvane::UI {

ENGINE_REGISTER(MoneyUI) {
    t.Field("moneyValue", &MoneyUI::moneyValue).Required();
    t.Field("moneyIcon", &MoneyUI::moneyIcon).Required();
    t.Field("backgroundImage", &MoneyUI::backgroundImage).Required();
    t.Field("scale", &MoneyUI::scale).Required();
    t.Field("gainLabel", &MoneyUI::gainLabel);
    t.Field("gainRise", &MoneyUI::gainRise).Range(-10000, 10000);
    t.Field("gainDuration", &MoneyUI::gainDuration).Range(0, 60);
    t.DumpOnly("m_floatingGain", &MoneyUI::m_floatingGain);
    t.Method("UpdateValue", &MoneyUI::UpdateValue);
    t.Method("DoScale", &MoneyUI::DoScale);
    t.Method("SetInvisible", &MoneyUI::SetInvisible);
    t.Method("SetVisible", &MoneyUI::SetVisible);
}

void MoneyUI::Start() {
    if (Engine::Text* gain = gainLabel.Get()) {
        // Position and colour are recorded before any float changes them, because every later gain
        // restarts from these values.
        if (auto* rect = gain->GetComponent<Engine::RectTransform>())
            m_gainStart = rect->anchoredPosition;
        m_gainColor = gain->color;
        gain->GetGameObject().SetActive(false);
    }
    // The label shows the money the game starts with (a scene's own amount, a resumed game)
    // from the first frame, not the placeholder text of the scene until the first change.
    if (GameManager* game = GameManager::Instance.Get()) {
        ShowDigits(game->money);
        m_shownMoney = game->money;
        m_hasShown = true;
        // Every change: the new amount; every sale: a punch too.
        Engine::Ref<MoneyUI> self(this);
        m_moneyListener = game->onMoneyChanged.AddListener([self] {
            if (self) self->UpdateValue();
        });
        m_saleListener = game->onItemSold.AddListener([self] {
            if (self) self->DoScale();
        });
    }
}

void MoneyUI::OnDestroy() {
    // The manager may already be gone at teardown, and then there is nothing to unsubscribe from.
    GameManager* game = GameManager::Instance.Get();
    if (!game) return;
    if (m_moneyListener) game->onMoneyChanged.RemoveListener(m_moneyListener);
    if (m_saleListener) game->onItemSold.RemoveListener(m_saleListener);
}

void MoneyUI::ShowDigits(int32_t money) {
    Engine::Text* label = moneyValue.Get();
    if (!label) return;
    // The longest int32, -2147483648, takes 11 characters; no terminator is needed because the
    // text is assigned from a range.
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, money);
    (void)ec;  // an int32 always fits
    label->text.assign(digits, end);
}

void MoneyUI::UpdateValue() {
    Engine::Text* label = moneyValue.Get();
    const GameManager* game = GameManager::Instance.Get();
    if (!label || !game) return;
    ShowDigits(game->money);
    // Subtracted in 64 bits because the difference of two int32 values can overflow: from
    // -2000000000 to 2000000000 is a rise of 4000000000.
    if (m_hasShown && game->money > m_shownMoney)
        ShowGain(static_cast<int64_t>(game->money) - m_shownMoney);
    // Recorded on a fall too, so going 100, 40, 70 shows "+30" for the last step.
    m_shownMoney = game->money;
    m_hasShown = true;
}

void MoneyUI::ShowValueAtOnce() {
    // With the flag cleared, UpdateValue skips the gain but still records the amount, so the next
    // rise counts from here.
    m_hasShown = false;
    UpdateValue();
}

void MoneyUI::ShowGain(int64_t gain) {
    Engine::Text* label = gainLabel.Get();
    if (!label) return;
    auto* rect = label->GetComponent<Engine::RectTransform>();
    // Must be read before the kills below end the float. A gain of 3 during a floating "+5" shows
    // "+8"; after that float has ended it shows "+3".
    const bool floating = m_gainMove.IsValid() && m_gainMove.IsPlaying();
    m_floatingGain = floating ? m_floatingGain + gain : gain;
    m_gainMove.Kill();
    m_gainFade.Kill();
    char digits[24] = "+";
    auto [end, ec] = std::to_chars(digits + 1, digits + sizeof digits, m_floatingGain);
    (void)ec;
    label->text.assign(digits, end);
    label->color = m_gainColor;
    label->GetGameObject().SetActive(true);
    if (!rect) return;
    rect->anchoredPosition = m_gainStart;
    m_gainMove = Engine::UiTweens::AnchorMove(*rect, m_gainStart + gainRise, gainDuration)
                     .SetEase(Engine::Ease::OutCubic)
                     .OnComplete([done = Engine::Ref<Engine::Text>(label)] {
                         if (Engine::Text* t = done.Get()) t->GetGameObject().SetActive(false);
                     });
    // Same colour with alpha 0, so the fade changes opacity without shifting the hue.
    Engine::Color clear = m_gainColor;
    clear.a = 0.0f;
    m_gainFade =
        Engine::UiTweens::TextColorTo(*label, clear, gainDuration).SetEase(Engine::Ease::InQuad);
    m_gainMove.Play();
    m_gainFade.Play();
}

void MoneyUI::DoScale() {
    Tweens::Scale* punch = scale.Get();
    if (!punch) return;
    // PlayTween builds from the scale the object has now. Without the rewind, a punch interrupted
    // at 1.1 would take 1.1 as its base instead of 1.0.
    punch->Rewind();
    punch->PlayTween();
}

void MoneyUI::SetShown(bool shown) {
    if (Engine::Image* background = backgroundImage.Get()) background->SetEnabled(shown);
    if (Engine::Text* label = moneyValue.Get()) label->GetGameObject().SetActive(shown);
    if (Engine::GameObject* icon = moneyIcon.Get()) icon->SetActive(shown);
    // Showing the display again leaves the gain label hidden until the next rise.
    if (Engine::Text* gain = gainLabel.Get(); gain && !shown) {
        m_gainMove.Kill();
        m_gainFade.Kill();
        gain->GetGameObject().SetActive(false);
    }
}

void MoneyUI::SetInvisible() {
    SetShown(false);
}

void MoneyUI::SetVisible() {
    SetShown(true);
}

}  // namespace Orvane::UI
