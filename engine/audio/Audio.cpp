/*
 * Lets scenes play sounds, vibrate and mute through the world's AudioSystem, which is looked up on
 * each call, so the component keeps no pointer to it. Enabling starts the music sound and keeps
 * its voice id, which disabling needs to stop it.
 */
#include "engine/audio/Audio.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"

namespace Engine {

ENGINE_REGISTER(Audio) {
    t.Field("volume", &Audio::volume).Range(0, 1);
    t.Field("pitch", &Audio::pitch).Range(0.1, 4);
    t.Field("music", &Audio::music);
    t.Field("vibrationStrength", &Audio::vibrationStrength).Range(0, 1);
    t.Method("Play", &Audio::Play);
    t.Method("Vibrate", &Audio::Vibrate);
    t.Method("SetMuted", &Audio::SetMuted);
    t.Method("ToggleMuted", &Audio::ToggleMuted);
    t.Validate(&Audio::Check);
}

void Audio::Check(const Audio& a, ValidationReport& r) {
    if (a.music && !a.music->loop)
        r.Error("music", "the music sound should loop (\"loop\": true in its file)");
}

void Audio::Play(std::shared_ptr<Sound> sound) {
    if (sound) PlayScaled(*sound, 1.0f, 1.0f);
}

void Audio::PlayScaled(const Sound& sound, float volumeScale, float pitchScale) {
    GetGameObject().GetWorld().GetService<AudioSystem>().Play(sound, volume * volumeScale,
                                                              pitch * pitchScale);
}

void Audio::Vibrate(float seconds) {
    GetGameObject().GetWorld().GetService<AudioSystem>().Vibrate(vibrationStrength, seconds);
}

void Audio::SetMuted(bool muted) {
    GetGameObject().GetWorld().GetService<AudioSystem>().SetMuted(muted);
}

void Audio::ToggleMuted() {
    auto& audio = GetGameObject().GetWorld().GetService<AudioSystem>();
    audio.SetMuted(!audio.Muted());
}

void Audio::OnEnable() {
    // A nonzero m_musicVoice means the music was already started, so a repeated enable does not
    // start a second copy.
    if (music && !m_musicVoice)
        m_musicVoice =
            GetGameObject().GetWorld().GetService<AudioSystem>().Play(*music, volume, pitch);
}

void Audio::OnDisable() {
    // The service is looked up with a null test here, so disabling goes through even when the
    // world has none. The id is cleared either way, which lets the next enable start the music
    // afresh.
    if (m_musicVoice)
        if (auto* audio = GetGameObject().GetWorld().FindService<AudioSystem>())
            audio->Stop(m_musicVoice);
    m_musicVoice = 0;
}

}  // namespace Engine
