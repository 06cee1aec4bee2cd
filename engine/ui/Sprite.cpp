#include "engine/ui/Sprite.h"

#include "engine/data/LoadContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace Engine {

namespace {

// Procedural corner textures are drawn at two texture pixels per canvas unit so that corners
// stay smooth on screens larger than the reference.
constexpr float PROCEDURAL_PPU = 2.0f;
// The side every GLES 3.0 device can hold; a sprite texture beyond it could not be drawn there.
constexpr int MAX_TEXTURE_SIDE = 2048;

using Coverage = float (*)(float x, float y, int size, const float* params);
// A bound of a shape's signed distance in texture pixels (negative inside): 1-Lipschitz, and
// inside exactly where the coverage is 1.
using Distance = float (*)(float x, float y, int size, const float* params);

// A white texture whose alpha is the coverage function sampled at pixel centres (4x4 samples).
// With a distance, pixels whose every sample is on the same side of the edge (the centre more
// than a pixel from it; the samples are within 0.53 px of the centre) are filled without
// sampling: the same bytes, for a fraction of the work in large sprites.
std::shared_ptr<Texture2D> Rasterize(int size, Coverage coverage, const float* params,
                                     Distance distance = nullptr) {
    auto tex = std::make_shared<Texture2D>(size, size, Color{1, 1, 1, 0});
    uint8_t* px = tex->Data();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t& alpha = px[(static_cast<size_t>(y) * size + x) * 4 + 3];
            if (distance) {
                const float d = distance(x + 0.5f, y + 0.5f, size, params);
                if (d < -1.0f) {
                    alpha = 255;
                    continue;
                }
                if (d > 1.0f) {
                    alpha = 0;
                    continue;
                }
            }
            float sum = 0.0f;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    sum += coverage(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f, size, params);
            alpha = static_cast<uint8_t>(std::clamp(sum / 16.0f, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    tex->MarkChanged();
    return tex;
}

float RoundedRectDistance(float x, float y, int size, const float* p) {
    float r = p[0], h = size * 0.5f;
    glm::vec2 q = glm::abs(glm::vec2(x, y) - glm::vec2(h)) - glm::vec2(h - r);
    return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float RoundedRectCoverage(float x, float y, int size, const float* p) {
    return RoundedRectDistance(x, y, size, p) <= 0.0f ? 1.0f : 0.0f;
}

float RingDistance(float x, float y, int size, const float* p) {
    float h = size * 0.5f;
    float d = glm::length(glm::vec2(x, y) - glm::vec2(h));
    return std::max(d - h, h * (1.0f - p[0]) - d);
}

float RingCoverage(float x, float y, int size, const float* p) {
    float h = size * 0.5f;
    float d = glm::length(glm::vec2(x, y) - glm::vec2(h));
    return d <= h && d >= h * (1.0f - p[0]) ? 1.0f : 0.0f;
}

// An upward arrow in a unit square; p[0] is the direction as quarter turns clockwise.
float ArrowCoverage(float x, float y, int size, const float* p) {
    float u = x / size, v = y / size;
    for (int i = 0; i < static_cast<int>(p[0]); ++i) {  // rotate the sample back to "up"
        float t = u;
        u = v;
        v = 1.0f - t;
    }
    if (v >= 0.06f && v <= 0.52f) {  // head: apex at the top, base across the middle
        float half = 0.44f * (v - 0.06f) / 0.46f;
        return std::abs(u - 0.5f) <= half ? 1.0f : 0.0f;
    }
    if (v > 0.52f && v <= 0.94f) return std::abs(u - 0.5f) <= 0.16f ? 1.0f : 0.0f;  // shaft
    return 0.0f;
}

// --- The hand of a software cursor ------------------------------------------------------------
// A pointing hand drawn from rounded parts, each filled and outlined, back to front, so the
// curled fingers and the cuff keep their own outlines over the palm. Parts are placed in a frame
// whose origin is the tip of the index finger, y running down the finger; the frame is tilted a
// little and put at the texture's top-left corner, where a cursor has its hot spot.

struct HandPart {
    enum Kind { Capsule, Box } kind;
    glm::vec2 a, b;  // capsule: the segment; box: centre and half extent
    float radius;    // capsule radius; box corner radius
    float shade;     // grey level of the fill (the sprite is tinted by its image colour)
};

float HandPartDistance(const HandPart& part, glm::vec2 p) {
    if (part.kind == HandPart::Capsule) {
        const glm::vec2 ab = part.b - part.a;
        const float h = std::clamp(glm::dot(p - part.a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
        return glm::length(p - part.a - ab * h) - part.radius;
    }
    const glm::vec2 q = glm::abs(p - part.a) - (part.b - glm::vec2(part.radius));
    return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) -
           part.radius;
}

std::vector<HandPart> HandParts(bool pressed) {
    // Pressed: the index finger bends towards the screen, so less of it shows.
    const float fingerTop = pressed ? 0.19f : 0.075f;
    return {
        {HandPart::Box, {0.17f, 0.87f}, {0.155f, 0.07f}, 0.03f, 0.78f},       // cuff
        {HandPart::Box, {0.17f, 0.60f}, {0.19f, 0.17f}, 0.09f, 1.0f},         // palm
        {HandPart::Capsule, {0.37f, 0.47f}, {0.37f, 0.52f}, 0.055f, 1.0f},    // little finger
        {HandPart::Capsule, {0.27f, 0.43f}, {0.27f, 0.49f}, 0.065f, 1.0f},    // ring finger
        {HandPart::Capsule, {0.15f, 0.40f}, {0.15f, 0.47f}, 0.07f, 1.0f},     // middle finger
        {HandPart::Capsule, {0.0f, fingerTop}, {0.0f, 0.46f}, 0.075f, 1.0f},  // index finger
        {HandPart::Capsule, {0.10f, 0.69f}, {-0.07f, 0.55f}, 0.065f, 1.0f},   // thumb
    };
}

std::shared_ptr<Texture2D> RasterizeHand(int size, bool pressed) {
    constexpr float OUTLINE = 0.035f;  // of the texture size
    constexpr float OUTLINE_SHADE = 0.12f;
    constexpr float TILT = 0.31f;  // radians the finger leans from the vertical
    const glm::vec2 tip{0.09f, 0.045f};
    const glm::vec2 across{std::cos(TILT), -std::sin(TILT)}, along{std::sin(TILT), std::cos(TILT)};
    const std::vector<HandPart> parts = HandParts(pressed);
    auto tex = std::make_shared<Texture2D>(size, size, Color{1, 1, 1, 0});
    uint8_t* px = tex->Data();
    // The distances are true distances, so no sample (within 0.53 px of the centre) is
    // classed differently from the centre when every part's edge and outline are farther than
    // that from it: such a pixel takes the centre's shade for all its 16 samples, the same
    // result for a sixteenth of the work (most of the texture).
    const float sure = 0.54f / static_cast<float>(size);
    // The shade of a sample (-1 outside); `margin`, when asked for, gets how far the nearest
    // edge or outline is.
    auto classify = [&](glm::vec2 q, float* margin) {
        const glm::vec2 p{glm::dot(q - tip, across), glm::dot(q - tip, along)};
        float shade = -1.0f;  // the last part over the sample decides
        for (const HandPart& part : parts) {
            const float d = HandPartDistance(part, p);
            if (margin) *margin = std::min({*margin, std::abs(d), std::abs(d - OUTLINE)});
            if (d < 0.0f)
                shade = part.shade;
            else if (d < OUTLINE)
                shade = OUTLINE_SHADE;
        }
        return shade;
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float covered = 0.0f, grey = 0.0f;
            float margin = std::numeric_limits<float>::max();
            const float centre = classify({(x + 0.5f) / size, (y + 0.5f) / size}, &margin);
            if (margin > sure) {
                if (centre >= 0.0f) {
                    covered = 16.0f;
                    grey = 16.0f * centre;
                }
            } else {
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        const float shade = classify(
                            {(x + (sx + 0.5f) / 4.0f) / size, (y + (sy + 0.5f) / 4.0f) / size},
                            nullptr);
                        if (shade < 0.0f) continue;
                        covered += 1.0f;
                        grey += shade;
                    }
            }
            uint8_t* out = px + (static_cast<size_t>(y) * size + x) * 4;
            const uint8_t g = static_cast<uint8_t>(
                std::clamp(covered > 0.0f ? grey / covered : 1.0f, 0.0f, 1.0f) * 255.0f + 0.5f);
            out[0] = out[1] = out[2] = g;
            out[3] = static_cast<uint8_t>(covered / 16.0f * 255.0f + 0.5f);
        }
    tex->MarkChanged();
    return tex;
}

// The side of the texture a description draws: a rounded rectangle's corner twice plus a
// margin, 256 for the thin lines of a ring, 128 for the other shapes.
double TextureSide(const std::string& shape, float radius) {
    if (shape == "roundedRect")
        return std::ceil(static_cast<double>(radius) * PROCEDURAL_PPU) * 2.0 + 4.0;
    return shape == "ring" ? 256.0 : 128.0;
}

// Bytes of all the textures in the cache, held under the scene budget.
size_t s_cacheBytes = 0;
size_t s_budgetBytes = SceneBudgets::MAX_SPRITE_TEXTURE_BYTES;

std::map<std::string, std::shared_ptr<Sprite>>& Cache() {
    static std::map<std::string, std::shared_ptr<Sprite>> s_cache;
    return s_cache;
}

int ArrowTurns(std::string_view direction) {
    if (direction == "up") return 0;
    if (direction == "right") return 1;
    if (direction == "down") return 2;
    if (direction == "left") return 3;
    return -1;
}

}  // namespace

glm::vec4 Sprite::UV() const {
    if (!texture || texture->Width() == 0 || texture->Height() == 0) return {0, 0, 1, 1};
    float w = static_cast<float>(texture->Width()), h = static_cast<float>(texture->Height());
    return {rect.x / w, rect.y / h, (rect.x + rect.z) / w, (rect.y + rect.w) / h};
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture2D> texture, glm::vec4 rect,
                                            glm::vec4 border) {
    auto s = std::make_shared<Sprite>();
    if (rect.z <= 0 || rect.w <= 0)
        rect = {0, 0, texture ? texture->Width() : 0, texture ? texture->Height() : 0};
    s->texture = std::move(texture);
    s->rect = rect;
    s->border = border;
    return s;
}

std::shared_ptr<Sprite> Sprite::RoundedRect(float radius) {
    std::string why;
    return FromDescription({{"shape", "roundedRect"}, {"radius", radius}}, why);
}
std::shared_ptr<Sprite> Sprite::Circle() {
    std::string why;
    return FromDescription({{"shape", "circle"}}, why);
}
std::shared_ptr<Sprite> Sprite::Ring(float thickness) {
    std::string why;
    return FromDescription({{"shape", "ring"}, {"thickness", thickness}}, why);
}
std::shared_ptr<Sprite> Sprite::Arrow(std::string_view direction) {
    std::string why;
    return FromDescription({{"shape", "arrow"}, {"direction", direction}}, why);
}

std::shared_ptr<Sprite> Sprite::FromDescription(const nlohmann::json& j, std::string& why) {
    if (!j.is_object() || !j.contains("shape") || !j["shape"].is_string()) {
        why =
            "expected {\"shape\": \"roundedRect\" | \"circle\" | \"ring\" | \"arrow\" | \"hand\", "
            "...}";
        return nullptr;
    }
    const std::string shape = j["shape"].get<std::string>();
    // Each shape's parameters with their defaults; anything else in the object is a mistake.
    nlohmann::json canonical = {{"shape", shape}};
    auto number = [&](const char* key, float def, float lo, float hi, float& out) {
        out = def;
        if (!j.contains(key)) return true;
        if (!j[key].is_number() || j[key].get<float>() < lo || j[key].get<float>() > hi) {
            why = std::string("\"") + key + "\" of a " + shape + " sprite is a number from " +
                  nlohmann::json(lo).dump() + " to " + nlohmann::json(hi).dump();
            return false;
        }
        out = j[key].get<float>();
        return true;
    };
    std::vector<std::string> allowed{"shape"};
    float radius = 0, thickness = 0;
    std::string direction = "up";
    std::string pose = "point";
    if (shape == "roundedRect") {
        allowed.push_back("radius");
        // A rounded rectangle draws a texture of about twice its radius square, one per radius:
        // 128 is twice the roundest panel of the shipped UI and keeps fifty of them in a few MB.
        if (!number("radius", 24.0f, 0.0f, 128.0f, radius)) return nullptr;
        canonical["radius"] = radius;
    } else if (shape == "circle") {
    } else if (shape == "ring") {
        allowed.push_back("thickness");
        if (!number("thickness", 0.2f, 0.01f, 1.0f, thickness)) return nullptr;
        canonical["thickness"] = thickness;
    } else if (shape == "arrow") {
        allowed.push_back("direction");
        if (j.contains("direction")) {
            if (!j["direction"].is_string() || ArrowTurns(j["direction"].get<std::string>()) < 0) {
                why = "\"direction\" of an arrow sprite is \"up\", \"down\", \"left\" or \"right\"";
                return nullptr;
            }
            direction = j["direction"].get<std::string>();
        }
        canonical["direction"] = direction;
    } else if (shape == "hand") {
        allowed.push_back("pose");
        if (j.contains("pose")) {
            if (!j["pose"].is_string() || (j["pose"].get<std::string>() != "point" &&
                                           j["pose"].get<std::string>() != "press")) {
                why = "\"pose\" of a hand sprite is \"point\" or \"press\"";
                return nullptr;
            }
            pose = j["pose"].get<std::string>();
        }
        canonical["pose"] = pose;
    } else {
        why = "unknown sprite shape \"" + shape +
              "\"; expected \"roundedRect\", \"circle\", \"ring\", \"arrow\" or \"hand\"";
        return nullptr;
    }
    for (auto& [key, value] : j.items())
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
            std::string list;
            for (size_t i = 1; i < allowed.size(); ++i) list += (i > 1 ? ", " : "") + allowed[i];
            why = "unknown key \"" + key + "\" for a " + shape + " sprite" +
                  (list.empty() ? " (it takes no parameters)" : " (it takes " + list + ")");
            return nullptr;
        }

    // The texture's side, known before anything is drawn: a description too large or over the
    // budget costs nothing. Worked out in doubles before any int.
    const double sideWanted = TextureSide(shape, radius);
    if (shape == "roundedRect") {
        if (!(sideWanted <= MAX_TEXTURE_SIDE)) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "a roundedRect sprite of radius %g needs a texture of %.0f px a side, "
                          "more than the %d px a texture can have; use a radius of at most %g",
                          static_cast<double>(radius), sideWanted, MAX_TEXTURE_SIDE,
                          static_cast<double>((MAX_TEXTURE_SIDE - 4) / 2) /
                              static_cast<double>(PROCEDURAL_PPU));
            why = line;
            return nullptr;
        }
    }
    std::string key = canonical.dump();
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    const int side = static_cast<int>(sideWanted);
    const size_t bytes = static_cast<size_t>(side) * static_cast<size_t>(side) * 4;
    if (s_cacheBytes + bytes > s_budgetBytes) DropUnused();  // sprites no scene holds go first
    if (s_cacheBytes + bytes > s_budgetBytes) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "the procedural sprites would need more than %.1f MB of textures, their "
                      "budget; use fewer different sprite descriptions (radii, thicknesses)",
                      static_cast<double>(s_budgetBytes) / (1 << 20));
        why = line;
        return nullptr;
    }
    s_cacheBytes += bytes;

    auto s = std::make_shared<Sprite>();
    s->m_description = canonical;
    if (shape == "roundedRect") {
        float rpx = radius * PROCEDURAL_PPU;
        float border = std::ceil(rpx);
        float params[1] = {rpx};
        s->texture = Rasterize(side, RoundedRectCoverage, params, RoundedRectDistance);
        s->border = glm::vec4(border);
        s->pixelsPerUnit = PROCEDURAL_PPU;
    } else if (shape == "circle") {
        float params[1] = {1.0f};
        s->texture = Rasterize(side, RingCoverage, params, RingDistance);
    } else if (shape == "ring") {
        float params[1] = {thickness};
        s->texture = Rasterize(side, RingCoverage, params, RingDistance);
    } else if (shape == "hand") {
        s->texture = RasterizeHand(side, pose == "press");
    } else {
        float params[1] = {static_cast<float>(ArrowTurns(direction))};
        s->texture = Rasterize(side, ArrowCoverage, params);
    }
    s->rect = {0, 0, s->texture->Width(), s->texture->Height()};
    cache.emplace(std::move(key), s);
    return s;
}

size_t Sprite::SetTextureBudget(size_t bytes) {
    return std::exchange(s_budgetBytes, bytes);
}

void Sprite::DropUnused() {
    auto& cache = Cache();
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->second.use_count() == 1) {
            const Texture2D& t = *it->second->texture;
            s_cacheBytes -= static_cast<size_t>(t.Width()) * static_cast<size_t>(t.Height()) * 4;
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}

size_t Sprite::TextureBytes() {
    return s_cacheBytes;
}

void Codec<std::shared_ptr<Sprite>>::Read(const Json& v, std::shared_ptr<Sprite>& out,
                                          LoadContext& ctx, const std::string& ptr) {
    out.reset();
    if (v.is_null()) return;
    std::string why;
    out = Sprite::FromDescription(v, why);
    if (!out) ctx.Error(ptr, why + ", got " + codec::Describe(v));
}

Json Codec<std::shared_ptr<Sprite>>::Write(const std::shared_ptr<Sprite>& s, DumpContext&) {
    if (!s) return nullptr;
    if (!s->Description().is_null()) return s->Description();
    return "(sprite of a texture made at run time)";
}

}  // namespace Engine
