#pragma once
// The component that scenes wire sounds and vibration through: its methods are called from event
// lists ({"target": "#id:Audio", "call": "Play", "args": ["asset:sounds/pop.json"]}), and a
// `music` sound loops while the component is enabled.

#include <cstdint>
#include <memory>

#include "engine/audio/Sound.h"
#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"

namespace Engine {

class Audio : public Component {
    ENGINE_TYPE(Audio)
public:
    float volume = 1.0f;             // of every sound this component plays, 0..1
    float pitch = 1.0f;              // likewise; 2 is an octave up
    std::shared_ptr<Sound> music;    // looped while enabled (optional)
    float vibrationStrength = 0.6f;  // of Vibrate, 0..1

    void Play(std::shared_ptr<Sound> sound);
    // Plays at this component's volume times `volumeScale` and pitch times `pitchScale`.
    void PlayScaled(const Sound& sound, float volumeScale, float pitchScale);
    void Vibrate(float seconds);
    void SetMuted(bool muted);
    void ToggleMuted();

    void OnEnable() override;
    void OnDisable() override;
    static void Check(const Audio& audio, ValidationReport& report);

private:
    uint32_t m_musicVoice = 0;
};

}  // namespace Engine
