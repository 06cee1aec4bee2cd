#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"
#include "engine/paint/DecalPainter.h"
#include "engine/paint/PaintableTexture.h"
#include "engine/render/Renderer.h"

namespace Engine {

ENGINE_REGISTER(PaintableTexture) {
    t.Field("slot", &PaintableTexture::slot);
    t.Field("size", &PaintableTexture::size);
    t.Field("depth", &PaintableTexture::depth);
    t.Field("localMask", &PaintableTexture::localMask);
}

ENGINE_REGISTER(DecalPainter) {
    t.Field("color", &DecalPainter::color);
    t.Field("radius", &DecalPainter::radius);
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

void PaintableTexture::SetSlotLookup(SlotLookup lookup) { s_lookup = lookup ? lookup : &RendererSlot; }

const std::vector<PaintableTexture*>& PaintableTexture::Active() { return ActiveList(); }

void PaintableTexture::OnEnable() { ActiveList().push_back(this); }

void PaintableTexture::OnDisable() { std::erase(ActiveList(), this); }

std::shared_ptr<Texture2D> PaintableTexture::Target() {
    if (m_target) return m_target;
    return s_lookup ? s_lookup(GetGameObject(), slot) : nullptr;
}

bool PaintableTexture::WorldToSurface(const glm::vec3& world, glm::vec2& uv, float& height) const {
    glm::vec3 local = GetTransform().InverseTransformPoint(world);
    if (size.x <= 0 || size.y <= 0) return false;
    uv = {local.x / size.x + 0.5f, 0.5f - local.z / size.y};
    height = local.y;
    return std::fabs(local.y) <= depth && uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1;
}

void PaintableTexture::Stamp(const glm::vec2& uv, float radius, const Color& color) {
    std::shared_ptr<Texture2D> tex = Target();
    if (!tex || tex->Width() == 0 || tex->Height() == 0) return;
    const int w = tex->Width(), h = tex->Height();
    // The disc is round on the surface, so its pixel radius may differ along u and v.
    const float rx = radius / size.x * w, ry = radius / size.y * h;
    const float cx = uv.x * w, cy = uv.y * h;
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - rx))), x1 = std::min(w - 1, static_cast<int>(std::ceil(cx + rx)));
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - ry))), y1 = std::min(h - 1, static_cast<int>(std::ceil(cy + ry)));
    const Texture2D* mask = localMask.get();
    uint8_t* px = tex->Data();
    const float sr = std::clamp(color.r, 0.0f, 1.0f) * 255.0f, sg = std::clamp(color.g, 0.0f, 1.0f) * 255.0f,
                sb = std::clamp(color.b, 0.0f, 1.0f) * 255.0f;
    bool changed = false;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
            float d2 = dx * dx + dy * dy;
            if (d2 > 1.0f) continue;
            // A soft rim one pixel wide keeps strokes smooth.
            float edge = std::clamp((1.0f - std::sqrt(d2)) * std::min(rx, ry), 0.0f, 1.0f);
            float allow = 1.0f;
            if (mask && mask->Width() > 0) {
                int mx = std::min(mask->Width() - 1, static_cast<int>((x + 0.5f) / w * mask->Width()));
                int my = std::min(mask->Height() - 1, static_cast<int>((y + 0.5f) / h * mask->Height()));
                const uint8_t* m = mask->Data() + (static_cast<size_t>(my) * mask->Width() + mx) * 4;
                allow = (m[0] / 255.0f) * (m[3] / 255.0f);
            }
            float k = edge * allow * std::clamp(color.a, 0.0f, 1.0f);
            if (k <= 0.0f) continue;
            uint8_t* p = px + (static_cast<size_t>(y) * w + x) * 4;
            p[0] = static_cast<uint8_t>(p[0] + (sr - p[0]) * k + 0.5f);
            p[1] = static_cast<uint8_t>(p[1] + (sg - p[1]) * k + 0.5f);
            p[2] = static_cast<uint8_t>(p[2] + (sb - p[2]) * k + 0.5f);
            p[3] = static_cast<uint8_t>(std::max<float>(p[3], 255.0f * k));
            changed = true;
        }
    }
    if (changed) tex->MarkChanged();
}

void PaintableTexture::Stroke(const glm::vec2& a, const glm::vec2& b, float radius, const Color& color) {
    // Discs a quarter radius apart overlap enough that no gap shows between them.
    glm::vec2 d = (b - a) * size;
    float length = std::sqrt(d.x * d.x + d.y * d.y);
    int steps = std::max(1, static_cast<int>(std::ceil(length / std::max(radius * 0.25f, 1e-4f))));
    steps = std::min(steps, 4096);
    for (int i = 1; i <= steps; ++i) Stamp(a + (b - a) * (static_cast<float>(i) / steps), radius, color);
}

void DecalPainter::LateUpdate() {
    const glm::vec3 at = GetTransform().Position();
    for (PaintableTexture* surface : PaintableTexture::Active()) {
        if (&surface->GetWorld() != &GetWorld()) continue;
        glm::vec2 uv;
        float height;
        Last& last = m_last[surface];
        if (last.surface.Get() != surface) last = {surface, {}, false};
        if (!surface->WorldToSurface(at, uv, height)) {
            last.valid = false;
            continue;
        }
        if (last.valid)
            surface->Stroke(last.uv, uv, radius, color);
        else
            surface->Stamp(uv, radius, color);
        last.uv = uv;
        last.valid = true;
    }
}

void DecalPainter::OnDisable() { m_last.clear(); }

}  // namespace Engine
