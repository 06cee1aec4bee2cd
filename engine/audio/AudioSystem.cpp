/*
 * Turns play and vibration requests into mixer voices and motor rumble. The mixer is drained from
 * one of two sides: by SDL's callback while a device is open, else by Step, which counts samples
 * from game time and writes them to the recording if there is one. A device and a recording
 * exclude each other: opening a device is refused while recording, and recording closes the device
 * first. The callback holds a raw pointer to the mixer, so the mixer is replaced only while no
 * device is open.
 */
#include "engine/audio/AudioSystem.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/Sound.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {

// SDL gives the length in bytes and the mixer wants samples: 2048 bytes are 512 mono floats.
void MixCallback(void* user, Uint8* stream, int bytes) {
    static_cast<Mixer*>(user)->Mix(reinterpret_cast<float*>(stream),
                                   bytes / static_cast<int>(sizeof(float)));
}

}  // namespace

AudioSystem::AudioSystem(World& world)
    : m_world(world), m_mixer(std::make_unique<Mixer>(DEVICE_RATE)) {
    m_kept.reserve(64);
    m_listeners.reserve(4);
    world.Subscribe(FramePhase::Render, this);
}

AudioSystem::~AudioSystem() {
    m_world.Unsubscribe(this);
    // The device goes first, because its callback reads the mixer that is destroyed with the
    // members.
    CloseDevice();
    CloseVibrationDevices();
    StopRecording();
}

void AudioSystem::Rebuild(int outputRate) {
    // Carries the settings over to a mixer at another rate (set-up only: no voice is playing yet).
    auto next = std::make_unique<Mixer>(outputRate);
    next->SetMasterVolume(m_mixer->MasterVolume());
    next->SetEffectsVolume(m_mixer->EffectsVolume());
    next->SetMusicVolume(m_mixer->MusicVolume());
    next->SetMuted(m_mixer->Muted());
    m_mixer = std::move(next);
}

bool AudioSystem::OpenDevice() {
#ifdef __EMSCRIPTEN__
    if (!m_device && !m_recording.IsOpen()) {
        OpenDeviceAfterFirstFrame();
        return true;
    }
#endif
    return OpenDeviceNow();
}

void AudioSystem::OpenDeviceAfterFirstFrame() {
    if (!m_device && !m_recording.IsOpen()) m_openAfterFirstFrame = true;
}

bool AudioSystem::OpenDeviceNow() {
    if (m_device) return true;
    // Returning before SDL is touched leaves the mixer at the recording's rate.
    if (m_recording.IsOpen()) return false;  // a recording renders from game time instead
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Info(std::string("audio: no sound device (") + SDL_GetError() +
                  "); the game plays silent");
        return false;
    }
    // Remembers that this object started the subsystem, so that CloseDevice shuts it down exactly
    // once.
    m_audioSubsystem = true;
    SDL_AudioSpec want{}, have{};
    want.freq = DEVICE_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    // 512 samples at 48000 Hz are about 10.7 ms of sound per callback.
    want.samples = 512;
    want.callback = MixCallback;
    // The mixer is made for the device's rate before the callback can run (it already is unless
    // a recording changed it; the sounds it already plays go on).
    if (m_mixer->OutputRate() != DEVICE_RATE) Rebuild(DEVICE_RATE);
    want.userdata = m_mixer.get();
    // SDL converts from the mixer's rate if the device runs at another one.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) {
        Log::Info(std::string("audio: the sound device could not be opened (") + SDL_GetError() +
                  "); the game plays silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_audioSubsystem = false;
        return false;
    }
    // SDL opens a device paused, so it has to be started here, unless the game itself is paused at
    // the moment.
    SDL_PauseAudioDevice(m_device, m_paused ? 1 : 0);
    return true;
}

bool AudioSystem::DevicePlaying() const {
    return m_device != 0 && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_PLAYING;
}

void AudioSystem::OnPaused(bool paused) {
    // Kept even without a device, so one opened during a pause stays silent until the game
    // resumes.
    m_paused = paused;
    if (m_device) SDL_PauseAudioDevice(m_device, paused ? 1 : 0);
}

void AudioSystem::CloseDevice() {
    // Held plays start now rather than never (a recording renders from game time instead).
    for (const Waiting& w : m_waiting) Start(*w.sound, w.volume, w.pitch, w.id);
    m_waiting.clear();
    // Without this a later Step would still try to open the device that was just given up.
    m_openAfterFirstFrame = false;
    if (m_device) SDL_CloseAudioDevice(m_device);
    m_device = 0;
    if (m_audioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_audioSubsystem = false;
}

bool AudioSystem::StartRecording(const std::string& path, int sampleRate, std::string& why) {
    CloseDevice();
    if (!m_recording.Open(path, sampleRate, why)) return false;
    Rebuild(sampleRate);
    // The leftover fraction was counted at the old mixer's rate, so the count starts again from
    // zero.
    m_pendingFrames = 0.0;
    return true;
}

bool AudioSystem::StopRecording() {
    return m_recording.Close();
}

void AudioSystem::OpenVibrationDevices() {
    if (m_vibrationSubsystem) return;
    // On phones SDL offers the vibrator as a haptic device.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC) != 0) return;
    m_vibrationSubsystem = true;
    // The first controller that opens is used; a haptic device is tried only when there is none.
    for (int i = 0; i < SDL_NumJoysticks() && !m_controller; ++i)
        if (SDL_IsGameController(i)) m_controller = SDL_GameControllerOpen(i);
    if (!m_controller && SDL_NumHaptics() > 0) {
        SDL_Haptic* h = SDL_HapticOpen(0);
        // Vibrate relies on simple rumble, so a haptic device that cannot be set up for it is
        // closed again.
        if (h && SDL_HapticRumbleInit(h) == 0)
            m_haptic = h;
        else if (h)
            SDL_HapticClose(h);
    }
}

void AudioSystem::CloseVibrationDevices() {
    if (m_haptic) SDL_HapticClose(static_cast<SDL_Haptic*>(m_haptic));
    if (m_controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(m_controller));
    m_haptic = m_controller = nullptr;
    if (m_vibrationSubsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC);
    m_vibrationSubsystem = false;
}

uint32_t AudioSystem::Play(const Sound& sound, float volume, float pitch) {
    ++m_plays;
    for (auto& l : m_listeners)
        if (l.play) l.play(sound.AssetPath(), volume, pitch);
    if (m_openAfterFirstFrame && sound.loop && !sound.Rendered()) {
        // The tune is the one sound long enough to matter to the first frame; nothing can be
        // heard before it anyway.
        const uint32_t id = m_mixer->ReserveId();
        // The id is reserved now, so the caller can stop the sound while it is still waiting.
        m_waiting.push_back({std::make_shared<const Sound>(sound), volume, pitch, id});
        return id;
    }
    return Start(sound, volume, pitch, 0);
}

uint32_t AudioSystem::Start(const Sound& sound, float volume, float pitch, uint32_t id) {
    const std::shared_ptr<const SoundBuffer>& buffer = sound.Buffer();
    // The mixer is handed a plain reference, so a shared pointer to the buffer is stored before
    // the voice starts. Each buffer is stored once, however often it plays.
    if (std::find(m_kept.begin(), m_kept.end(), buffer) == m_kept.end()) m_kept.push_back(buffer);
    return m_mixer->Play(*buffer, volume, pitch, id);
}

void AudioSystem::Stop(uint32_t voice) {
    // A play still held back is dropped here, otherwise it would start later although it was
    // stopped.
    std::erase_if(m_waiting, [voice](const Waiting& w) { return w.id == voice; });
    GetMixer().Stop(voice);
}

void AudioSystem::Vibrate(float strength, float seconds) {
    // With vibration switched off a request is neither counted nor passed to listeners.
    if (!m_vibrationOn) return;
    strength = std::clamp(strength, 0.0f, 1.0f);
    seconds = std::clamp(seconds, 0.0f, 2.0f);
    ++m_vibrations;
    for (auto& l : m_listeners)
        if (l.vibration) l.vibration(strength, seconds);
    const auto ms = static_cast<Uint32>(seconds * 1000.0f);
    if (m_controller) {
        // Scales 0..1 to SDL's 16-bit motor range, so 0.5 becomes 32767; both motors get the same
        // level.
        const auto level = static_cast<Uint16>(strength * 0xffff);
        SDL_GameControllerRumble(static_cast<SDL_GameController*>(m_controller), level, level, ms);
    } else if (m_haptic) {
        SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(m_haptic), strength, ms);
    }
}

int AudioSystem::AddPlayListener(PlayListener listener) {
    // Both kinds of listener share one list and one id counter, so RemoveListener needs only the
    // id. The unused callback stays empty, which the notifying loops test for.
    m_listeners.push_back({m_nextListener, std::move(listener), nullptr});
    return m_nextListener++;
}

int AudioSystem::AddVibrationListener(VibrationListener listener) {
    m_listeners.push_back({m_nextListener, nullptr, std::move(listener)});
    return m_nextListener++;
}

void AudioSystem::RemoveListener(int id) {
    std::erase_if(m_listeners, [id](const Listener& l) { return l.id == id; });
}

void AudioSystem::Step(FramePhase, float dt) {
    if (m_openAfterFirstFrame && m_world.GetTime().frameCount > 1) {
        m_openAfterFirstFrame = false;
        // The device is opened before the held plays start, since opening may replace the mixer
        // and its voices. They start even if opening fails, and then advance with game time.
        OpenDeviceNow();
        for (const Waiting& w : m_waiting) Start(*w.sound, w.volume, w.pitch, w.id);
        m_waiting.clear();
    }
    if (m_device) return;  // the device's callback mixes
    // Without a device the mix follows game time, so a run's sound is the same on every run.
    m_pendingFrames += static_cast<double>(dt) * m_mixer->OutputRate();
    // Only whole samples are mixed and the fraction is carried over. At 44100 Hz a step of 0.016 s
    // is 705.6 samples: 705 now, and 706 in the next step with 0.2 left.
    auto frames = static_cast<int64_t>(m_pendingFrames);
    m_pendingFrames -= static_cast<double>(frames);
    if (!m_recording.IsOpen()) {
        // With nobody to hear the mix, the voices only move on in time.
        if (frames > 0) m_mixer->Advance(static_cast<int>(frames));
        return;
    }
    // Long steps go through the 1024-sample scratch buffer in pieces: 2000 samples become 1024 and
    // then 976.
    while (frames > 0) {
        const int n =
            static_cast<int>(std::min<int64_t>(frames, static_cast<int64_t>(m_scratch.size())));
        m_mixer->Mix(m_scratch.data(), n);
        m_recording.Write(m_scratch.data(), n);
        frames -= n;
    }
}

}  // namespace Engine
