/*
 * Carries play and stop requests to a pool of voices and renders those voices into output frames.
 * Mix and Advance both empty the command queue before they move a voice, so a request takes effect
 * at the start of the next block. A voice is free exactly when its buffer pointer is null;
 * stopping, finishing and finding a slot all rest on that. m_clock moves on at the end of each
 * block and dates every start, so Merge can tell which copies began together.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace Engine {

// m_limiter and m_togetherFrames read m_outputRate, so it must stay declared before them in the
// class. At 48000 the window is 0.05 * 48000 = 2400 frames.
Mixer::Mixer(int outputRate)
    : m_outputRate(outputRate > 0 ? outputRate : 48000),
      m_limiter(m_outputRate),
      m_togetherFrames(static_cast<uint64_t>(TOGETHER_SECONDS * static_cast<float>(m_outputRate))) {
}

bool Mixer::Post(const Command& c) {
    const uint32_t head = m_head.load(std::memory_order_relaxed);
    // Both counters run on without wrapping at QUEUE, so their unsigned difference is the fill
    // level even past 2^32: head 2 and tail 4294967294 give 4.
    if (head - m_tail.load(std::memory_order_acquire) >= QUEUE) {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    m_queue[head % QUEUE] = c;
    // Stored after the slot is written; the acquire in Drain then sees the whole command.
    m_head.store(head + 1, std::memory_order_release);
    return true;
}

uint32_t Mixer::ReserveId() {
    const uint32_t id = m_nextId++;
    // 0 stands for no voice, so the counter skips it when it wraps.
    if (m_nextId == 0) m_nextId = 1;
    return id;
}

uint32_t Mixer::Play(const SoundBuffer& buffer, float volume, float pitch) {
    return Play(buffer, volume, pitch, 0);
}

uint32_t Mixer::Play(const SoundBuffer& buffer, float volume, float pitch, uint32_t id) {
    // Told before the checks below, so it also hears of plays that start no voice.
    if (m_listener) m_listener(buffer, volume, pitch);
    if (buffer.samples.empty()) return 0;
    Command c;
    c.op = Op::Play;
    c.id = id != 0 ? id : ReserveId();
    c.buffer = &buffer;
    c.volume = Clamp01(volume);
    // A step of zero or less would never carry the voice to its end.
    c.pitch = pitch > 0.01f ? pitch : 0.01f;
    return Post(c) ? c.id : 0;
}

void Mixer::Stop(uint32_t id) {
    if (id == 0) return;
    Command c;
    c.op = Op::Stop;
    c.id = id;
    Post(c);
}

void Mixer::StopAll() {
    Command c;
    c.op = Op::StopAll;
    Post(c);
}

void Mixer::Drain() {
    const uint32_t head = m_head.load(std::memory_order_acquire);
    uint32_t tail = m_tail.load(std::memory_order_relaxed);
    for (; tail != head; ++tail) {
        const Command& c = m_queue[tail % QUEUE];
        switch (c.op) {
            case Op::Play:
                Start(c);
                break;
            case Op::Stop:
                for (Voice& v : m_voices)
                    if (v.buffer && v.id == c.id) v.buffer = nullptr;
                break;
            case Op::StopAll:
                for (Voice& v : m_voices) v.buffer = nullptr;
                break;
        }
    }
    // Only now may Post reuse the slots, since c refers into the queue itself.
    m_tail.store(tail, std::memory_order_release);
}

// With two fresh copies at 0.5, further plays at 0.5 raise the youngest to 0.6, 0.7 and 0.8, where
// the cap of 0.5 * 1.6 holds it. The id of c is not recorded in the voice.
bool Mixer::Merge(const Command& c) {
    Voice* youngest = nullptr;
    int together = 0;
    for (Voice& v : m_voices) {
        if (v.buffer != c.buffer || m_clock - v.startedAt >= m_togetherFrames) continue;
        ++together;
        if (!youngest || v.serial > youngest->serial) youngest = &v;
    }
    if (together < MAX_TOGETHER) return false;
    youngest->volume =
        std::min(youngest->volume + MERGE_STEP * c.volume, youngest->startVolume * MERGE_CAP);
    m_merged.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void Mixer::Start(const Command& c) {
    if (Merge(c)) return;
    Voice* slot = nullptr;
    for (Voice& v : m_voices)
        if (!v.buffer) {
            slot = &v;
            break;
        }
    if (!slot) {
        // Every voice is busy: the quietest gives way, the oldest of equally quiet ones. Looping
        // voices (music) are kept while any other can go.
        for (Voice& v : m_voices) {
            if (!slot) {
                slot = &v;
                continue;
            }
            const bool vLoop = v.buffer->loop, sLoop = slot->buffer->loop;
            if (vLoop != sLoop) {
                if (sLoop) slot = &v;
                continue;
            }
            if (v.volume < slot->volume || (v.volume == slot->volume && v.serial < slot->serial))
                slot = &v;
        }
        m_stolen.fetch_add(1, std::memory_order_relaxed);
    }
    slot->buffer = c.buffer;
    slot->id = c.id;
    slot->serial = ++m_serial;
    slot->position = 0.0;
    // Source samples per output frame: pitch 2 on a 44100 buffer at 48000 gives 1.8375.
    slot->step = static_cast<double>(c.pitch) * c.buffer->sampleRate / m_outputRate;
    slot->volume = c.volume;
    slot->startVolume = c.volume;
    slot->startedAt = m_clock;
}

bool Mixer::Sample(Voice& v, float& value) {
    const std::vector<float>& s = v.buffer->samples;
    const size_t n = s.size();
    if (v.position >= static_cast<double>(n)) {
        if (!v.buffer->loop) return false;
        // fmod, as a large step can overshoot a short loop more than once. n is not 0, because
        // Play turns empty buffers away.
        v.position = std::fmod(v.position, static_cast<double>(n));
    }
    const auto i = static_cast<size_t>(v.position);
    const float frac = static_cast<float>(v.position - static_cast<double>(i));
    const float a = s[i];
    // Past the last sample a loop blends into its first one, a one-shot into silence.
    const float b = i + 1 < n ? s[i + 1] : (v.buffer->loop ? s[0] : 0.0f);
    value = a + (b - a) * frac;
    v.position += v.step;
    return true;
}

bool Mixer::IsPlaying(uint32_t id) const {
    for (const Voice& v : m_voices)
        if (v.buffer && v.id == id) return true;
    return false;
}

void Mixer::Mix(float* out, int frames) {
    Drain();
    const float master =
        m_muted.load(std::memory_order_relaxed) ? 0.0f : m_master.load(std::memory_order_relaxed);
    const float bus[2] = {HEADROOM * master * m_effects.load(std::memory_order_relaxed),
                          HEADROOM * master * m_music.load(std::memory_order_relaxed)};
    for (int f = 0; f < frames; ++f) out[f] = 0.0f;
    int playing = 0;
    for (Voice& v : m_voices) {
        if (!v.buffer) continue;
        const float gain = v.volume * bus[v.buffer->bus == AudioBus::Music ? 1 : 0];
        float value = 0.0f;
        int f = 0;
        for (; f < frames; ++f) {
            if (!Sample(v, value)) break;
            out[f] += value * gain;
        }
        // Stopping short means the sound ended in this block. One that ends exactly on the
        // boundary counts as playing until the next call.
        if (f < frames)
            v.buffer = nullptr;
        else
            ++playing;
    }
    for (int f = 0; f < frames; ++f) out[f] = m_limiter.Process(out[f]);
    m_playing.store(playing, std::memory_order_relaxed);
    m_clock += static_cast<uint64_t>(frames > 0 ? frames : 0);
    m_frames.store(m_clock, std::memory_order_relaxed);
}

void Mixer::Advance(int frames) {
    Drain();
    int playing = 0;
    for (Voice& v : m_voices) {
        if (!v.buffer) continue;
        // One multiplication replaces the per-frame steps of Mix, so the position can pass several
        // loops at once; the limiter is left as it was.
        v.position += v.step * frames;
        const auto n = static_cast<double>(v.buffer->samples.size());
        if (v.position >= n) {
            if (!v.buffer->loop) {
                v.buffer = nullptr;
                continue;
            }
            v.position = std::fmod(v.position, n);
        }
        ++playing;
    }
    m_playing.store(playing, std::memory_order_relaxed);
    m_clock += static_cast<uint64_t>(frames > 0 ? frames : 0);
    m_frames.store(m_clock, std::memory_order_relaxed);
}

}  // namespace Engine
