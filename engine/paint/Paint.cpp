/*
 * Blends a tool's colour into the pixels of the flat surfaces it passes over. Each LateUpdate
 * projects the tool's two ends onto the enabled surfaces of its world, then sweeps from the ends
 * kept from the previous frame, or stamps once where the tool has just arrived. Stamps, strokes
 * and sweeps all end in StampSegment, the one place that writes pixels, which asks Target for the
 * texture every time. Surfaces reach the tool through a shared static list that they join on
 * enable and leave on disable.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"
#include "engine/paint/DecalPainter.h"
#include "engine/paint/PaintableTexture.h"
#include "engine/render/Renderer.h"

namespace Engine {

ENGINE_REGISTER(PaintableTexture) {
    t.Field("slot", &PaintableTexture::slot);
    // SurfacePoint divides by size, hence a lower bound above zero. A depth of 0 leaves just
    // points exactly in the plane within reach.
    t.Field("size", &PaintableTexture::size).Range(0.001, 100);
    t.Field("depth", &PaintableTexture::depth).Range(0, 100);
    t.Field("localMask", &PaintableTexture::localMask);
}

namespace {
std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}
void CheckDecal(const DecalPainter& d, ValidationReport& r) {
    // The negated comparisons refuse NaN too, since NaN fails every ordering test.
    if (!(d.radius > 0.0f))
        r.Error("radius",
                "a decal's radius is metres on the surface and must be greater than 0, got " +
                    Number(d.radius));
    if (!(d.length >= 0.0f))
        r.Error("length",
                "a decal's length is metres along its Z axis and must be 0 (a disc) or more, got " +
                    Number(d.length));
}
}  // namespace

ENGINE_REGISTER(DecalPainter) {
    t.Field("color", &DecalPainter::color);
    t.Field("radius", &DecalPainter::radius).Range(0, 100);
    t.Field("length", &DecalPainter::length).Range(0, 1000);
    t.Validate(&CheckDecal);
}

namespace {
// The renderer's own material instance holds the texture the object shows.
std::shared_ptr<Texture2D> RendererSlot(GameObject& object, const std::string& slot) {
    Renderer* renderer = object.GetComponent<Renderer>();
    return renderer && renderer->material ? renderer->GetMaterial().GetTexture(slot) : nullptr;
}
PaintableTexture::SlotLookup s_lookup = &RendererSlot;
std::vector<PaintableTexture*>& ActiveList() {
    static std::vector<PaintableTexture*> s_active;
    return s_active;
}
}  // namespace

void PaintableTexture::SetSlotLookup(SlotLookup lookup) {
    s_lookup = lookup ? lookup : &RendererSlot;
}

const std::vector<PaintableTexture*>& PaintableTexture::Active() {
    return ActiveList();
}

void PaintableTexture::OnEnable() {
    ActiveList().push_back(this);
}

void PaintableTexture::OnDisable() {
    std::erase(ActiveList(), this);
}

std::shared_ptr<Texture2D> PaintableTexture::Target() {
    if (m_target) return m_target;
    return s_lookup ? s_lookup(GetGameObject(), slot) : nullptr;
}

// Local z is negated so that v grows towards -Z. With size (2, 4), local (0.5, 0, 1) gives u =
// 0.5/2 + 0.5 = 0.75 and v = 0.5 - 1/4 = 0.25.
glm::vec2 PaintableTexture::SurfacePoint(const glm::vec3& world, float& height) const {
    const glm::vec3 local = GetTransform().InverseTransformPoint(world);
    height = local.y;
    return {local.x / size.x + 0.5f, 0.5f - local.z / size.y};
}

bool PaintableTexture::WorldToSurface(const glm::vec3& world, glm::vec2& uv, float& height) const {
    if (size.x <= 0 || size.y <= 0) return false;
    uv = SurfacePoint(world, height);
    return std::fabs(height) <= depth && uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1;
}

void PaintableTexture::Stamp(const glm::vec2& uv, float radius, const Color& color) {
    StampSegment(uv, uv, radius, color);
}

void PaintableTexture::StampSegment(const glm::vec2& a, const glm::vec2& b, float radius,
                                    const Color& color) {
    std::shared_ptr<Texture2D> tex = Target();
    if (!tex || tex->Width() == 0 || tex->Height() == 0) return;
    if (!(radius > 0.0f) || size.x <= 0 || size.y <= 0) return;
    const int w = tex->Width(), h = tex->Height();
    // Distances are measured on the surface, in metres, so the footprint keeps its shape
    // whatever the texture's aspect; pixels per metre may differ along u and v.
    const glm::vec2 perMetre(w / size.x, h / size.y);
    const glm::vec2 pa = a * glm::vec2(w, h), pb = b * glm::vec2(w, h);  // pixels
    const glm::vec2 reach = radius * perMetre;
    const glm::vec2 lo = glm::min(pa, pb) - reach, hi = glm::max(pa, pb) + reach;
    const int x0 = std::max(0, static_cast<int>(std::floor(lo.x))),
              x1 = std::min(w - 1, static_cast<int>(std::ceil(hi.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(lo.y))),
              y1 = std::min(h - 1, static_cast<int>(std::ceil(hi.y)));
    if (x0 > x1 || y0 > y1) return;
    const glm::vec2 ma = pa / perMetre, ab = (pb - pa) / perMetre;  // metres
    const float abLength2 = glm::dot(ab, ab);
    // The coarser axis sets the rim, so it spans at least one pixel along both axes.
    const float rimPixels = std::min(perMetre.x, perMetre.y);
    const Texture2D* mask = localMask.get();
    uint8_t* px = tex->Data();
    const float sr = std::clamp(color.r, 0.0f, 1.0f) * 255.0f,
                sg = std::clamp(color.g, 0.0f, 1.0f) * 255.0f,
                sb = std::clamp(color.b, 0.0f, 1.0f) * 255.0f;
    bool changed = false;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const glm::vec2 q = glm::vec2(x + 0.5f, y + 0.5f) / perMetre - ma;
            // Nearest point of the segment: clamping t rounds the ends, and a disc, whose ab is
            // zero, skips the division. With ab (2, 0) and q (3, 1), 6/4 clamps to 1 and the
            // offset is (1, 1).
            const float t =
                abLength2 > 0.0f ? std::clamp(glm::dot(q, ab) / abLength2, 0.0f, 1.0f) : 0.0f;
            const glm::vec2 off = q - ab * t;
            const float d2 = glm::dot(off, off);
            if (d2 > radius * radius) continue;
            // A soft rim one pixel wide keeps strokes smooth.
            float edge = std::clamp((radius - std::sqrt(d2)) * rimPixels, 0.0f, 1.0f);
            float allow = 1.0f;
            if (mask && mask->Width() > 0) {
                // The mask may differ in resolution, so its nearest texel is read: pixel 100 of
                // 256 falls on 100.5/256*64, texel 25 of a 64 wide mask.
                int mx =
                    std::min(mask->Width() - 1, static_cast<int>((x + 0.5f) / w * mask->Width()));
                int my =
                    std::min(mask->Height() - 1, static_cast<int>((y + 0.5f) / h * mask->Height()));
                const uint8_t* m =
                    mask->Data() + (static_cast<size_t>(my) * mask->Width() + mx) * 4;
                allow = (m[0] / 255.0f) * (m[3] / 255.0f);
            }
            float k = edge * allow * std::clamp(color.a, 0.0f, 1.0f);
            if (k <= 0.0f) continue;
            uint8_t* p = px + (static_cast<size_t>(y) * w + x) * 4;
            // Moves each channel by k towards the colour; the 0.5 rounds to nearest, so 100
            // towards 255 at k 0.5 becomes 178. Overlapping stamps compound, so a translucent
            // colour grows denser with repeated passes.
            p[0] = static_cast<uint8_t>(p[0] + (sr - p[0]) * k + 0.5f);
            p[1] = static_cast<uint8_t>(p[1] + (sg - p[1]) * k + 0.5f);
            p[2] = static_cast<uint8_t>(p[2] + (sb - p[2]) * k + 0.5f);
            // Alpha rises to the strongest coverage so far and is never lowered.
            p[3] = static_cast<uint8_t>(std::max<float>(p[3], 255.0f * k));
            changed = true;
        }
    }
    if (changed) tex->MarkChanged();
}

void PaintableTexture::Stroke(const glm::vec2& a, const glm::vec2& b, float radius,
                              const Color& color) {
    SweepSegment(a, a, b, b, radius, color);
}

void PaintableTexture::SweepSegment(const glm::vec2& fromA, const glm::vec2& fromB,
                                    const glm::vec2& toA, const glm::vec2& toB, float radius,
                                    const Color& color) {
    if (!(radius > 0.0f)) return;
    // Footprints a quarter radius apart overlap enough that no gap shows between them.
    const glm::vec2 da = (toA - fromA) * size, db = (toB - fromB) * size;
    // The faster end sets the spacing, so a bar turning about one end is still stepped finely
    // enough at the other.
    const float moved = std::max(glm::length(da), glm::length(db));
    // With radius 0.08 a step is 0.02 metres, so 0.09 metres takes 5 stamps. A tool at rest still
    // gets one stamp per frame.
    int steps = std::max(1, static_cast<int>(std::ceil(moved / std::max(radius * 0.25f, 1e-4f))));
    steps = std::min(steps, 4096);
    // Starts at 1 because LateUpdate painted the starting footprint in the previous frame; k
    // reaches 1 at the end.
    for (int i = 1; i <= steps; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(steps);
        StampSegment(fromA + (toA - fromA) * k, fromB + (toB - fromB) * k, radius, color);
    }
}

void DecalPainter::LateUpdate() {
    if (!(radius > 0.0f)) return;  // refused at load; a radius set at run time paints nothing
    const Transform& t = GetTransform();
    const glm::vec3 centre = t.Position();
    // Length follows the tool's world z scale, radius does not: length 0.4 at scale 2 puts the
    // ends 0.4 metres from the centre.
    const glm::vec3 half =
        length > 0.0f ? t.Forward() * (0.5f * length * t.LossyScale().z) : glm::vec3(0.0f);
    for (PaintableTexture* surface : PaintableTexture::Active()) {
        if (&surface->GetWorld() != &GetWorld()) continue;
        Last& last = m_last[surface];
        if (last.surface.Get() != surface) last = {surface, {}, {}, false};
        const glm::vec2 size = surface->size;
        float height = 0.0f, ignored = 0.0f;
        // Only the centre's height is tested against depth; the ends' heights are dropped, so a
        // tilted bar is judged by its middle.
        const glm::vec2 mid = surface->SurfacePoint(centre, height);
        const glm::vec2 a = surface->SurfacePoint(centre - half, ignored);
        const glm::vec2 b = surface->SurfacePoint(centre + half, ignored);
        // Within reach: close enough above or below, and the footprint touches the area.
        const glm::vec2 pad = glm::vec2(radius) / glm::max(size, glm::vec2(1e-6f));
        const glm::vec2 lo = glm::min(a, b) - pad, hi = glm::max(a, b) + pad;
        // A bar may hang over the border, while a disc needs its centre inside. The padded box is
        // a quick test; StampSegment clips the pixels.
        const bool over = size.x > 0 && size.y > 0 && std::fabs(height) <= surface->depth &&
                          hi.x >= 0 && lo.x <= 1 && hi.y >= 0 && lo.y <= 1 &&
                          (length > 0.0f || (mid.x >= 0 && mid.x <= 1 && mid.y >= 0 && mid.y <= 1));
        if (!over) {
            // Breaks the path, so coming back elsewhere stamps afresh instead of dragging a streak
            // across the gap.
            last.valid = false;
            continue;
        }
        if (last.valid)
            surface->SweepSegment(last.a, last.b, a, b, radius, color);
        else
            surface->StampSegment(a, b, radius, color);
        last.a = a;
        last.b = b;
        last.valid = true;
    }
}

void DecalPainter::OnDisable() {
    // Otherwise a tool enabled again would sweep from where it was switched off.
    m_last.clear();
}

}  // namespace Engine
