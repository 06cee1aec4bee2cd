#pragma once
// Rendered samples of one sound: mono floats in -1..1 at their own sample rate. Made once when a
// sound loads and never changed afterwards, so the audio thread may read them without locks.

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

enum class AudioBus : uint8_t { Effects, Music };

struct SoundBuffer {
    std::string name;            // the asset path, for listeners and messages
    std::vector<float> samples;  // mono, -1..1
    int sampleRate = 44100;
    bool loop = false;  // plays until stopped, wrapping to the start
    AudioBus bus = AudioBus::Effects;

    double Seconds() const {
        return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
    }
    float Peak() const;
    // FNV-1a over the samples quantised to 16 bits: equal hashes mean the same sound.
    uint64_t Hash() const;
};

}  // namespace Engine
