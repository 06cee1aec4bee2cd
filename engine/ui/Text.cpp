#include "engine/ui/Text.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace Engine {

ENGINE_REGISTER(Text) {
    t.Field("text", &Text::text);
    t.Field("fontSize", &Text::fontSize)
        .Range(1, 128);  // 64 glyphs of the largest fill the atlas at a 1:1 canvas
    t.Field("color", &Text::color);
    t.Field("alignment", &Text::alignment);
    t.Field("wrap", &Text::wrap);
    t.Field("lineSpacing", &Text::lineSpacing).Range(0, 10);
    t.Method("SetText", &Text::SetText);
}

const std::vector<GlyphQuad>& TextLayoutCache::Get(Font& font, const std::string& text,
                                                   int pixelSize, glm::vec2 box,
                                                   TextAlignment alignment, bool wrap,
                                                   float lineSpacing) {
    if (&font == m_font && font.Generation() == m_generation && pixelSize == m_pixelSize &&
        box == m_box && alignment == m_alignment && wrap == m_wrap &&
        lineSpacing == m_lineSpacing && text == m_text)
        return m_quads;
    m_font = &font;
    m_text = text;
    m_pixelSize = pixelSize;
    m_box = box;
    m_alignment = alignment;
    m_wrap = wrap;
    m_lineSpacing = lineSpacing;
    // A full atlas is cleared while glyphs are added; the second pass then fits.
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_generation = font.Generation();
        m_quads.clear();
        font.Layout(text, pixelSize, box, alignment, wrap, lineSpacing, m_quads);
        if (font.Generation() == m_generation) return m_quads;
    }
    // Cleared on the second try as well: the text alone overflows the atlas, and some of its
    // quads point at glyphs drawn over since. Nothing is drawn, and the caller reports it.
    m_quads.clear();
    m_generation = font.Generation();
    m_overflowed = true;
    return m_quads;
}

void Text::Awake() {
    GetWorld().GetService<UiSystem>();
    RectTransform* rt = GetComponent<RectTransform>();
    m_rect = rt;
    if (rt)
        rt->m_text = this;
    else
        Log::Warning("Text on \"" + GetGameObject().Path() +
                     "\" has no RectTransform, so it is not drawn; add one to the object");
}

void Text::OnDestroy() {
    if (RectTransform* rt = m_rect.Get(); rt && rt->m_text == this) rt->m_text = nullptr;
}

}  // namespace Engine
