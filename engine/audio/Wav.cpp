/*
 * Writes mono float samples to a 16-bit WAV file. Open puts down a header for zero samples to hold
 * its place, Write appends and counts, and Close goes back to fill in the real sizes, so a file is
 * complete only after Close. Failed writes are gathered in m_failed and come out through Close
 * alone.
 */
#include "engine/audio/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Engine {

namespace {

void Put32(unsigned char* p, uint32_t v) {
    // Low byte first, as WAV requires, whatever the machine's own order.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void Header(unsigned char h[44], int rate, uint64_t samples) {
    // Capped so that 36 + data still fits the 32-bit size field. 100 samples give 200 here and 236
    // there.
    const auto data = static_cast<uint32_t>(std::min<uint64_t>(samples * 2, 0xffffffffu - 36));
    std::copy_n("RIFF", 4, h);
    Put32(h + 4, 36 + data);
    std::copy_n("WAVEfmt ", 8, h + 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);  // PCM
    Put16(h + 22, 1);  // mono
    Put32(h + 24, static_cast<uint32_t>(rate));
    Put32(h + 28, static_cast<uint32_t>(rate) * 2);
    Put16(h + 32, 2);
    Put16(h + 34, 16);
    std::copy_n("data", 4, h + 36);
    Put32(h + 40, data);
}

}  // namespace

bool WavWriter::Open(const std::string& path, int sampleRate, std::string& why) {
    // Finishes a file that is still open, which would otherwise keep its zero sizes.
    Close();
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) {
        why = "cannot write the sound file " + path + ": " + std::strerror(errno);
        return false;
    }
    m_rate = sampleRate;
    m_samples = 0;
    m_failed = false;
    unsigned char h[44];
    Header(h, m_rate, 0);
    m_failed = std::fwrite(h, 1, sizeof h, m_file) != sizeof h;
    return true;
}

void WavWriter::Write(const float* samples, int count) {
    if (!m_file) return;
    unsigned char block[512];
    int done = 0;
    while (done < count) {
        const int n = std::min(count - done, static_cast<int>(sizeof block / 2));
        for (int i = 0; i < n; ++i) {
            const float s = std::clamp(samples[done + i], -1.0f, 1.0f);
            Put16(block + 2 * i,
                  static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767.0f))));
        }
        if (std::fwrite(block, 2, static_cast<size_t>(n), m_file) != static_cast<size_t>(n))
            m_failed = true;
        done += n;
    }
    m_samples += static_cast<uint64_t>(count);
}

bool WavWriter::Close() {
    // With nothing open, gives the last recorded outcome again.
    if (!m_file) return !m_failed;
    unsigned char h[44];
    Header(h, m_rate, m_samples);
    if (std::fseek(m_file, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, m_file) != sizeof h)
        m_failed = true;
    // fclose writes out what is still buffered, so it can fail as well.
    if (std::fclose(m_file) != 0) m_failed = true;
    m_file = nullptr;
    return !m_failed;
}

}  // namespace Engine
