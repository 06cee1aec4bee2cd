#pragma once
// A sound as data: a small synthesis recipe (oscillator, pitch and its slide, envelope, vibrato,
// noise, filters, a note sequence and repeats) rendered once, when the asset loads, into samples.
//
//   {"type": "Sound", "wave": "sine", "frequency": 660, "frequencySlide": 1.5,
//    "attack": 0.005, "sustain": 0.03, "decay": 0.12, "volume": 0.4}

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/SoundBuffer.h"
#include "engine/data/Asset.h"
#include "engine/data/TypeDecl.h"

namespace Engine {

class ValidationReport;

class Sound : public Asset {
    ENGINE_TYPE(Sound)
public:
    // Samples per second of every rendered sound; the mixer resamples to its output rate.
    static constexpr int RENDER_RATE = 44100;
    // A note of this value or lower is a rest.
    static constexpr float REST = -100.0f;

    std::string wave = "square";  // "sine", "square", "triangle", "saw" or "noise"
    float frequency = 440.0f;     // Hz at the start of each note
    float frequencySlide = 0.0f;  // octaves per second (negative falls)
    float dutyCycle = 0.5f;       // of the square wave, 0.05..0.95
    float attack = 0.005f;        // seconds rising from silence
    float sustain = 0.05f;        // seconds held
    float punch = 0.0f;           // extra level at the start of the sustain, fading over it (0..1)
    float decay = 0.1f;           // seconds falling to silence
    float vibratoDepth = 0.0f;    // semitones
    float vibratoSpeed = 0.0f;    // Hz
    float noise = 0.0f;           // white noise mixed in, 0..1
    float lowPass = 0.0f;         // cut-off in Hz; 0 is off
    float highPass = 0.0f;        // cut-off in Hz; 0 is off
    std::vector<float>
        notes;  // semitone offsets played one after another (REST is silence); empty: one note
    float noteLength = 0.0f;  // seconds from one note to the next; 0: the envelope's length
    int repeat = 1;           // times the whole sequence plays
    float repeatGap = 0.0f;   // seconds between repeats
    float volume = 0.4f;      // peak level, 0..1
    int seed = 1;       // of the noise generator (sounds never draw from the game's random numbers)
    bool loop = false;  // plays until stopped (background music)
    std::string bus = "effects";  // "effects" or "music": which volume control applies

    // The rendered samples, made on the first call when loading did not make them (the game
    // thread's call only: the mixer reads buffers, never this).
    const std::shared_ptr<const SoundBuffer>& Buffer() const {
        if (!m_buffer) RenderNow();
        return m_buffer;
    }
    bool Rendered() const { return m_buffer != nullptr; }
    void RenderNow() const;
    // A desktop renders every sound as it loads. A page leaves them to their first play (the
    // music's start waits for the first frame there): its sound stays locked until the first
    // touch anyway, and rendering them all would hold the first picture back by tens of ms.
    static constexpr bool RENDER_ON_LOAD =
#ifdef __EMSCRIPTEN__
        false;
#else
        true;
#endif
    void OnLoaded() override {
        if (RENDER_ON_LOAD) RenderNow();
    }

    // The samples this recipe makes at `sampleRate` (the same samples on every call).
    SoundBuffer Render(int sampleRate = RENDER_RATE) const;
    static void Check(const Sound& sound, ValidationReport& report);

private:
    mutable std::shared_ptr<const SoundBuffer> m_buffer;
};

}  // namespace Engine
