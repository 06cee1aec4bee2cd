/*
 * Turns RGBA pixels into PNG files, either one still picture or an animation assembled in memory.
 * For an animation, AddFrame compresses each picture to a complete PNG and keeps just its image
 * data; Write later lays out the header, animation control, frames and end chunk in one buffer and
 * saves it in one go. At least one AddFrame must succeed before Write, which leaves the frames
 * untouched.
 */
#include "engine/platform/Png.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Static: another module may compile its own copy of the writer.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace Engine {

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, glm::ivec2 size,
              std::string& error) {
    // The cast makes the whole product size_t, so large sizes do not overflow int. A longer buffer
    // is accepted and its tail ignored.
    if (size.x <= 0 || size.y <= 0 || rgba.size() < static_cast<size_t>(size.x) * size.y * 4) {
        error = "no picture to write to " + path;
        return false;
    }
    if (!stbi_write_png(path.c_str(), size.x, size.y, 4, rgba.data(), size.x * 4)) {
        error = "cannot write the picture " + path + " (is the folder there and writable?)";
        return false;
    }
    return true;
}

// --- Animated PNG -------------------------------------------------------------------------------
// Frames are compressed with the still-picture writer; their IDAT data is then re-wrapped: the
// first frame keeps IDAT chunks (the default image), later frames go into fdAT chunks, each frame
// behind an fcTL chunk, with one acTL chunk up front.

namespace {

// Passing an earlier result as `crc` continues that checksum over more data, since the inversion
// on entry undoes the one on exit.
uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> s_table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = s_table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    // Most significant byte first, as PNG requires: 540 becomes 00 00 02 1C.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
uint32_t GetU32(const uint8_t* p) {
    // The bytes are widened before shifting; a plain uint8_t would promote to int, and a high top
    // byte would reach the sign bit.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& body) {
    PutU32(out, static_cast<uint32_t>(body.size()));
    // Taken after the length is written, because the CRC covers the type and body but not the
    // length.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutU32(out, Crc32(out.data() + start, out.size() - start));
}

}  // namespace

bool AnimatedPng::AddFrame(const std::vector<uint8_t>& rgba, glm::ivec2 size, std::string& error) {
    if (size.x <= 0 || size.y <= 0 || rgba.size() < static_cast<size_t>(size.x) * size.y * 4) {
        error = "an empty picture cannot be a frame";
        return false;
    }
    if (!m_frames.empty() && size != m_size) {
        error = "every frame needs the first frame's size";
        return false;
    }
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(rgba.data(), size.x * 4, size.x, size.y, 4, &length);
    if (!png) {
        error = "out of memory compressing a frame";
        return false;
    }
    // Gather the IDAT data; the signature is 8 bytes, then length, type, data, CRC per chunk.
    std::vector<uint8_t> data;
    // A chunk takes its data plus 12 bytes, so after the 13-byte IHDR at 8 the next one starts at
    // 33.
    for (int at = 8; at + 12 <= length;) {
        const uint32_t n = GetU32(png + at);
        // Data from several IDAT chunks is joined, as together they form one zlib stream.
        if (std::memcmp(png + at + 4, "IDAT", 4) == 0)
            data.insert(data.end(), png + at + 8, png + at + 8 + n);
        at += static_cast<int>(n) + 12;
    }
    STBIW_FREE(png);
    // Set only on success, so a failed first frame does not fix the size.
    m_size = size;
    m_frames.push_back(std::move(data));
    return true;
}

bool AnimatedPng::Write(const std::string& path, std::string& error) const {
    if (m_frames.empty()) {
        error = "no frames to write to " + path;
        return false;
    }
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> body;
    PutU32(body, static_cast<uint32_t>(m_size.x));
    PutU32(body, static_cast<uint32_t>(m_size.y));
    body.insert(body.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, no interlace
    PutChunk(out, "IHDR", body);
    body.clear();
    PutU32(body, static_cast<uint32_t>(m_frames.size()));
    PutU32(body, 0);  // loop forever
    PutChunk(out, "acTL", body);
    // The delay is a 16-bit count of milliseconds over the denominator 1000 below: 0.2 s gives
    // 200, 0 is raised to 1, and 100 s is cut to 65535.
    const uint16_t delayMs =
        static_cast<uint16_t>(std::clamp(std::lround(m_frameSeconds * 1000.0), 1L, 65535L));
    // One counter numbers fcTL and fdAT chunks together, and IDAT has no number. Three frames use
    // 0, then 1 and 2, then 3 and 4.
    uint32_t sequence = 0;
    for (size_t f = 0; f < m_frames.size(); ++f) {
        body.clear();
        PutU32(body, sequence++);
        PutU32(body, static_cast<uint32_t>(m_size.x));
        PutU32(body, static_cast<uint32_t>(m_size.y));
        PutU32(body, 0);
        PutU32(body, 0);
        PutU16(body, delayMs);
        PutU16(body, 1000);
        body.push_back(0);  // dispose: none
        body.push_back(0);  // blend: source
        PutChunk(out, "fcTL", body);
        body.clear();
        if (f == 0) {
            body = m_frames[0];
            PutChunk(out, "IDAT", body);
        } else {
            PutU32(body, sequence++);
            body.insert(body.end(), m_frames[f].begin(), m_frames[f].end());
            PutChunk(out, "fdAT", body);
        }
    }
    PutChunk(out, "IEND", {});
    FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file && std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // Buffered bytes may reach the disk only at close, so a failing fclose counts as a failed
    // write.
    if (file && std::fclose(file) != 0) ok = false;
    if (!ok) {
        error = "cannot write the animation " + path + " (is the folder there and writable?)";
        return false;
    }
    return true;
}

}  // namespace Engine
