#pragma once
// The mix's last stage: a peak limiter that holds every sample within its ceiling. A sample above
// the ceiling pulls the gain down at once (so no sample ever passes it); the gain then recovers
// towards unity over the release time, so a loud moment ducks the whole mix smoothly instead of
// squaring off the waveform. Below the ceiling with the gain recovered, samples pass untouched.

#include <cmath>

namespace Engine {

class Limiter {
public:
    // -1.4 dBFS: a 16-bit file of the mix keeps a full decibel clear of its top code.
    static constexpr float CEILING = 0.85f;
    static constexpr float RELEASE_SECONDS = 0.12f;

    explicit Limiter(int sampleRate) {
        // The gain closes this share of its gap to unity each sample: about 63 % per release time.
        const float samples =
            RELEASE_SECONDS * static_cast<float>(sampleRate > 0 ? sampleRate : 48000);
        m_release = 1.0f - std::exp(-1.0f / samples);
    }

    float Process(float x) {
        const float a = std::abs(x);
        if (!(a < INFINITY)) return 0.0f;  // NaN and infinities never reach the device
        m_gain += (1.0f - m_gain) * m_release;
        if (a * m_gain > CEILING) m_gain = CEILING / a;
        const float y = x * m_gain;
        // The gain is exact; the clamp keeps a rounding error from crossing the ceiling.
        return y > CEILING ? CEILING : (y < -CEILING ? -CEILING : y);
    }

    // The present gain, 1 when nothing is being held down.
    float Gain() const { return m_gain; }

private:
    float m_release = 0.0f;
    float m_gain = 1.0f;
};

}  // namespace Engine
