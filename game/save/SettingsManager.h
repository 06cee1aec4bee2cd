#pragma once
// The player's settings: sound and vibration on or off, and the frame rate (30 or 60). Changes
// are announced through onChanged (scene calls) and to the listeners added in code; the sound and
// vibration switches drive the world's audio service, and the frame rate goes to the scene's
// FPSSetter at once. The mute key of the audio service flips the sound switch too.

#include <cstdint>
#include <functional>

#include "engine/core/EventList.h"
#include "engine/data/TypeDecl.h"
#include "game/core/GloballyAccessibleBase.h"
#include "game/save/ProgressData.h"

namespace Orvane::Save {

class SettingsManager : public GloballyAccessibleBase<SettingsManager> {
    ENGINE_TYPE(SettingsManager)
public:
    bool soundOn = true;
    bool vibrationOn = true;
    int32_t frameRate = 60;  // 30 or 60
    // Called after every change.
    Engine::EventList onChanged;

    void SetSoundOn(bool on);
    void SetVibrationOn(bool on);
    // 30 or 60; any other value is ignored.
    void SetFrameRate(int32_t fps);
    void ToggleSound() { SetSoundOn(!soundOn); }
    void ToggleVibration() { SetVibrationOn(!vibrationOn); }
    void ToggleFrameRate() { SetFrameRate(frameRate == 60 ? 30 : 60); }
    // Adds a code listener to onChanged; returns its id for EventList::RemoveListener.
    int AddListener(std::function<void()> listener) {
        return onChanged.AddListener(std::move(listener));
    }

    SettingsData Data() const { return {soundOn, vibrationOn, frameRate}; }
    // Takes saved settings (a valid record) and announces them.
    void Apply(const SettingsData& data);

    void Start() override;
    // Follows the mute key: a mute toggled outside the panel becomes the sound switch.
    void Update() override;

private:
    void PushFrameRate() const;
    void PushToAudio() const;
};

}  // namespace Orvane::Save
