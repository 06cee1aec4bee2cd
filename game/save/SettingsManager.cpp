/*
 * Holds the sound, vibration and frame-rate settings and copies them out to where they take
 * effect: the audio service, the scene's FPSSetter and the engine's time. A setter stores the
 * value, pushes it and then invokes onChanged, so listeners run with everything already in step.
 * Values also flow back in: Start takes the rate from the FPSSetter, and Update takes the sound
 * switch from the audio service's mute state.
 */
#include "game/save/SettingsManager.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/input/Input.h"
#include "game/core/FPSSetter.h"

namespace Orvane::Save {

ENGINE_REGISTER(SettingsManager) {
    t.Field("soundOn", &SettingsManager::soundOn);
    t.Field("vibrationOn", &SettingsManager::vibrationOn);
    t.Field("frameRate", &SettingsManager::frameRate).Range(30, 60);
    t.Field("onChanged", &SettingsManager::onChanged);
    t.Method("ToggleSound", &SettingsManager::ToggleSound);
    t.Method("ToggleVibration", &SettingsManager::ToggleVibration);
    t.Method("ToggleFrameRate", &SettingsManager::ToggleFrameRate);
    t.Method("SetFrameRate", &SettingsManager::SetFrameRate);
}

void SettingsManager::Start() {
    // The scene's FPSSetter set its rate when it woke; the setting takes over from here on.
    if (const FPSSetter* fps = GetWorld().FindObjectOfType<FPSSetter>())
        frameRate = fps->targetFrameRate == 30 ? 30 : 60;
    // Aligns the audio service with soundOn first; otherwise Update could take a mute state left
    // there for a change and overwrite the setting.
    PushToAudio();
}

void SettingsManager::Update() {
    // M flips the sound switch, the same switch the panel shows.
    if (const auto* input = GetWorld().FindService<Engine::Input>();
        input && input->KeyDown(Engine::Key::M)) {
        // This already pushes the mute state and invokes onChanged, so the comparison below has
        // nothing left to do this frame.
        ToggleSound();
        return;
    }
    const bool heard = !GetWorld().GetService<Engine::AudioSystem>().Muted();
    if (heard == soundOn) return;
    soundOn = heard;
    onChanged.Invoke();
}

void SettingsManager::SetSoundOn(bool on) {
    soundOn = on;
    PushToAudio();
    onChanged.Invoke();
}

void SettingsManager::SetVibrationOn(bool on) {
    vibrationOn = on;
    PushToAudio();
    onChanged.Invoke();
}

void SettingsManager::SetFrameRate(int32_t fps) {
    if (fps != 30 && fps != 60) return;
    frameRate = fps;
    PushFrameRate();
    onChanged.Invoke();
}

void SettingsManager::Apply(const SettingsData& data) {
    soundOn = data.soundOn;
    vibrationOn = data.vibrationOn;
    // A rate such as 45 keeps the current one, while both switches are still taken.
    if (data.frameRate == 30 || data.frameRate == 60) frameRate = data.frameRate;
    PushFrameRate();
    PushToAudio();
    onChanged.Invoke();
}

void SettingsManager::PushToAudio() const {
    auto& audio = GetWorld().GetService<Engine::AudioSystem>();
    audio.SetMuted(!soundOn);
    audio.SetVibrationEnabled(vibrationOn);
}

void SettingsManager::PushFrameRate() const {
    if (FPSSetter* fps = GetWorld().FindObjectOfType<FPSSetter>()) fps->targetFrameRate = frameRate;
    // The engine gets the rate even when the scene has no FPSSetter.
    Engine::Time::SetTargetFrameRate(frameRate);
}

}  // namespace Orvane::Save
