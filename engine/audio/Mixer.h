#pragma once
// The mixer: a fixed pool of voices summed into one mono stream, with master, effects and music
// volumes and mute. The game thread posts plays and stops into a lock-free single-producer /
// single-consumer queue; the thread that renders (the audio device's callback, or the game thread
// itself when rendering offline) drains it and mixes. Neither side waits for the other, and
// nothing allocates after construction.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/audio/SoundBuffer.h"

namespace Engine {

class Mixer {
public:
    static constexpr int VOICES = 32;
    static constexpr int QUEUE = 256;  // commands in flight between two mixes; more are dropped

    explicit Mixer(int outputRate);
    int OutputRate() const { return m_outputRate; }

    // --- Game thread ---------------------------------------------------------------------------
    // Starts `buffer` at `volume` (0..1) and `pitch` (1 = as rendered; 2 = an octave up and half as
    // long). The buffer must outlive its voice. Returns an id for Stop; 0 when the queue was full.
    uint32_t Play(const SoundBuffer& buffer, float volume = 1.0f, float pitch = 1.0f);
    void Stop(uint32_t id);
    void StopAll();
    // Called on every Play request, muted or not (counts plays in tests, drives meters).
    using PlayListener = std::function<void(const SoundBuffer&, float volume, float pitch)>;
    void SetPlayListener(PlayListener listener) { m_listener = std::move(listener); }

    // Volumes 0..1; read by the mixing thread at each mix.
    void SetMasterVolume(float v) { m_master.store(Clamp01(v)); }
    void SetEffectsVolume(float v) { m_effects.store(Clamp01(v)); }
    void SetMusicVolume(float v) { m_music.store(Clamp01(v)); }
    void SetMuted(bool muted) { m_muted.store(muted); }
    float MasterVolume() const { return m_master.load(); }
    float EffectsVolume() const { return m_effects.load(); }
    float MusicVolume() const { return m_music.load(); }
    bool Muted() const { return m_muted.load(); }

    // --- Mixing thread -------------------------------------------------------------------------
    // Writes `frames` mono samples, each within -1..1 however many voices sound at once.
    void Mix(float* out, int frames);
    // Moves every voice on by `frames` without producing sound (a run with nowhere to send it).
    void Advance(int frames);

    // Whether voice `id` sounds (the mixing thread's view: call it there, or when mixing offline).
    bool IsPlaying(uint32_t id) const;

    // Counters (written by the mixing thread, readable from any).
    int PlayingVoices() const { return m_playing.load(); }
    uint64_t StolenVoices() const { return m_stolen.load(); }
    uint64_t DroppedCommands() const { return m_dropped.load(); }

    // The limiter that keeps a sum within -1..1: untouched up to 0.75, then bent smoothly towards 1.
    static float Limit(float x);

private:
    enum class Op : uint8_t { Play, Stop, StopAll };
    struct Command {
        Op op = Op::Play;
        uint32_t id = 0;
        const SoundBuffer* buffer = nullptr;
        float volume = 1.0f;
        float pitch = 1.0f;
    };
    struct Voice {
        const SoundBuffer* buffer = nullptr;  // null: free
        uint32_t id = 0;
        uint64_t serial = 0;  // order of starting, for stealing the oldest
        double position = 0.0;
        double step = 1.0;
        float volume = 1.0f;
    };

    static float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
    bool Post(const Command& c);
    void Drain();
    void Start(const Command& c);
    // Reads voice v at its position and moves it on; false once it has finished.
    static bool Sample(Voice& v, float& value);

    int m_outputRate;
    std::array<Voice, VOICES> m_voices{};
    std::array<Command, QUEUE> m_queue{};
    std::atomic<uint32_t> m_head{0};  // written by the game thread
    std::atomic<uint32_t> m_tail{0};  // written by the mixing thread
    uint32_t m_nextId = 1;
    uint64_t m_serial = 0;
    PlayListener m_listener;

    std::atomic<float> m_master{1.0f}, m_effects{1.0f}, m_music{1.0f};
    std::atomic<bool> m_muted{false};
    std::atomic<int> m_playing{0};
    std::atomic<uint64_t> m_stolen{0}, m_dropped{0};
};

}  // namespace Engine
