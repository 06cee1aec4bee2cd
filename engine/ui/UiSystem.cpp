/*
 * Lays out the UI canvases, turns them, world sprites, world texts and held joysticks into a list
 * of quads, and routes pointer presses to buttons. A layout pass walks the sorted canvases depth
 * first, gives the RectTransforms it reaches a screen rectangle and collects those that take
 * presses; a build is the same pass with drawing switched on, followed by the world quads and the
 * sticks under no canvas. The Input phase routes the pointer, and the Render phase builds the list
 * unless that frame already has one. Hit testing is only as current as the last layout, so click
 * code lays out first or compares pass counters. Layout works in canvas units with y up, while
 * screen rectangles, quads and the pointer use pixels with y down.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/AssetDatabase.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/WorldDisplay.h"

namespace Engine {

// The space one element lays its children out in, and how it maps to the screen.
struct UiSystem::Frame {
    glm::vec2 min{0.0f}, max{0.0f};  // the element's rectangle, canvas units, y up
    glm::vec2 pivot{0.0f};           // its pivot in the same units
    glm::vec2 offset{0.0f};          // layout units -> screen pixels (y up): offset + scale * p
    glm::vec2 scale{1.0f};
    float canvasScale = 1.0f;
    Canvas* canvas = nullptr;
    const Transform* transform = nullptr;  // children whose Transform parent is this are synced
};

namespace {

// %g drops trailing zeros, so 40.0f prints as "40" and 12.5f as "12.5" in error messages.
std::string FormatNumber(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

const std::vector<std::string> DEFAULT_FONTS = {
    "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

// Registering the same item twice leaves one entry; a second one would draw or update it twice per
// frame.
template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace

UiSystem::UiSystem(World& world) : m_world(world), m_input(world.GetService<Input>()) {
    // Made after the input service, so the input phase reaches it once the pointer is read.
    world.Subscribe(FramePhase::Input, this);
    world.Subscribe(FramePhase::Render, this);
    m_drawList.screen.reserve(256);
    m_drawList.world.reserve(64);
    m_hitTargets.reserve(64);
    world.GetService<UiDrawSlot>().Set(this);
}

// The slot is not cleared here: services go down with their world, in no fixed order, and
// nothing draws while a world is being destroyed.
UiSystem::~UiSystem() = default;

// Calls with the same size in one frame share one build; another size rebuilds at once. The
// returned list is cleared and refilled by the next build, so it should not be held across frames.
const UiDrawList& UiSystem::DrawList(glm::ivec2 screenSize) {
    if (m_builtFrame != m_world.GetTime().frameCount || m_builtSize != screenSize)
        Build(screenSize);
    return m_drawList;
}

UiSystem& UiSystem::Get() {
    return World::Current().GetService<UiSystem>();
}

// --- Registration --------------------------------------------------------------------------------

void UiSystem::AddCanvas(Canvas& canvas) {
    // A canvas added again keeps its first m_order, and so its place among canvases of equal
    // sortOrder.
    if (std::find(m_canvases.begin(), m_canvases.end(), &canvas) != m_canvases.end()) return;
    canvas.m_order = m_canvasCounter++;
    m_canvases.push_back(&canvas);
}
void UiSystem::RemoveCanvas(Canvas& canvas) {
    std::erase(m_canvases, &canvas);
    // Elements under it stop being hit until the next layout.
    m_hitTargets.clear();
}
void UiSystem::AddSprite(SpriteRenderer& s) {
    AddOnce(m_sprites, &s);
}
void UiSystem::RemoveSprite(SpriteRenderer& s) {
    std::erase(m_sprites, &s);
}
void UiSystem::AddWorldText(WorldText& t) {
    AddOnce(m_worldTexts, &t);
}
void UiSystem::RemoveWorldText(WorldText& t) {
    std::erase(m_worldTexts, &t);
}
void UiSystem::AddJoystick(Joystick& j) {
    AddOnce(m_joysticks, &j);
}
void UiSystem::RemoveJoystick(Joystick& j) {
    std::erase(m_joysticks, &j);
}

// Hit targets are plain pointers into the scene, so they are dropped before its elements go. The
// press state goes too, so a press begun in the old scene cannot click in the next.
void UiSystem::OnSceneUnloading() {
    m_pressedButton.Reset();
    m_pressTaken = m_pressBlocked = false;
    m_hitTargets.clear();
}

// RoutePointer gives this scale to joysticks with no Canvas above them.
float UiSystem::DefaultScale() const {
    return Canvas::ScaleFor({1080.0f, 1920.0f}, 0.5f, m_input.ScreenSize());
}

// Flips y from the pointer's y-down pixels to the y-up pixels canvas Transforms use: on a screen
// 1920 high, (100, 200) becomes (100, 1720, 0). Until a layout has set m_screen, the input's
// screen size stands in.
glm::vec3 UiSystem::ScreenToUiWorld(glm::vec2 p) const {
    const float height = static_cast<float>(m_screen.y > 0 ? m_screen.y : m_input.ScreenSize().y);
    return {p.x, height - p.y, 0.0f};
}

// While m_cameraSet holds, DrawWorld uses this rotation and does not search for a tagged camera.
void UiSystem::SetViewCamera(glm::vec3 position, glm::quat rotation) {
    m_cameraPosition = position;
    m_cameraRotation = rotation;
    m_cameraSet = true;
}

// Loading is tried once. After a failure the error has been logged a single time and later calls
// return null, so callers must check and skip their text.
Font* UiSystem::GetFont() {
    if (!m_fontTried) {
        m_fontTried = true;
        std::vector<std::string> files;
        if (const AssetDatabase* assets = m_world.FindService<AssetDatabase>())
            files = assets->Project().fonts;
        if (files.empty()) files = DEFAULT_FONTS;
        std::string why;
        if (!m_font.Load(files, why))
            Log::Error("UI text cannot be drawn: " + why +
                       "\n(list TrueType files under \"fonts\" in project.json; the Debian "
                       "packages fonts-comfortaa and fonts-dejavu-core provide the usual ones)");
    }
    return m_font.Loaded() ? &m_font : nullptr;
}

// --- Frame ---------------------------------------------------------------------------------------

void UiSystem::Step(FramePhase phase, float) {
    if (phase == FramePhase::Input) {
        RoutePointer();
    } else if (phase == FramePhase::Render) {
        // DrawList may already have built this frame, perhaps for another size; that build is
        // kept.
        if (m_builtFrame != m_world.GetTime().frameCount) Build(m_input.ScreenSize());
    }
}

// Quads are drawn in the order they are pushed, so the final DrawJoysticks puts sticks under no
// active canvas on top of the canvases. The frame and size are recorded for DrawList to compare.
void UiSystem::Build(glm::ivec2 screenSize) {
    m_drawList.Clear();
    LayoutAll(screenSize, true);
    DrawWorld();
    DrawJoysticks(nullptr);
    m_builtFrame = m_world.GetTime().frameCount;
    m_builtSize = screenSize;
}

// Refreshes rectangles and hit targets but leaves the draw list and its frame stamp alone, so
// input code can call it at any point in a frame.
void UiSystem::Layout(glm::ivec2 screenSize) {
    LayoutAll(screenSize, false);
}

void UiSystem::LayoutAll(glm::ivec2 screenSize, bool draw) {
    // At least 1 x 1, so a minimised window's zero size does not reach the scale calculations.
    m_screen = glm::max(screenSize, glm::ivec2(1));
    m_hitTargets.clear();
    // Elements reached by this pass are stamped with the new number; ClickPath reads an older
    // stamp as "not laid out".
    ++m_layoutFrame;
    // The m_order tie-break gives canvases of equal sortOrder a fixed order, which std::sort alone
    // would not keep from frame to frame.
    std::sort(m_canvases.begin(), m_canvases.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortOrder != b->sortOrder ? a->sortOrder < b->sortOrder : a->m_order < b->m_order;
    });
    for (Canvas* canvas : m_canvases) {
        // A canvas under another canvas is laid out as one of its elements.
        bool nested = false;
        for (Transform* p = canvas->GetTransform().Parent(); p && !nested; p = p->Parent())
            nested = p->GetGameObject().GetComponent<Canvas>() != nullptr;
        if (nested) continue;
        LayoutCanvas(*canvas, draw);
        // A stick is drawn with its canvas, so canvases sorted above it (a screen fade, a
        // software cursor) cover it.
        if (draw) DrawJoysticks(canvas);
    }
}

void UiSystem::LayoutCanvas(Canvas& canvas, bool draw) {
    const glm::vec2 screen(m_screen);
    const float sf = canvas.ScaleOn(m_screen);
    canvas.m_scaleFactor = sf;
    // A fitted canvas on a wide screen is a centred column; otherwise the whole screen.
    const glm::vec4 area = canvas.AreaOn(m_screen);
    // The area is left, top, right, bottom with y down; its bottom edge becomes the y-up minimum.
    // On a screen 1920 high, a bottom of 1900 gives areaMin.y = 20.
    const glm::vec2 areaMin(area.x, screen.y - area.w), areaSize(area.z - area.x, area.w - area.y);

    Frame f;
    f.min = glm::vec2(0.0f);
    // Pixels to canvas units: an area 540 px wide at a scale of 0.5 is 1080 units wide.
    f.max = areaSize / sf;
    f.pivot = f.max * 0.5f;
    f.offset = areaMin;
    f.scale = glm::vec2(sf);
    f.canvasScale = sf;
    f.canvas = &canvas;
    Transform& t = canvas.GetTransform();
    f.transform = &t;

    // The canvas object sits at the screen's centre, scaled to pixels, so its elements' world
    // positions come out in screen pixels.
    const glm::vec3 position = t.Position();
    if (glm::vec2(position) != screen * 0.5f) t.SetPosition({screen * 0.5f, position.z});
    const glm::vec3 scale = t.LocalScale();
    if (scale.x != sf || scale.y != sf) t.SetLocalScale({sf, sf, scale.z});

    // The canvas's own rectangle is the whole area, whatever its anchors say. Its image and text
    // are drawn before the children, so they lie behind them.
    RectTransform* rt = canvas.GetComponent<RectTransform>();
    if (rt) {
        rt->m_layoutMin = f.min;
        rt->m_layoutMax = f.max;
        rt->m_layoutPivot = f.pivot;
        rt->m_offset = f.offset;
        rt->m_scale = f.scale;
        rt->m_canvasScale = sf;
        rt->m_canvas = &canvas;
        rt->m_screenRect = {{area.x, area.y}, {area.z, area.w}};
        rt->m_layoutPass = m_layoutFrame;
        // The Transform was just placed by the canvas itself, so LayoutElement must not read that
        // as a move if this canvas is later nested under another.
        rt->m_synced = false;
        if (draw) {
            if (rt->m_image && rt->m_image->IsActiveAndEnabled()) DrawImage(*rt->m_image, *rt);
            if (rt->m_text && rt->m_text->IsActiveAndEnabled()) DrawText(*rt->m_text, *rt);
        }
    }
    LayoutChildren(t, rt, f, draw);
}

// Takes the rectangle from a layout group's slot or from the anchors, derives the element's
// mapping to the screen, stores both on the RectTransform and writes the position back to the
// Transform. `self` becomes the frame for the children.
void UiSystem::LayoutElement(RectTransform& rt, const Frame& parent, Frame& self) {
    Transform& t = rt.GetTransform();
    const glm::vec3 local = t.LocalPosition();
    // Under a plain object in between, the local position is relative to that object and not to
    // the frame, so it is neither read nor written.
    const bool synced = t.Parent() == parent.transform;
    // Someone moved the Transform since the last layout: the element follows.
    if (synced && rt.m_synced && rt.m_syncParent == t.Parent() && !rt.m_driven) {
        // The difference from the position written last time is added to the anchored position: a
        // script that moves x from 30 to 40 adds 10. A changed parent or a group's slot rules this
        // out, since the difference would then not be a deliberate move.
        const glm::vec2 moved = glm::vec2(local) - rt.m_syncedLocal;
        if (moved != glm::vec2(0.0f)) rt.anchoredPosition += moved;
    }

    glm::vec2 lo, hi, pivot;
    if (rt.m_driven) {
        lo = rt.m_slotMin;
        hi = rt.m_slotMax;
        pivot = lo + (hi - lo) * rt.pivot;
        rt.m_driven = false;  // a slot lasts one pass; the group sets it again next time
    } else {
        // With a parent from 0 to 100, anchors 0 and 1, sizeDelta -20, pivot 0.5 and no anchored
        // offset, own is 80, the pivot lands on 50 and the element spans 10 to 90.
        const glm::vec2 size = parent.max - parent.min;
        const glm::vec2 aMin = parent.min + rt.anchorMin * size;
        const glm::vec2 aMax = parent.min + rt.anchorMax * size;
        const glm::vec2 own = (aMax - aMin) + rt.sizeDelta;
        pivot = aMin + (aMax - aMin) * rt.pivot + rt.anchoredPosition;
        lo = pivot - own * rt.pivot;
        hi = lo + own;
    }

    // Scaling happens around the pivot and carries over to the children.
    const glm::vec2 localScale(t.LocalScale());
    self.min = lo;
    self.max = hi;
    self.pivot = pivot;
    self.scale = parent.scale * localScale;
    // Chosen so the pivot maps to the same pixel under the parent's mapping and this one. With
    // parent offset 0 and scale 1, pivot 100 and local scale 2, the offset is -100: 100 stays at
    // 100 and 110 goes to 120.
    self.offset = parent.offset + parent.scale * pivot - self.scale * pivot;
    self.canvasScale = parent.canvasScale;
    self.canvas = parent.canvas;
    self.transform = &t;

    // A negative scale swaps the corners, so they are sorted again before the flip to y down.
    const glm::vec2 a = self.offset + self.scale * lo, b = self.offset + self.scale * hi;
    const glm::vec2 smin = glm::min(a, b), smax = glm::max(a, b);
    const float height = static_cast<float>(m_screen.y);
    rt.m_screenRect = {{smin.x, height - smax.y}, {smax.x, height - smin.y}};
    rt.m_layoutMin = lo;
    rt.m_layoutMax = hi;
    rt.m_layoutPivot = pivot;
    rt.m_offset = self.offset;
    rt.m_scale = self.scale;
    rt.m_canvasScale = self.canvasScale;
    if (rt.m_canvas.Get() != self.canvas) rt.m_canvas = self.canvas;
    rt.m_layoutPass = m_layoutFrame;

    if (synced) {
        // The parent's Transform sits at its pivot, so the local position is measured from there.
        // Depth is left as it was, and the value is remembered so the next pass can tell an
        // outside move from this write.
        const glm::vec2 want = pivot - parent.pivot;
        if (glm::vec2(local) != want) t.SetLocalPosition({want, local.z});
        rt.m_synced = true;
        rt.m_syncParent = t.Parent();
        rt.m_syncedLocal = want;
    } else {
        rt.m_synced = false;
    }
}

void UiSystem::LayoutChildren(Transform& parent, RectTransform* parentRect, const Frame& frame,
                              bool draw) {
    // The group must run before the loop: it hands out the slots that LayoutElement uses up below.
    if (parentRect && parentRect->m_layout && parentRect->m_layout->IsActiveAndEnabled())
        parentRect->m_layout->Arrange(*parentRect);
    const auto& children = parent.Children();
    for (size_t i = 0; i < children.size(); ++i) {
        Transform& child = *children[i];
        GameObject& go = child.GetGameObject();
        // An inactive child is skipped with its whole subtree, which therefore keeps old pass
        // stamps and cannot be hit.
        if (!go.ActiveSelf()) continue;
        RectTransform* rt = go.GetComponent<RectTransform>();
        if (!rt) {
            // Not a UI element: its UI children lay out in this element's space.
            LayoutChildren(child, nullptr, frame, draw);
            continue;
        }
        Frame self;
        LayoutElement(*rt, frame, self);
        if (draw) {
            if (rt->m_image && rt->m_image->IsActiveAndEnabled()) DrawImage(*rt->m_image, *rt);
            if (rt->m_text && rt->m_text->IsActiveAndEnabled()) DrawText(*rt->m_text, *rt);
        }
        // Targets are pushed parent first and in sibling order, the same order as the drawing,
        // which is what lets HitTest find the topmost by searching backwards. They are collected
        // even when nothing is drawn.
        if (ButtonOf(rt) || (rt->m_image && rt->m_image->TakesPresses()))
            m_hitTargets.push_back(rt);
        LayoutChildren(child, rt, self, draw);
    }
}

// --- Drawing -------------------------------------------------------------------------------------

void UiSystem::DrawImage(const Image& image, const RectTransform& rt) {
    const Color color = image.DrawColor();
    if (color.a <= 0.0f) return;
    const UiRect& r = rt.m_screenRect;
    if (r.max.x <= r.min.x || r.max.y <= r.min.y) return;
    const Sprite* sprite = image.sprite.get();
    UiQuad q;
    q.color = color;
    q.texture = sprite ? sprite->texture.get() : nullptr;
    q.uv = sprite ? sprite->UV() : glm::vec4(0, 0, 1, 1);
    if (!sprite || !sprite->Sliced() || !sprite->texture) {
        q.min = r.min;
        q.max = r.max;
        m_drawList.screen.push_back(q);
        return;
    }
    // Nine slices: the corners keep the border's size, scaled like the element; the border
    // shrinks when the rectangle is too small to hold it.
    const glm::vec2 size = r.Size();
    // Screen pixels per texture pixel: at a scale of 2 and 4 pixels per unit, a 10 px border is
    // drawn 5 px wide. The lower limit avoids a division by zero.
    const glm::vec2 s = glm::abs(rt.m_scale) / std::max(sprite->pixelsPerUnit, 1e-3f);
    glm::vec4 b = sprite->border * glm::vec4(s.x, s.y, s.x, s.y);  // left, top, right, bottom
    // Borders of 20 and 20 in a width of 30 become 15 each, leaving an empty middle column that
    // the loop skips. Uneven borders are evened out as well.
    if (b.x + b.z > size.x) b.x = b.z = size.x * 0.5f * (b.x + b.z > 0 ? 1.0f : 0.0f);
    if (b.y + b.w > size.y) b.y = b.w = size.y * 0.5f * (b.y + b.w > 0 ? 1.0f : 0.0f);
    const float xs[4] = {r.min.x, r.min.x + b.x, r.max.x - b.z, r.max.x};
    const float ys[4] = {r.min.y, r.min.y + b.y, r.max.y - b.w, r.max.y};
    const glm::vec4 uv = sprite->UV();
    const float tw = static_cast<float>(sprite->texture->Width());
    const float th = static_cast<float>(sprite->texture->Height());
    // Texture cuts use the full border even when the drawn one shrank, so corners are squeezed and
    // not cropped. A 16 px border on a whole 64 px texture cuts at 0.25 and 0.75.
    const float us[4] = {uv.x, uv.x + sprite->border.x / tw, uv.z - sprite->border.z / tw, uv.z};
    const float vs[4] = {uv.y, uv.y + sprite->border.y / th, uv.w - sprite->border.w / th, uv.w};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            q.min = {xs[i], ys[j]};
            q.max = {xs[i + 1], ys[j + 1]};
            q.uv = {us[i], vs[j], us[i + 1], vs[j + 1]};
            m_drawList.screen.push_back(q);
        }
}

void UiSystem::DrawText(Text& text, const RectTransform& rt) {
    if (text.text.empty() || text.color.a <= 0.0f) return;
    Font* font = GetFont();
    if (!font) return;
    // A fontSize of 40 at a canvas scale of 0.5 is rasterised at 20 px; text that rounds to 0 px
    // is skipped.
    const int pixels = static_cast<int>(std::lround(text.fontSize * rt.m_canvasScale));
    if (pixels < 1) return;
    // Glyphs are laid out at the canvas's pixel size; the element's own scaling (a punch) then
    // stretches the quads, so a running scale tween does not rasterise a size per frame.
    const glm::vec2 box = (rt.m_layoutMax - rt.m_layoutMin) * rt.m_canvasScale;
    const auto& glyphs = text.m_cache.Get(*font, text.text, pixels, box, text.alignment, text.wrap,
                                          text.lineSpacing);
    // The cache has returned no quads in this case, so the loop below draws nothing; the failure
    // names the object and the size.
    if (text.m_cache.TakeOverflow())
        m_world.FailScene("Text on \"" + text.GetGameObject().Path() + "\": its glyphs at " +
                          std::to_string(pixels) + " px (fontSize " + FormatNumber(text.fontSize) +
                          ") do not fit the " + std::to_string(Font::ATLAS_SIZE) + " x " +
                          std::to_string(Font::ATLAS_SIZE) +
                          " font atlas together; use a smaller fontSize or a shorter text");
    // The element's scaling without the canvas's, so 1 for an unscaled element. Only then is the
    // origin rounded to whole pixels, which keeps the glyphs sharp; rounding during a scale tween
    // would make the text jump.
    const glm::vec2 k = glm::abs(rt.m_scale) / rt.m_canvasScale;
    glm::vec2 origin = rt.m_screenRect.min;
    if (k == glm::vec2(1.0f)) origin = glm::round(origin);
    UiQuad q;
    q.color = text.color;
    q.texture = &font->Atlas();
    for (const GlyphQuad& g : glyphs) {
        q.min = origin + g.min * k;
        q.max = origin + g.max * k;
        q.uv = g.uv;
        m_drawList.screen.push_back(q);
    }
}

void UiSystem::DrawWorld() {
    if (m_sprites.empty() && m_worldTexts.empty()) return;
    // The tagged camera is kept between frames and searched for again only when it is gone or
    // inactive. With none found, the last rotation stays in use.
    if (!m_cameraSet) {
        GameObject* cam = m_taggedCamera.Get();
        if (!cam || !cam->ActiveInHierarchy()) {
            cam = nullptr;
            for (const auto& o : m_world.Objects())
                if (o->ActiveInHierarchy() && o->CompareTag("MainCamera")) {
                    cam = o.get();
                    break;
                }
            m_taggedCamera = cam;
        }
        if (cam) m_cameraRotation = cam->GetTransform().Rotation();
    }
    const glm::vec3 camRight = m_cameraRotation * glm::vec3(1, 0, 0);
    const glm::vec3 camUp = m_cameraRotation * glm::vec3(0, 1, 0);
    for (SpriteRenderer* s : m_sprites) {
        if (s->color.a <= 0.0f) continue;
        const Transform& t = s->GetTransform();
        const glm::vec3 pos = t.Position(), ls = t.LossyScale();
        const glm::vec3 right = s->faceCamera ? camRight : t.Right();
        const glm::vec3 up = s->faceCamera ? camUp : t.Up();
        const float w = s->size.x * ls.x, h = s->size.y * ls.y;
        // Edges relative to the pivot: a width of 2 with pivot.x 0.25 runs from -0.5 to 1.5.
        const float l = -s->pivot.x * w, r = (1.0f - s->pivot.x) * w;
        const float b = -s->pivot.y * h, top = (1.0f - s->pivot.y) * h;
        WorldQuad q;
        // Corners go top left, top right, bottom right, bottom left, matching the uv order; the
        // text quads below keep the same order.
        q.corners[0] = pos + right * l + up * top;
        q.corners[1] = pos + right * r + up * top;
        q.corners[2] = pos + right * r + up * b;
        q.corners[3] = pos + right * l + up * b;
        q.color = s->color;
        q.texture = s->sprite ? s->sprite->texture.get() : nullptr;
        q.uv = s->sprite ? s->sprite->UV() : glm::vec4(0, 0, 1, 1);
        m_drawList.world.push_back(q);
    }
    if (m_worldTexts.empty()) return;
    Font* font = GetFont();
    if (!font) return;
    for (WorldText* wt : m_worldTexts) {
        if (wt->text.empty() || wt->color.a <= 0.0f) continue;
        const Transform& t = wt->GetTransform();
        const glm::vec3 pos = t.Position(), ls = t.LossyScale();
        const glm::vec3 right = wt->faceCamera ? camRight : t.Right();
        const glm::vec3 up = wt->faceCamera ? camUp : t.Up();
        // Laid out at one fixed pixel size without wrapping, so changing fontSize or the object's
        // scale only resizes the quads and leaves the cached layout valid.
        const auto& glyphs = wt->m_cache.Get(*font, wt->text, WorldText::RASTER_PIXELS,
                                             glm::vec2(0.0f), wt->alignment, false, 1.0f);
        if (wt->m_cache.TakeOverflow())
            m_world.FailScene(
                "WorldText on \"" + wt->GetGameObject().Path() +
                "\": its glyphs do not fit the font atlas together; use a shorter text");
        // Glyph pixels (y down from the anchor) to metres along the facing axes.
        const float metres = wt->fontSize / WorldText::RASTER_PIXELS;
        // dy is negated because glyph y grows downwards while `up` points up.
        const glm::vec3 dx = right * (metres * ls.x), dy = -up * (metres * ls.y);
        WorldQuad q;
        q.color = wt->color;
        q.texture = &font->Atlas();
        for (const GlyphQuad& g : glyphs) {
            q.corners[0] = pos + dx * g.min.x + dy * g.min.y;
            q.corners[1] = pos + dx * g.max.x + dy * g.min.y;
            q.corners[2] = pos + dx * g.max.x + dy * g.max.y;
            q.corners[3] = pos + dx * g.min.x + dy * g.max.y;
            q.uv = g.uv;
            m_drawList.world.push_back(q);
        }
    }
}

// Draws the held sticks belonging to `canvas`; LayoutAll passes each outermost canvas in turn, and
// Build passes null for the rest.
void UiSystem::DrawJoysticks(const Canvas* canvas) {
    for (Joystick* j : m_joysticks) {
        if (!j->IsHeld()) continue;
        // The outermost canvas above the stick draws it; sticks under none come last.
        const Canvas* root = nullptr;
        // The walk goes on to the top of the hierarchy, so the last enabled canvas found, the
        // outermost, wins.
        for (const Transform* t = &j->GetTransform(); t; t = t->Parent())
            if (const Canvas* c = t->GetGameObject().GetComponent<Canvas>();
                c && c->IsActiveAndEnabled())
                root = c;
        if (root != canvas) continue;
        if (!m_circle) m_circle = Sprite::Circle();
        // With a radius of 100, a scale of 0.5 and a knobSize of 0.4, the base reaches 50 px and
        // the knob 20 px from their centres.
        const float reach = j->radius * j->Scale();
        const float knob = reach * j->knobSize;
        UiQuad q;
        q.texture = m_circle->texture.get();
        if (j->outlineColor.a > 0.0f) {
            // Each rim a circle a little larger than its disc, drawn first so the disc covers it.
            const float rim = j->outlineWidth * j->Scale();
            q.color = j->outlineColor;
            q.min = j->Origin() - glm::vec2(reach + rim);
            q.max = j->Origin() + glm::vec2(reach + rim);
            m_drawList.screen.push_back(q);
            // The knob's rim is pushed before the base disc too, so the base is drawn over it
            // where they overlap.
            q.min = j->KnobPosition() - glm::vec2(knob + rim);
            q.max = j->KnobPosition() + glm::vec2(knob + rim);
            m_drawList.screen.push_back(q);
        }
        q.color = j->baseColor;
        q.min = j->Origin() - glm::vec2(reach);
        q.max = j->Origin() + glm::vec2(reach);
        m_drawList.screen.push_back(q);
        q.color = j->knobColor;
        q.min = j->KnobPosition() - glm::vec2(knob);
        q.max = j->KnobPosition() + glm::vec2(knob);
        m_drawList.screen.push_back(q);
    }
}

// --- Pointer -------------------------------------------------------------------------------------

Button* UiSystem::ButtonOf(RectTransform* rt) const {
    // `interactable` is not checked here: a button that is not interactable still takes the press
    // and covers what lies behind it, and callers decide whether it clicks.
    if (!rt || !rt->m_button || !rt->m_button->IsActiveAndEnabled()) return nullptr;
    return rt->m_button;
}

RectTransform* UiSystem::HitTest(glm::vec2 p) const {
    // Last pushed is drawn on top, so the search runs from the end. The test and decrement in one
    // expression stop the unsigned index at 0.
    for (size_t i = m_hitTargets.size(); i-- > 0;)
        if (m_hitTargets[i]->m_screenRect.Contains(p)) return m_hitTargets[i];
    return nullptr;
}

void UiSystem::RoutePointer() {
    Input& in = m_input;
    const bool pressed = in.PointerPressed(), released = in.PointerReleased();
    const bool held = in.PointerHeld();
    const glm::vec2 p = in.PointerPosition();
    // Elements may have moved since the last build, so rectangles are refreshed, but only when a
    // press, release, queued click or running press needs them.
    if (pressed || released || !in.PendingClicks().empty() || m_pressedButton)
        Layout(in.ScreenSize());

    if (pressed) {
        // A new press can arrive while an older one is still recorded; the old button must not
        // stay shown as pressed.
        if (Button* previous = m_pressedButton.Get()) previous->m_pressed = false;
        RectTransform* hit = HitTest(p);
        m_pressTaken = hit != nullptr;
        Button* b = ButtonOf(hit);
        // A press on a button is still a tap for the world; one on a panel or a cover is not.
        m_pressBlocked = hit != nullptr && b == nullptr;
        m_pressedButton = b;
        if (b) b->m_pressed = true;
    }
    // Also runs in the frame of the press, so a press and release within one frame still clicks.
    // The hit is tested again every frame: dragging off the button clears m_pointerOver, dragging
    // back sets it, and the value at release decides.
    if (Button* b = m_pressedButton.Get()) {
        RectTransform* hit = HitTest(p);
        b->m_pointerOver = hit && ButtonOf(hit) == b;
        if (released || !held) {
            // A cancelled press (focus lost, released outside the window) clicks nothing.
            const bool click = b->m_pointerOver && b->interactable && b->IsActiveAndEnabled() &&
                               !in.PointerCancelled();
            b->m_pressed = false;
            b->m_pointerOver = false;
            // The press is ended before Click runs, and b is not used afterwards, so a handler may
            // unload the scene or destroy the button.
            m_pressedButton.Reset();
            if (click) b->Click();
        }
    }
    // The flags last through the release frame, so whoever reads the release still sees who owned
    // the press, and clear in the first frame with neither hold nor release.
    if (!held && !released) m_pressTaken = m_pressBlocked = false;
    in.SetPressTakenByUi(m_pressTaken);
    in.SetPressBlockedByUi(m_pressBlocked);

    // Indexed with the size read each turn, since a click handler may queue further clicks while
    // the loop runs.
    for (size_t i = 0; i < in.PendingClicks().size(); ++i) ClickPath(in.PendingClicks()[i]);

    // Sticks come after the buttons, so m_pressTaken already accounts for this frame's press.
    for (size_t i = 0; i < m_joysticks.size(); ++i) {
        Joystick* j = m_joysticks[i];
        const Canvas* canvas = j->GetGameObject().GetComponentInParent<Canvas>();
        const float scale = canvas ? canvas->ScaleOn(in.ScreenSize()) : DefaultScale();
        j->HandlePointer(in, m_pressTaken, scale);
    }
}

// Clicks the topmost target at a screen point without going through press and release. False when
// that target has no active button or the button is not interactable.
bool UiSystem::ClickAt(glm::vec2 point) {
    Layout(m_input.ScreenSize());
    Button* b = ButtonOf(HitTest(point));
    if (!b || !b->interactable) return false;
    b->Click();
    return true;
}

// Clicks the button at a hierarchy path as a pointer at its centre would. True only when the named
// button itself was clicked; apart from a button that is not interactable, a false result comes
// with a reason through `refuse`.
bool UiSystem::ClickPath(std::string_view path) {
    auto refuse = [this, path](const std::string& why) {
        if (m_refusedClick)
            m_refusedClick(RefusedClick{path, why});
        else
            Log::Warning("click \"" + std::string(path) + "\": " + why);
    };
    GameObject* go = m_world.FindByPath(path);
    if (!go) {
        refuse("no object has this path (write it from the root, \"Canvas/Panel/Button\")");
        return false;
    }
    Button* b = go->GetComponent<Button>();
    if (!b) {
        refuse("the object has no Button component, so there is nothing to click");
        return false;
    }
    if (!b->IsActiveAndEnabled()) {
        refuse("the button is inactive or disabled, so nothing was clicked");
        return false;
    }
    RectTransform* rt = b->m_rect.Get();
    // A stale stamp may only mean the button appeared after the last layout, so one fresh pass is
    // made. If the stamp is still old, no active canvas reaches the button.
    if (rt && rt->m_layoutPass != m_layoutFrame) Layout(m_input.ScreenSize());
    if (!rt || rt->m_layoutPass != m_layoutFrame) {
        refuse("the button is not under an active Canvas, so it cannot be pressed");
        return false;
    }
    // The real pointer path: whatever is topmost at the button's centre gets the press.
    const glm::vec2 centre = rt->ScreenRect().Center();
    Button* hit = ButtonOf(HitTest(centre));
    if (hit != b) {
        // Looked up again because the cover may be a panel without a button, for which `hit` is
        // null.
        RectTransform* top = HitTest(centre);
        refuse("the press at the button's centre lands on \"" +
               (top ? top->GetGameObject().Path() : std::string("nothing")) +
               "\", which covers it");
        // A covering button is clicked, as a real press there would do, yet the result stays false
        // because the named button was not.
        if (!hit || !hit->interactable) return false;
        hit->Click();
        return false;
    }
    if (!b->interactable) return false;  // not interactable: the press does nothing, as on screen
    b->Click();
    return true;
}

}  // namespace Engine
