/*
 * Keeps the CPU pixels of a texture together with a record of what changed since the last upload.
 * Resize and assignment mark the whole image, while SetPixel only writes bytes, so its caller
 * reports the change afterwards. Rectangle marks grow one bounding box, which lasts until Uploaded
 * clears it.
 */
#include "engine/render/Texture.h"

#include <algorithm>

#include "engine/data/Codecs.h"

namespace Engine {

ENGINE_REGISTER(Texture2D) {
    t.Property("width", &Texture2D::Width);
    t.Property("height", &Texture2D::Height);
}

namespace {
// Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, where plain
// truncation would give 127.
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
}  // namespace

Texture2D::Texture2D(int width, int height, Color fill) {
    Resize(width, height, fill);
}

// The GPU fields and the change record keep their defaults, so the copy starts with no handle and
// its first upload is a full one.
Texture2D::Texture2D(const Texture2D& other)
    : Asset(other),
      filter(other.filter),
      wrap(other.wrap),
      mipmaps(other.mipmaps),
      m_width(other.m_width),
      m_height(other.m_height),
      m_pixels(other.m_pixels) {}

Texture2D& Texture2D::operator=(const Texture2D& other) {
    if (this == &other) return *this;
    Asset::operator=(other);
    filter = other.filter;
    wrap = other.wrap;
    mipmaps = other.mipmaps;
    m_width = other.m_width;
    m_height = other.m_height;
    m_pixels = other.m_pixels;
    // This texture keeps its own GPU handle, whose storage may have another size, so a full upload
    // is needed.
    MarkChanged();
    return *this;
}

Texture2D::~Texture2D() {
    if (gpuHandle && s_releaseGpu) s_releaseGpu(*this);
}

void Texture2D::Resize(int width, int height, Color fill) {
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_pixels.resize(static_cast<size_t>(m_width) * m_height * 4);
    const uint8_t px[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
    for (size_t i = 0; i < m_pixels.size(); i += 4) std::copy(px, px + 4, m_pixels.begin() + i);
    MarkChanged();
}

void Texture2D::MarkChanged(int x, int y, int width, int height) {
    // The version rises even when the rectangle clips to nothing.
    ++m_version;
    const int x0 = std::clamp(x, 0, m_width), y0 = std::clamp(y, 0, m_height);
    const int x1 = std::clamp(x + std::max(width, 0), 0, m_width);
    const int y1 = std::clamp(y + std::max(height, 0), 0, m_height);
    if (m_changedAll || x1 <= x0 || y1 <= y0) return;
    if (m_changed.width == 0) {
        m_changed = {x0, y0, x1 - x0, y1 - y0};
        return;
    }
    // Pixels between two distant changes are included: x 0 to 10 and x 90 to 100 become one
    // rectangle 100 wide.
    const int ux0 = std::min(m_changed.x, x0), uy0 = std::min(m_changed.y, y0);
    const int ux1 = std::max(m_changed.x + m_changed.width, x1);
    const int uy1 = std::max(m_changed.y + m_changed.height, y1);
    m_changed = {ux0, uy0, ux1 - ux0, uy1 - uy0};
}

Color Texture2D::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return {0, 0, 0, 0};
    const uint8_t* p = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture2D::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    uint8_t* p = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

}  // namespace Engine
