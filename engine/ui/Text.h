#pragma once
// A UI text label: TrueType text in its RectTransform's rectangle. fontSize is the em height in
// canvas units; the glyphs are rasterised at the on-screen pixel size so they stay crisp.

#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/ui/Font.h"
#include "engine/ui/UiTypes.h"

namespace Engine {

class RectTransform;

// The glyph quads of one text, kept until the text or its box changes.
class TextLayoutCache {
public:
    const std::vector<GlyphQuad>& Get(Font& font, const std::string& text, int pixelSize,
                                      glm::vec2 box, TextAlignment alignment, bool wrap,
                                      float lineSpacing);
    // True once after a Get whose text needs more glyph space than the font atlas holds (it
    // cleared the atlas on both tries); such a text is laid out as nothing, never as wrong glyphs.
    bool TakeOverflow() {
        const bool o = m_overflowed;
        m_overflowed = false;
        return o;
    }

private:
    std::vector<GlyphQuad> m_quads;
    bool m_overflowed = false;
    std::string m_text;
    const Font* m_font = nullptr;
    uint32_t m_generation = 0;
    int m_pixelSize = 0;
    glm::vec2 m_box{-1.0f};
    TextAlignment m_alignment = TextAlignment::UpperLeft;
    bool m_wrap = false;
    float m_lineSpacing = 0.0f;
};

class Text final : public Component {
    ENGINE_TYPE(Text)
public:
    std::string text;
    float fontSize = 40.0f;  // em height, canvas units
    Color color{0.2f, 0.2f, 0.2f, 1.0f};
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool wrap = true;  // break lines at spaces to fit the rectangle's width
    float lineSpacing = 1.0f;

    void SetText(const std::string& value) { text = value; }

    void Awake() override;
    void OnDestroy() override;

private:
    friend class UiSystem;
    Ref<RectTransform> m_rect;
    TextLayoutCache m_cache;
};

}  // namespace Engine
