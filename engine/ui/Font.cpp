/*
 * Turns UTF-8 text into quads that point into a glyph atlas. Measure and Layout return early until
 * Load has opened a face. Layout asks Measure for the block size, and both step through lines with
 * NextLine, so they break the text at the same places. Characters go through DecodeUtf8 to
 * GetGlyph, which rasterises on a miss and packs the bitmap with Place. That can empty the glyph
 * table, so the text walks copy each Glyph instead of keeping its pointer.
 */
#include "engine/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

// The implementation is compiled here, private to this file, so no other module's copy of stb
// can clash with it.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace Engine {

// stb_truetype reads glyphs straight out of data, so the bytes must stay unchanged as long as info
// is used. Scale maps font units to pixels: at 2048 units per em and 32 pixels it is 1/64, so an
// advance of 1024 units is 16 pixels.
struct Font::Face {
    std::string file;
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float Scale(int pixelSize) const {
        return stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pixelSize));
    }
};

// Needs pos < s.size(). The lead byte tells how many continuation bytes follow, each adding six
// bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC. A malformed or cut-off sequence moves pos
// by one byte only, so the bytes after it are decoded afresh.
uint32_t DecodeUtf8(std::string_view s, size_t& pos) {
    const unsigned char c = static_cast<unsigned char>(s[pos]);
    int extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
        ++pos;
        return c;
    } else if ((c >> 5) == 0x6) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c >> 4) == 0xE) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c >> 3) == 0x1E) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++pos;
        return 0xFFFD;
    }
    if (pos + extra >= s.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char n = static_cast<unsigned char>(s[pos + i]);
        if ((n & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (n & 0x3F);
    }
    pos += extra + 1;
    return cp;
}

Font::Font() : m_atlas(ATLAS_SIZE, ATLAS_SIZE, Color{1, 1, 1, 0}) {
    m_glyphs.reserve(1024);
    m_atlas.filter = Texture2D::Filter::Linear;
}
// Defaulted here, where Face is complete; the header only declares it, and the owned faces could
// not be destroyed there.
Font::~Font() = default;

const std::string& Font::PrimaryFile() const {
    static const std::string s_none;
    return m_faces.empty() ? s_none : m_faces.front()->file;
}

bool Font::Load(const std::vector<std::string>& files, std::string& why) {
    m_faces.clear();
    m_glyphs.clear();
    ClearAtlas();
    std::string tried;
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            tried += "\n  " + file + ": cannot open it";
            continue;
        }
        auto face = std::make_unique<Face>();
        face->file = file;
        face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        int offset = stbtt_GetFontOffsetForIndex(face->data.data(), 0);
        if (face->data.empty() || offset < 0 ||
            !stbtt_InitFont(&face->info, face->data.data(), offset)) {
            tried += "\n  " + file + ": not a TrueType font";
            continue;
        }
        m_faces.push_back(std::move(face));
    }
    if (m_faces.empty()) {
        why = files.empty() ? "no font files are listed (project.json \"fonts\")"
                            : "none of the font files could be used:" + tried;
        return false;
    }
    return true;
}

void Font::ClearAtlas() {
    std::fill(m_atlas.Data(), m_atlas.Data() + static_cast<size_t>(ATLAS_SIZE) * ATLAS_SIZE * 4,
              uint8_t{255});
    // Colour stays white where alpha is zero, so linear filtering at a glyph's edge does not blend
    // in a dark fringe.
    for (size_t i = 3; i < static_cast<size_t>(ATLAS_SIZE) * ATLAS_SIZE * 4; i += 4)
        m_atlas.Data()[i] = 0;
    m_atlas.MarkChanged();
    m_shelfX = m_shelfY = m_shelfHeight = 0;
}

// Fills shelves left to right, each as high as its tallest glyph plus padding. The padding keeps
// linear filtering from picking up a neighbour. In an empty atlas a 10 x 12 glyph lands at (1, 1)
// and leaves m_shelfX at 11 and the shelf 13 high, so the next glyph starts at x 12.
bool Font::Place(int w, int h, int& x, int& y) {
    const int pad = 1;
    if (w + pad > ATLAS_SIZE || h + pad > ATLAS_SIZE) return false;
    if (m_shelfX + w + pad > ATLAS_SIZE) {  // next shelf
        m_shelfY += m_shelfHeight;
        m_shelfX = 0;
        m_shelfHeight = 0;
    }
    if (m_shelfY + h + pad > ATLAS_SIZE) return false;
    x = m_shelfX + pad;
    y = m_shelfY + pad;
    m_shelfX += w + pad;
    m_shelfHeight = std::max(m_shelfHeight, h + pad);
    return true;
}

const Font::Glyph* Font::GetGlyph(uint32_t codepoint, int pixelSize) {
    if (m_faces.empty()) return nullptr;
    // The size takes the low ten bits of the key, hence the limit of 1023: U+0041 at 32 pixels
    // gives 65 * 1024 + 32 = 66592.
    pixelSize = std::clamp(pixelSize, 1, 1023);
    const uint64_t key =
        (static_cast<uint64_t>(codepoint) << 10) | static_cast<uint64_t>(pixelSize);
    if (auto it = m_glyphs.find(key); it != m_glyphs.end()) return &it->second;

    Glyph g;
    g.index = 0;
    for (size_t f = 0; f < m_faces.size(); ++f)
        if (int index = stbtt_FindGlyphIndex(&m_faces[f]->info, static_cast<int>(codepoint))) {
            g.face = static_cast<int>(f);
            g.index = index;
            break;
        }
    const Face& face = *m_faces[g.face];
    const float scale = face.Scale(pixelSize);
    int advance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&face.info, g.index, &advance, &lsb);
    g.advance = advance * scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&face.info, g.index, scale, scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    if (w > 0 && h > 0 && !stbtt_IsGlyphEmpty(&face.info, g.index)) {
        int ax = 0, ay = 0;
        if (!Place(w, h, ax, ay)) {
            // Full: start over. Texts notice the new generation and lay themselves out again.
            ClearAtlas();
            m_glyphs.clear();
            ++m_generation;
            // A glyph too big even for the empty atlas is cached with its advance but zero size:
            // it takes up room in the line and draws nothing.
            if (!Place(w, h, ax, ay)) return &m_glyphs.emplace(key, g).first->second;
        }
        m_scratch.resize(static_cast<size_t>(w) * h);
        stbtt_MakeGlyphBitmap(&face.info, m_scratch.data(), w, h, w, scale, scale, g.index);
        uint8_t* px = m_atlas.Data();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px[(static_cast<size_t>(ay + y) * ATLAS_SIZE + ax + x) * 4 + 3] =
                    m_scratch[static_cast<size_t>(y) * w + x];
        m_atlas.MarkChanged(ax, ay, w, h);
        g.offset = {static_cast<float>(x0), static_cast<float>(y0)};
        g.size = {static_cast<float>(w), static_cast<float>(h)};
        const float inv = 1.0f / ATLAS_SIZE;
        g.uv = {ax * inv, ay * inv, (ax + w) * inv, (ay + h) * inv};
    }
    return &m_glyphs.emplace(key, g).first->second;
}

float Font::Kerning(const Glyph& left, const Glyph& right, int pixelSize) const {
    // Glyph indices only mean something within their own face, so a pair from two faces gets no
    // kerning.
    if (left.face != right.face || m_faces.empty()) return 0.0f;
    const Face& face = *m_faces[left.face];
    return stbtt_GetGlyphKernAdvance(&face.info, left.index, right.index) * face.Scale(pixelSize);
}

Font::Metrics Font::LineMetrics(int pixelSize) const {
    Metrics m;
    if (m_faces.empty()) return m;
    const Face& face = *m_faces.front();
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&face.info, &ascent, &descent, &gap);
    const float scale = face.Scale(pixelSize);
    m.ascent = ascent * scale;
    // Descent is normally negative in font units. Ascent 1900, descent -500, gap 0 and scale 0.01
    // give 19, 5 and a line height of 24.
    m.descent = -descent * scale;
    m.lineHeight = (ascent - descent + gap) * scale;
    return m;
}

Font::LineBreak Font::NextLine(std::string_view text, size_t begin, int pixelSize, float maxWidth,
                               bool wrap) {
    float x = 0.0f;
    Glyph prev;  // copied: a full atlas clears the glyph table mid-walk
    bool havePrev = false;
    size_t pos = begin;
    bool haveSpace = false;
    LineBreak atSpace;
    while (pos < text.size()) {
        const size_t start = pos;
        const uint32_t cp = DecodeUtf8(text, pos);
        if (cp == '\n') return {start, pos, x};
        const Glyph g = *GetGlyph(cp, pixelSize);
        const float advance = g.advance + (havePrev ? Kerning(prev, g, pixelSize) : 0.0f);
        // Letting the first character stay, however narrow the box, makes every line advance;
        // otherwise next could equal begin and the callers would loop forever. The bitmap's right
        // edge is tested rather than the advance.
        if (wrap && cp != ' ' && start > begin && x + g.offset.x + g.size.x > maxWidth + 0.5f) {
            if (haveSpace) return atSpace;
            return {start, start, x};
        }
        // A run of spaces makes one break. For ab, two spaces, cd, the first space records end 2
        // and next 3, and the second only moves next to 4, so the new line starts at c.
        if (cp == ' ') {
            // The line may end before this space; trailing blanks do not count towards the width.
            if (!haveSpace || atSpace.next != start)
                atSpace = {start, pos, x};
            else
                atSpace.next = pos;
            haveSpace = true;
        }
        x += advance;
        prev = g;
        havePrev = true;
    }
    return {text.size(), text.size(), x};
}

glm::vec2 Font::Measure(std::string_view text, int pixelSize, float maxWidth, bool wrap,
                        float lineSpacing) {
    if (m_faces.empty()) return glm::vec2(0.0f);
    const Metrics m = LineMetrics(pixelSize);
    float width = 0.0f;
    int lines = 0;
    size_t pos = 0;
    // Runs at least once, so empty text is one line high. A newline at the very end adds no line,
    // because next then equals the text size.
    do {
        LineBreak line = NextLine(text, pos, pixelSize, maxWidth, wrap);
        width = std::max(width, line.width);
        ++lines;
        pos = line.next;
    } while (pos < text.size());
    return {width, (lines - 1) * m.lineHeight * lineSpacing + m.ascent + m.descent};
}

void Font::Layout(std::string_view text, int pixelSize, glm::vec2 boxSize, TextAlignment alignment,
                  bool wrap, float lineSpacing, std::vector<GlyphQuad>& out) {
    if (m_faces.empty() || text.empty()) return;
    const glm::vec2 align = AlignmentFactors(alignment);
    const Metrics m = LineMetrics(pixelSize);
    const float lineStep = m.lineHeight * lineSpacing;
    // With no width to fit, wrapping would break after nearly every letter.
    const bool doWrap = wrap && boxSize.x > 0.0f;
    const glm::vec2 block = Measure(text, pixelSize, boxSize.x, doWrap, lineSpacing);
    // The factor shares out the spare height: at 0.5, a box of 100, a block of 72 and an ascent of
    // 19 put the baseline at 14 + 19 = 33.
    float baseline = std::round(align.y * (boxSize.y - block.y) + m.ascent);
    size_t pos = 0;
    do {
        const LineBreak line = NextLine(text, pos, pixelSize, boxSize.x, doWrap);
        float pen = std::round(align.x * (boxSize.x - line.width));
        Glyph prev;
        bool havePrev = false;
        for (size_t i = pos; i < line.end;) {
            const uint32_t cp = DecodeUtf8(text, i);
            const Glyph g = *GetGlyph(cp, pixelSize);
            if (havePrev) pen += Kerning(prev, g, pixelSize);
            if (g.size.x > 0.0f) {
                GlyphQuad q;
                // Only the drawn position is rounded. The pen keeps its fraction, so rounding
                // errors do not add up along the line.
                q.min = {std::round(pen) + g.offset.x, baseline + g.offset.y};
                q.max = q.min + g.size;
                q.uv = g.uv;
                out.push_back(q);
            }
            pen += g.advance;
            prev = g;
            havePrev = true;
        }
        baseline += std::round(lineStep);
        pos = line.next;
    } while (pos < text.size());
}

}  // namespace Engine
