#pragma once
// TrueType text through stb_truetype: glyphs are rasterised on first use at whole pixel sizes into
// one shared atlas texture (white, coverage in alpha), and text is laid out into glyph quads.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Texture.h"
#include "engine/ui/UiTypes.h"

namespace Engine {

// One glyph of laid-out text: pixels relative to the text box's top left, y down.
struct GlyphQuad {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec4 uv{0.0f};
};

class Font {
public:
    static constexpr int ATLAS_SIZE = 1024;

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Opens the candidate files in order and keeps every one that opens: the first serves the
    // glyphs it has, the later ones the glyphs it lacks. False, with the reason, when none opens.
    bool Load(const std::vector<std::string>& files, std::string& why);
    bool Loaded() const { return !m_faces.empty(); }
    // The file of the first face that opened ("" when none did).
    const std::string& PrimaryFile() const;

    struct Glyph {
        glm::vec2 offset{0.0f};  // top left of the bitmap from the pen on the baseline, pixels
        glm::vec2 size{0.0f};    // bitmap size, pixels (0 for blanks)
        glm::vec4 uv{0.0f};
        float advance = 0.0f;  // pixels
        int face = 0;
        int index = 0;  // glyph index in its face
    };
    // The glyph at a pixel size (em height), rasterised on first use. Never null once loaded;
    // a character no face has comes out as the first face's missing-glyph box.
    const Glyph* GetGlyph(uint32_t codepoint, int pixelSize);
    float Kerning(const Glyph& left, const Glyph& right, int pixelSize) const;

    struct Metrics {
        float ascent = 0.0f;   // pixels above the baseline
        float descent = 0.0f;  // pixels below it (positive)
        float lineHeight = 0.0f;
    };
    Metrics LineMetrics(int pixelSize) const;

    // Lays `text` (UTF-8, '\n' breaks lines) out in a box of `boxSize` pixels and appends one quad
    // per visible glyph to `out`. With `wrap`, lines break at spaces to fit the box width (a word
    // wider than the box breaks between letters). A zero-size box aligns around its corner.
    void Layout(std::string_view text, int pixelSize, glm::vec2 boxSize, TextAlignment alignment,
                bool wrap, float lineSpacing, std::vector<GlyphQuad>& out);
    // Width and height of the laid-out text, pixels.
    glm::vec2 Measure(std::string_view text, int pixelSize, float maxWidth, bool wrap,
                      float lineSpacing);

    const Texture2D& Atlas() const { return m_atlas; }
    Texture2D& Atlas() { return m_atlas; }
    // Bumped when the atlas was full and was cleared: every earlier glyph's uv is stale.
    uint32_t Generation() const { return m_generation; }

private:
    struct Face;
    struct LineBreak {
        size_t end = 0;   // end of the visible part of the line (byte offset)
        size_t next = 0;  // where the next line starts
        float width = 0.0f;
    };
    LineBreak NextLine(std::string_view text, size_t begin, int pixelSize, float maxWidth,
                       bool wrap);
    bool Place(int w, int h, int& x, int& y);
    void ClearAtlas();

    std::vector<std::unique_ptr<Face>> m_faces;
    std::unordered_map<uint64_t, Glyph> m_glyphs;
    Texture2D m_atlas;
    std::vector<uint8_t> m_scratch;
    int m_shelfX = 0, m_shelfY = 0, m_shelfHeight = 0;
    uint32_t m_generation = 1;
};

// Decodes one UTF-8 character at text[pos] and moves pos past it; malformed bytes give U+FFFD.
uint32_t DecodeUtf8(std::string_view text, size_t& pos);

}  // namespace Engine
