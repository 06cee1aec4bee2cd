#pragma once
// Writes a mono 16-bit PCM WAV file as samples arrive; the header's sizes are filled in on Close.

#include <cstdint>
#include <cstdio>
#include <string>

namespace Engine {

class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter() { Close(); }

    bool Open(const std::string& path, int sampleRate, std::string& why);
    bool IsOpen() const { return m_file != nullptr; }
    // Samples in -1..1 (clamped).
    void Write(const float* samples, int count);
    uint64_t SamplesWritten() const { return m_samples; }
    // Finishes the header; false when the disk refused something along the way.
    bool Close();

private:
    std::FILE* m_file = nullptr;
    int m_rate = 0;
    uint64_t m_samples = 0;
    bool m_failed = false;
};

}  // namespace Engine
