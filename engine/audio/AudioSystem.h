#pragma once
// The world's sound and vibration service. Plays sounds through the mixer; the mix goes to the
// SDL audio device when one is open, else it is rendered on the game thread from game time (into
// a WAV file when recording, or just moved on), so headless runs sound the same on every run.
// A missing or busy device is one notice and silence, never a failure.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/audio/Wav.h"
#include "engine/core/World.h"

namespace Engine {

class Sound;

class AudioSystem final : public Service {
public:
    static constexpr int DEVICE_RATE = 48000;

    explicit AudioSystem(World& world);
    ~AudioSystem() override;

    // --- Set-up (before the first sound) -----------------------------------------------------
    // Opens the default output device; false (after a one-line notice) when there is none.
    // In a browser the device opens once the first frame is drawn (true here means asked): a
    // page's sound stays locked until the player's first touch anyway, and opening it would
    // hold the first picture back by tens of milliseconds.
    bool OpenDevice();
    // Opens the device once the first frame is drawn (how OpenDevice works in a browser). Until
    // then a looping sound not rendered yet (the tune) is counted when played and starts, under
    // the id Play returned, with that frame's end.
    void OpenDeviceAfterFirstFrame();
    bool DeviceOpen() const { return m_device != 0; }
    // Whether the device is asking the mixer for sound now (open and not paused).
    bool DevicePlaying() const;
    // Renders the run's mix from game time into a mono 16-bit WAV at `sampleRate` (no device).
    bool StartRecording(const std::string& path, int sampleRate, std::string& why);
    // Writes the rest of the recording; false when writing failed.
    bool StopRecording();
    // Opens game controllers and haptic devices for vibration (windowed runs).
    void OpenVibrationDevices();

    // --- Playing -----------------------------------------------------------------------------
    // Plays a loaded sound; returns a voice id for Stop (0 when it could not start).
    uint32_t Play(const Sound& sound, float volume = 1.0f, float pitch = 1.0f);
    void Stop(uint32_t voice);
    // Vibrates the controllers and phones that can, for `seconds` at `strength` (0..1). Counted
    // (and heard by listeners) on every machine; felt only where a device has a motor.
    void Vibrate(float strength, float seconds);

    // --- Settings ----------------------------------------------------------------------------
    void SetMuted(bool muted) { GetMixer().SetMuted(muted); }
    bool Muted() const { return m_mixer->Muted(); }
    void SetMasterVolume(float v) { GetMixer().SetMasterVolume(v); }
    void SetEffectsVolume(float v) { GetMixer().SetEffectsVolume(v); }
    void SetMusicVolume(float v) { GetMixer().SetMusicVolume(v); }
    void SetVibrationEnabled(bool on) { m_vibrationOn = on; }
    bool VibrationEnabled() const { return m_vibrationOn; }

    // --- Observing ---------------------------------------------------------------------------
    // Listeners hear every play request (the asset path, volume and pitch) and every vibration.
    using PlayListener = std::function<void(const std::string& sound, float volume, float pitch)>;
    using VibrationListener = std::function<void(float strength, float seconds)>;
    int AddPlayListener(PlayListener listener);
    int AddVibrationListener(VibrationListener listener);
    void RemoveListener(int id);
    uint64_t Plays() const { return m_plays; }
    uint64_t Vibrations() const { return m_vibrations; }
    Mixer& GetMixer() { return *m_mixer; }
    const Mixer& GetMixer() const { return *m_mixer; }

    void Step(FramePhase phase, float dt) override;
    // While the game is paused the device stops asking for sound, so nothing plays on (the tune
    // included) and every voice carries on from where it was.
    void OnPaused(bool paused) override;
    bool Paused() const { return m_paused; }

private:
    void Rebuild(int outputRate);
    void CloseDevice();
    void CloseVibrationDevices();

    World& m_world;
    std::unique_ptr<Mixer> m_mixer;
    // Buffers that a voice may be reading, kept alive as long as the mixer (assets may go first).
    std::vector<std::shared_ptr<const SoundBuffer>> m_kept;
    bool OpenDeviceNow();

    uint32_t m_device = 0;
    bool m_openAfterFirstFrame = false;
    struct Waiting {
        std::shared_ptr<const Sound> sound;  // a copy of the recipe: the asset may go first
        float volume, pitch;
        uint32_t id;
    };
    std::vector<Waiting> m_waiting;  // plays held back until the first frame
    uint32_t Start(const Sound& sound, float volume, float pitch, uint32_t id);
    bool m_paused = false;
    bool m_audioSubsystem = false;
    WavWriter m_recording;
    double m_pendingFrames = 0.0;
    std::array<float, 1024> m_scratch{};

    bool m_vibrationOn = true;
    bool m_vibrationSubsystem = false;
    void* m_controller = nullptr;  // SDL_GameController*
    void* m_haptic = nullptr;      // SDL_Haptic*

    struct Listener {
        int id;
        PlayListener play;
        VibrationListener vibration;
    };
    std::vector<Listener> m_listeners;
    int m_nextListener = 1;
    uint64_t m_plays = 0, m_vibrations = 0;
};

}  // namespace Engine
