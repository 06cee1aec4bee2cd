#pragma once
// The mixer: a fixed pool of voices summed into one mono stream, with master, effects and music
// volumes and mute. Copies of one sound that start together are merged (see MAX_TOGETHER), the sum
// is scaled by HEADROOM and a peak limiter keeps it below full scale. The game thread posts plays
// and stops into a lock-free single-producer / single-consumer queue; the thread that renders (the
// audio device's callback, or the game thread itself when rendering offline) drains it and mixes.
// Neither side waits for the other, and nothing allocates after construction.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/audio/Limiter.h"
#include "engine/audio/SoundBuffer.h"

namespace Engine {

class Mixer {
public:
    static constexpr int VOICES = 32;
    static constexpr int QUEUE = 256;  // commands in flight between two mixes; more are dropped
    // At most this many copies of one sound start within TOGETHER_SECONDS of each other; a later
    // play in that time joins the youngest copy instead, raising its volume by MERGE_STEP of its
    // own volume, up to MERGE_CAP times the volume that copy started with. A dozen shirts landing
    // in one frame then sound as one fuller pop, not as a dozen stacked at full level.
    static constexpr int MAX_TOGETHER = 2;
    static constexpr float TOGETHER_SECONDS = 0.05f;
    static constexpr float MERGE_STEP = 0.2f;
    static constexpr float MERGE_CAP = 1.6f;
    // Every voice is scaled by this before the limiter, so a few sounds at once still fit.
    static constexpr float HEADROOM = 0.7f;

    explicit Mixer(int outputRate);
    int OutputRate() const { return m_outputRate; }

    // --- Game thread ---------------------------------------------------------------------------
    // Starts `buffer` at `volume` (0..1) and `pitch` (1 = as rendered; 2 = an octave up and half as
    // long). The buffer must outlive its voice. Returns an id for Stop; 0 when the queue was full.
    uint32_t Play(const SoundBuffer& buffer, float volume = 1.0f, float pitch = 1.0f);
    // An id for a voice that starts later: Play(buffer, volume, pitch, id) starts it under that id
    // (Stop of that id before then is harmless).
    uint32_t ReserveId();
    uint32_t Play(const SoundBuffer& buffer, float volume, float pitch, uint32_t id);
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
    // Writes `frames` mono samples, each within +-Limiter::CEILING however many voices sound.
    void Mix(float* out, int frames);
    // Moves every voice on by `frames` without producing sound (a run with nowhere to send it).
    void Advance(int frames);

    // Whether voice `id` sounds (the mixing thread's view: call it there, or when mixing offline).
    bool IsPlaying(uint32_t id) const;

    // Counters (written by the mixing thread, readable from any).
    int PlayingVoices() const { return m_playing.load(); }
    uint64_t StolenVoices() const { return m_stolen.load(); }
    uint64_t DroppedCommands() const { return m_dropped.load(); }
    uint64_t MergedPlays() const { return m_merged.load(); }
    // Output frames mixed or advanced so far.
    uint64_t Frames() const { return m_frames.load(); }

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
        float startVolume = 1.0f;
        uint64_t startedAt =
            0;  // output frame of the start, for merging copies that start together
    };

    static float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
    bool Post(const Command& c);
    void Drain();
    void Start(const Command& c);
    // Folds a play of `c` into a copy of its sound that started just now; false when none may take
    // it.
    bool Merge(const Command& c);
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
    Limiter m_limiter;
    uint64_t m_clock = 0;  // output frames so far (mixing thread)
    uint64_t m_togetherFrames;

    std::atomic<float> m_master{1.0f}, m_effects{1.0f}, m_music{1.0f};
    std::atomic<bool> m_muted{false};
    std::atomic<int> m_playing{0};
    std::atomic<uint64_t> m_stolen{0}, m_dropped{0}, m_merged{0}, m_frames{0};
};

}  // namespace Engine
