/*
 * Shows the settings and passes button presses on to the SettingsManager. The panel keeps no copy
 * of a setting: a toggle changes the manager, whose onChanged calls the listener added in Start,
 * and that runs Refresh to redraw the labels. A change made elsewhere, such as by the mute key,
 * reaches the labels the same way. Resetting takes two steps, AskReset to show the question and
 * ConfirmReset to go through with it.
 */
#include "game/save/SettingsPanel.h"

#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "game/save/ProgressManager.h"
#include "game/save/ProgressSession.h"
#include "game/save/SettingsManager.h"

namespace Orvane::Save {

ENGINE_REGISTER(SettingsPanel) {
    t.Field("panel", &SettingsPanel::panel);
    t.Field("confirmReset", &SettingsPanel::confirmReset);
    t.Field("soundLabel", &SettingsPanel::soundLabel);
    t.Field("vibrationLabel", &SettingsPanel::vibrationLabel);
    t.Field("frameRateLabel", &SettingsPanel::frameRateLabel);
    t.Field("onColor", &SettingsPanel::onColor);
    t.Field("offColor", &SettingsPanel::offColor);
    t.Field("resetRow", &SettingsPanel::resetRow);
    t.Method("Open", &SettingsPanel::Open);
    t.Method("Close", &SettingsPanel::Close);
    t.Method("ToggleSound", &SettingsPanel::ToggleSound);
    t.Method("ToggleVibration", &SettingsPanel::ToggleVibration);
    t.Method("ToggleFrameRate", &SettingsPanel::ToggleFrameRate);
    t.Method("AskReset", &SettingsPanel::AskReset);
    t.Method("CancelReset", &SettingsPanel::CancelReset);
    t.Method("ConfirmReset", &SettingsPanel::ConfirmReset);
}

void SettingsPanel::Start() {
    // The listener is not removed here, so it captures a Ref and checks it on each call instead of
    // using the bare pointer.
    Engine::Ref<SettingsPanel> self(this);
    if (SettingsManager* settings = SettingsManager::Instance.Get())
        settings->AddListener([self] {
            if (SettingsPanel* p = self.Get()) p->Refresh();
        });
    if (Engine::GameObject* row = resetRow.Get()) {
        const auto* session = GetWorld().FindService<ProgressSession>();
        // A missing session counts as keeping no progress, so the row is hidden then too.
        row->SetActive(session && session->Keeps());
    }
    Refresh();
}

void SettingsPanel::Refresh() {
    const SettingsManager* s = SettingsManager::Instance.Get();
    // Without a manager the labels keep the text they had.
    if (!s) return;
    auto show = [&](Engine::Text* t, bool on) {
        if (!t) return;
        t->SetText(on ? "ON" : "OFF");
        t->color = on ? onColor : offColor;
    };
    show(soundLabel.Get(), s->soundOn);
    show(vibrationLabel.Get(), s->vibrationOn);
    if (Engine::Text* t = frameRateLabel.Get()) t->SetText(std::to_string(s->frameRate) + " FPS");
}

void SettingsPanel::Open() {
    if (Engine::GameObject* p = panel.Get()) p->SetActive(true);
    // A question left showing would otherwise greet the player on the next opening.
    if (Engine::GameObject* c = confirmReset.Get()) c->SetActive(false);
    Refresh();
}

void SettingsPanel::Close() {
    if (Engine::GameObject* p = panel.Get()) p->SetActive(false);
    // Hidden separately, so closing does not depend on the question being a child of the panel.
    if (Engine::GameObject* c = confirmReset.Get()) c->SetActive(false);
}

void SettingsPanel::ToggleSound() {
    if (SettingsManager* s = SettingsManager::Instance.Get()) s->ToggleSound();
}

void SettingsPanel::ToggleVibration() {
    if (SettingsManager* s = SettingsManager::Instance.Get()) s->ToggleVibration();
}

void SettingsPanel::ToggleFrameRate() {
    if (SettingsManager* s = SettingsManager::Instance.Get()) s->ToggleFrameRate();
}

void SettingsPanel::AskReset() {
    if (Engine::GameObject* c = confirmReset.Get()) c->SetActive(true);
}

void SettingsPanel::CancelReset() {
    if (Engine::GameObject* c = confirmReset.Get()) c->SetActive(false);
}

void SettingsPanel::ConfirmReset() {
    // Closes first, so the panel and the question are already hidden when the reset runs, and they
    // close even without a ProgressManager.
    Close();
    if (ProgressManager* progress = ProgressManager::Instance.Get()) progress->ResetProgress();
}

}  // namespace Orvane::Save
