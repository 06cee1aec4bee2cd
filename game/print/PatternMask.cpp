/*
 * Turns a pattern description into pixels. Covers answers for a single point; Coverage gives the
 * same answer for many points with the costly parts worked out beforehand; Rasterise asks it four
 * times per pixel and writes either a mask or a tinted picture. Stripes and the figures are tested
 * in both Covers and Coverage::At, so a change to one must be made in the other. Apart from an
 * atomic counter and constant outlines no state is shared, which lets a worker thread draw too.
 */
#include "game/print/PatternMask.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace Orvane::PrintSystem::Patterns {

namespace {
constexpr float PI = std::numbers::pi_v<float>;

// Rounds down, not towards zero, so negative input also lands in 0 to 1: -0.25 gives 0.75. Stripes
// need this, as they measure from the texture's centre.
float Fract(float x) {
    return x - std::floor(x);
}

// Even-odd test: a ray from p towards larger x flips the answer at each edge it crosses. The first
// condition takes only edges whose ends lie on different sides of p.y, which also keeps the
// division away from zero for level edges. The outline closes itself, since j starts at the last
// point.
bool InPolygon(glm::vec2 p, const glm::vec2* pts, size_t n) {
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        if ((pts[i].y > p.y) != (pts[j].y > p.y) &&
            p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
            inside = !inside;
    }
    return inside;
}

// Figure coordinates: centred on the figure, y up, 1 = half the figure's width.
bool Star(glm::vec2 p) {
    // The outline once, not for each of the mask's samples.
    struct Outline {
        glm::vec2 pts[10];
        Outline() {
            // Outer and inner corners alternate every 36 degrees from the top. Corner 0 has radius
            // 1 at 90 degrees, and the 0.05 shift down puts it at (0, 0.95).
            for (int i = 0; i < 10; ++i) {
                float r = (i % 2 == 0) ? 1.0f : 0.42f;
                float a = PI / 2 + static_cast<float>(i) * PI / 5;
                pts[i] = {r * std::cos(a), r * std::sin(a) - 0.05f};
            }
        }
    };
    static const Outline s_outline;
    return InPolygon(p, s_outline.pts, 10);
}

bool Heart(glm::vec2 p) {
    // (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0, scaled so the figure spans about -1..1.
    float x = p.x * 1.15f, y = p.y * 1.15f + 0.15f;
    float a = x * x + y * y - 1.0f;
    return a * a * a - x * x * y * y * y <= 0.0f;
}

bool Bolt(glm::vec2 p) {
    static const glm::vec2 PTS[] = {{0.15f, 1.0f},   {-0.55f, -0.1f}, {-0.05f, -0.1f},
                                    {-0.25f, -1.0f}, {0.55f, 0.15f},  {0.05f, 0.15f},
                                    {0.35f, 1.0f}};
    return InPolygon(p, PTS, sizeof(PTS) / sizeof(PTS[0]));
}

bool Smiley(glm::vec2 p) {
    float d = glm::length(p);
    if (d > 1.0f) return false;
    // The eyes and the mouth are holes: they count as unpainted although they lie inside the disc.
    if (glm::length(p - glm::vec2(-0.35f, 0.3f)) < 0.15f) return false;  // eyes
    if (glm::length(p - glm::vec2(0.35f, 0.3f)) < 0.15f) return false;
    float m = glm::length(p - glm::vec2(0.0f, 0.05f));  // mouth: lower arc of a ring
    if (p.y < -0.05f && m > 0.45f && m < 0.62f) return false;
    return true;
}
}  // namespace

ENGINE_REGISTER(PatternMaskDescription) {
    t.Field("shape", &PatternMaskDescription::shape);
    // The same limits as the clamp in Rasterise; change both together.
    t.Field("resolution", &PatternMaskDescription::resolution).Range(8, 2048);
    t.Field("count", &PatternMaskDescription::count).Range(0, 1000);
    t.Field("size", &PatternMaskDescription::size).Range(0, 100);
    t.Field("angle", &PatternMaskDescription::angle).Range(-3600, 3600);
    t.Field("amplitude", &PatternMaskDescription::amplitude).Range(-100, 100);
    t.Field("center", &PatternMaskDescription::center).Range(-100, 100);
    t.Field("invert", &PatternMaskDescription::invert);
    t.Field("pictureColor", &PatternMaskDescription::pictureColor);
}

bool PatternMaskDescription::Covers(glm::vec2 uv) const {
    // A count of 0 or less works as 1, so the tiled shapes keep at least one repeat.
    const float n = static_cast<float>(std::max(count, 1));
    bool in = false;
    switch (shape) {
        case MaskShape::Stripes: {
            float a = glm::radians(angle);
            // Distance from the texture's centre along the direction of `angle`, so the bands turn
            // about the centre. With count 4, size 0.5 and angle 0, u = 0.6 gives 0.1 * 4 = 0.4
            // and is painted; u = 0.7 gives 0.8 and is not.
            float x = (uv.x - 0.5f) * std::cos(a) + (uv.y - 0.5f) * std::sin(a);
            in = Fract(x * n) < size;
            break;
        }
        case MaskShape::Dots: {
            float row = std::floor(uv.y * n);
            float shift = std::fmod(row, 2.0f) == 1.0f ? 0.5f : 0.0f;
            // Position within the cell, measured from its middle, -0.5 to 0.5 on both axes. At
            // size 1 the disc just touches the cell's sides; a larger one is cut off by them.
            glm::vec2 cell{Fract(uv.x * n + shift) - 0.5f, Fract(uv.y * n) - 0.5f};
            in = glm::length(cell) < size * 0.5f;
            break;
        }
        // Cells whose column and row add up to an even number are painted: (0, 0) and (1, 1) are,
        // (1, 0) is not.
        case MaskShape::Checks:
            in = (static_cast<int>(std::floor(uv.x * n)) + static_cast<int>(std::floor(uv.y * n))) %
                     2 ==
                 0;
            break;
        // The sine runs through two full swings across the width whatever the count; count sets
        // only how many bands lie above one another.
        case MaskShape::Waves:
            in = Fract(uv.y * n + amplitude * std::sin(2.0f * PI * uv.x * 2.0f)) < size;
            break;
        case MaskShape::Star:
        case MaskShape::Heart:
        case MaskShape::Bolt:
        case MaskShape::Smiley: {
            // The lower limit keeps a size of 0 from dividing by zero below.
            float half = std::max(size, 1e-3f) * 0.5f;
            // v grows downwards and figure y upwards, hence the swapped subtraction. With size 0.5
            // and the centre at (0.5, 0.5), half is 0.25 and the point (0.75, 0.25) becomes (1,
            // 1), the upper right.
            glm::vec2 p{(uv.x - center.x) / half, (center.y - uv.y) / half};
            in = shape == MaskShape::Star    ? Star(p)
                 : shape == MaskShape::Heart ? Heart(p)
                 : shape == MaskShape::Bolt  ? Bolt(p)
                                             : Smiley(p);
            break;
        }
    }
    return in != invert;
}

namespace {
// Atomic because masks are drawn on the worker as well as on the frame's thread. It orders nothing
// else, so relaxed access is enough.
std::atomic<uint64_t> s_builds{0};

// Covers for every sample of one texture: what depends only on the description is worked out
// once, and a figure's samples outside the square round it (where none of the figures reaches)
// are free without asking the figure. The same answer as Covers for every point.
class Coverage {
public:
    explicit Coverage(const PatternMaskDescription& d) : m_d(d) {
        const float a = glm::radians(d.angle);
        m_cos = std::cos(a);
        m_sin = std::sin(a);
        m_half = std::max(d.size, 1e-3f) * 0.5f;
        m_figure = d.shape == MaskShape::Star || d.shape == MaskShape::Heart ||
                   d.shape == MaskShape::Bolt || d.shape == MaskShape::Smiley;
    }

    bool At(glm::vec2 uv) const {
        if (!m_figure) {
            // Dots, checks and waves have nothing prepared in the constructor, and Covers applies
            // `invert` for them itself.
            if (m_d.shape != MaskShape::Stripes) return m_d.Covers(uv);
            const float n = static_cast<float>(std::max(m_d.count, 1));
            const float x = (uv.x - 0.5f) * m_cos + (uv.y - 0.5f) * m_sin;
            return (Fract(x * n) < m_d.size) != m_d.invert;
        }
        const glm::vec2 p{(uv.x - m_d.center.x) / m_half, (m_d.center.y - uv.y) / m_half};
        // Outside the figure nothing is covered, and "not covered" with `invert` applied is simply
        // `invert`.
        if (std::abs(p.x) > FIGURE_REACH || std::abs(p.y) > FIGURE_REACH) return m_d.invert;
        const bool in = m_d.shape == MaskShape::Star    ? Star(p)
                        : m_d.shape == MaskShape::Heart ? Heart(p)
                        : m_d.shape == MaskShape::Bolt  ? Bolt(p)
                                                        : Smiley(p);
        return in != m_d.invert;
    }

private:
    // No figure reaches further than 1 from its centre along either axis (figure coordinates).
    static constexpr float FIGURE_REACH = 1.1f;
    // A reference, not a copy: the description has to outlive this object, as it does inside
    // Rasterise.
    const PatternMaskDescription& m_d;
    float m_cos = 1.0f, m_sin = 0.0f, m_half = 0.5f;
    bool m_figure = false;
};

// Coverage of every pixel, 2 x 2 samples each.
void Rasterise(const PatternMaskDescription& d, Engine::Texture2D& tex, Engine::Color ink,
               bool maskForm) {
    // Clamped here as well as in the field's range, because a description can also be set up in
    // code.
    const int res = std::clamp(d.resolution, 8, 2048);
    tex.Resize(res, res, {0, 0, 0, 0});
    uint8_t* px = tex.Data();
    const float inv = 1.0f / static_cast<float>(res);
    const Coverage coverage(d);
    // The picture's ink, worked out once.
    const uint8_t inkR = static_cast<uint8_t>(std::clamp(ink.r, 0.0f, 1.0f) * 255.0f + 0.5f);
    const uint8_t inkG = static_cast<uint8_t>(std::clamp(ink.g, 0.0f, 1.0f) * 255.0f + 0.5f);
    const uint8_t inkB = static_cast<uint8_t>(std::clamp(ink.b, 0.0f, 1.0f) * 255.0f + 0.5f);
    const float inkA = std::clamp(ink.a, 0.0f, 1.0f);
    for (int y = 0; y < res; ++y) {
        for (int x = 0; x < res; ++x) {
            int hits = 0;
            for (int s = 0; s < 4; ++s) {
                // The samples sit at a quarter and three quarters of the pixel on each axis: pixel
                // 0 is sampled at 0.25 and 0.75, pixel 1 at 1.25 and 1.75, each divided by the
                // resolution.
                glm::vec2 uv{
                    (static_cast<float>(x) + 0.25f + 0.5f * static_cast<float>(s % 2)) * inv,
                    (static_cast<float>(y) + 0.25f + 0.5f * static_cast<float>(s / 2)) * inv};
                hits += coverage.At(uv) ? 1 : 0;
            }
            // Whole-number steps: 0 to 4 hits give 0, 63, 127, 191 and 255.
            const uint8_t cover = static_cast<uint8_t>(hits * 255 / 4);
            uint8_t* p = px + (static_cast<size_t>(y) * res + x) * 4;
            if (maskForm) {
                // Mask form keeps the cover in the colour channels and leaves alpha full
                // everywhere.
                p[0] = p[1] = p[2] = cover;
                p[3] = 255;
            } else {
                // The ink colour is written even where nothing is covered, so smoothing between
                // neighbouring pixels does not draw a dark rim round the shape. Cover goes into
                // alpha alone: 127 with ink alpha 0.5 gives 64.
                p[0] = inkR;
                p[1] = inkG;
                p[2] = inkB;
                p[3] = static_cast<uint8_t>(cover * inkA + 0.5f);
            }
        }
    }
    tex.MarkChanged();
    s_builds.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

uint64_t MaskBuildCount() {
    return s_builds.load(std::memory_order_relaxed);
}

std::shared_ptr<Engine::Texture2D> MakeMaskTexture(const PatternMaskDescription& description) {
    auto tex = std::make_shared<Engine::Texture2D>();
    // The empty ink is ignored in mask form.
    Rasterise(description, *tex, {}, true);
    return tex;
}

std::shared_ptr<Engine::Sprite> MakeMaskSprite(const PatternMaskDescription& description) {
    PatternMaskDescription small = description;
    // Caps the picture at 128 pixels a side to save drawing time. The shape looks the same, since
    // its measures are fractions of the texture or of a repeat, not pixels.
    small.resolution = std::min(description.resolution, 128);
    auto tex = std::make_shared<Engine::Texture2D>();
    Rasterise(small, *tex, description.pictureColor, false);
    return Engine::Sprite::FromTexture(tex);
}

}  // namespace Orvane::PrintSystem::Patterns
