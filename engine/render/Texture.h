#pragma once
// A texture made from pixels on the CPU (RGBA, 8 bits a channel, row 0 at the top). The renderer
// uploads it when its version changes; headless code reads and writes the pixels directly.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/data/Asset.h"
#include "engine/data/TypeDecl.h"

namespace Engine {

class Texture2D : public Asset {
    ENGINE_TYPE_NAMED(Texture2D, "Texture")
public:
    enum class Filter : uint8_t { Nearest, Linear };
    enum class Wrap : uint8_t { Clamp, Repeat };

    Texture2D() = default;
    Texture2D(int width, int height, Color fill = {1, 1, 1, 1});
    ~Texture2D() override;
    // Copies take the pixels and settings, never the GPU object.
    Texture2D(const Texture2D& other);
    Texture2D& operator=(const Texture2D& other);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void Resize(int width, int height, Color fill = {1, 1, 1, 1});
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);  // call MarkChanged once after a batch of writes
    uint8_t* Data() { return m_pixels.data(); }
    const uint8_t* Data() const { return m_pixels.data(); }
    // Tells the renderer the pixels changed and must be uploaded again.
    void MarkChanged() {
        ++m_version;
        m_changedAll = true;
    }
    // Tells it that only the pixels of this rectangle changed: until the next upload the
    // renderer sends just the rectangle round every such change (a glyph added to a font's
    // atlas is a few hundred bytes, not the atlas's four megabytes).
    void MarkChanged(int x, int y, int width, int height);
    uint32_t Version() const { return m_version; }
    // What changed since the renderer last took the pixels: all of them, or `ChangedRect`.
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    bool ChangedAll() const { return m_changedAll; }
    Rect ChangedRect() const { return m_changed; }
    // Called by the renderer once it holds the pixels as they are.
    void Uploaded() const {
        m_changedAll = false;
        m_changed = {};
    }

    Filter filter = Filter::Linear;
    Wrap wrap = Wrap::Clamp;
    bool mipmaps = false;

    // Owned by the renderer: the GPU object and the version it holds.
    mutable uint32_t gpuHandle = 0;
    mutable uint32_t gpuVersion = 0;
    mutable uint32_t gpuGeneration = 0;  // which GPU context the handle belongs to
    // Set by the renderer: frees a GPU texture whose CPU side is gone (called from the destructor).
    static inline void (*s_releaseGpu)(const Texture2D& texture) = nullptr;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_pixels;
    uint32_t m_version = 1;
    mutable bool m_changedAll = true;
    mutable Rect m_changed;
};

}  // namespace Engine
