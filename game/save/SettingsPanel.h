#pragma once
// The settings panel opened by the HUD's gear button: sound, vibration, frame rate, and a reset
// of the progress that asks first.

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/ui/Text.h"

namespace Orvane::Save {

class SettingsPanel : public Engine::Component {
    ENGINE_TYPE(SettingsPanel)
public:
    Engine::Ref<Engine::GameObject> panel;         // the settings themselves
    Engine::Ref<Engine::GameObject> confirmReset;  // "are you sure" of the reset
    Engine::Ref<Engine::Text> soundLabel;
    Engine::Ref<Engine::Text> vibrationLabel;
    Engine::Ref<Engine::Text> frameRateLabel;
    // The colours of a switch's ON and OFF, so the two read apart at a glance.
    Engine::Color onColor{0.1f, 0.62f, 0.32f, 1.0f};
    Engine::Color offColor{0.55f, 0.55f, 0.6f, 1.0f};
    // The reset's row: shown only while the game keeps a progress file (otherwise every run is
    // a new game anyway).
    Engine::Ref<Engine::GameObject> resetRow;

    void Open();
    void Close();
    void ToggleSound();
    void ToggleVibration();
    void ToggleFrameRate();
    void AskReset();
    void CancelReset();
    void ConfirmReset();
    // Shows the current settings on the labels.
    void Refresh();

    void Start() override;
};

}  // namespace Orvane::Save
