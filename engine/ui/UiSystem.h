#pragma once
// The UI overlay of a world: lays out every canvas, routes the pointer to buttons, drives the
// on-screen thumb-sticks and fills the draw list the renderer draws after the 3D pass.
//
// Each frame, in the input phase: the press goes to the topmost element under the pointer that
// takes presses (buttons; shown images with raycastTarget); a release over the pressed button
// clicks it. PressTakenByUi() (also mirrored in Input) tells the thumb-stick that the UI had the
// press. A press on a button still counts as a tap for the world; one that lands on an image
// (a panel, a screen-covering fade) does not: PressBlockedByUi(), mirrored in Input. Script
// clicks (Input::PendingClicks) are pressed and released at the centre of the named button
// through the same path. In the render phase the draw list is built for Input::ScreenSize().

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/render/UiDrawList.h"
#include "engine/render/UiDrawSource.h"
#include "engine/ui/Font.h"
#include "engine/ui/Sprite.h"

namespace Engine {

class Input;
class Canvas;
class RectTransform;
class Button;
class Image;
class Text;
class SpriteRenderer;
class WorldText;
class Joystick;
class Transform;

class UiSystem final : public Service, public UiDrawSource {
public:
    explicit UiSystem(World& world);
    ~UiSystem() override;
    // The current world's UI.
    static UiSystem& Get();

    // --- Drawing -------------------------------------------------------------------------------
    // Lays out and fills the draw list for a screen of this size, pixels.
    void Build(glm::ivec2 screenSize);
    // The list of the latest build.
    const UiDrawList& DrawList() const { return m_drawList; }
    // For the renderer (through the world's UiDrawSlot): this frame's list for its drawable
    // size, built now unless this frame's render phase already built it at that size.
    const UiDrawList& DrawList(glm::ivec2 screenSize) override;
    // Lays out every canvas without drawing (rectangles, Transforms), e.g. before hit tests.
    void Layout(glm::ivec2 screenSize);
    // The camera that world-space sprites and texts with faceCamera turn to. Until this is
    // called, the first active object tagged "MainCamera" serves (identity when there is none).
    void SetViewCamera(glm::vec3 position, glm::quat rotation);

    // --- Pointer -------------------------------------------------------------------------------
    // True from a press that an element took until the frame the pointer is released.
    bool PressTakenByUi() const { return m_pressTaken; }
    // True from a press that landed on an element other than a button (an image that takes
    // presses) until the frame the pointer is released: no world tap.
    bool PressBlockedByUi() const { return m_pressBlocked; }
    // The topmost element taking presses at this screen point (pixels, y down), as of the
    // latest layout; null when there is none.
    RectTransform* HitTest(glm::vec2 screenPoint) const;
    // A press and a release at a screen point through the pointer path, now; true when a button
    // was clicked.
    bool ClickAt(glm::vec2 screenPoint);
    // Clicks the button at this object path ("Canvas/Panel/Button") at the centre of its
    // rectangle; false when no button was clicked. A path that names no active button, or a
    // button covered by another element, is refused: the refusal handler hears of it, or without
    // one a warning says so.
    bool ClickPath(std::string_view path);
    // A click by path that was not made as asked, and why.
    struct RefusedClick {
        std::string_view path;
        std::string_view why;
    };
    // Replaces the warning for refused clicks (null: warnings again). Random play, which presses
    // covered and greyed buttons on purpose, takes them here.
    void SetRefusedClickHandler(std::function<void(const RefusedClick&)> handler) {
        m_refusedClick = std::move(handler);
    }
    // The world position a UI element needs to sit at a screen point (pixels, y down).
    glm::vec3 ScreenToUiWorld(glm::vec2 screenPoint) const;

    // The overlay's font, opened on first use from project.json's "fonts"; null (reported
    // once) when none of the files opens.
    Font* GetFont();

    // --- Used by the UI components --------------------------------------------------------------
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);
    void AddSprite(SpriteRenderer& sprite);
    void RemoveSprite(SpriteRenderer& sprite);
    void AddWorldText(WorldText& text);
    void RemoveWorldText(WorldText& text);
    void AddJoystick(Joystick& stick);
    void RemoveJoystick(Joystick& stick);
    // Screen pixels per reference unit for an element outside any canvas (the default canvas).
    float DefaultScale() const;

    void Step(FramePhase phase, float dt) override;
    void OnSceneUnloading() override;

private:
    struct Frame;
    void LayoutAll(glm::ivec2 screenSize, bool draw);
    void LayoutCanvas(Canvas& canvas, bool draw);
    void LayoutChildren(Transform& parent, RectTransform* parentRect, const Frame& frame,
                        bool draw);
    void LayoutElement(RectTransform& rt, const Frame& parent, Frame& self);
    void DrawImage(const Image& image, const RectTransform& rt);
    void DrawText(Text& text, const RectTransform& rt);
    void DrawWorld();
    // The held thumb-sticks drawn by this outermost canvas (null: those under no canvas).
    void DrawJoysticks(const Canvas* canvas);
    void RoutePointer();
    void RouteScriptClicks();
    Button* ButtonOf(RectTransform* rt) const;

    World& m_world;
    Input& m_input;
    UiDrawList m_drawList;
    std::function<void(const RefusedClick&)> m_refusedClick;
    glm::ivec2 m_screen{0};
    int64_t m_builtFrame = -1;
    glm::ivec2 m_builtSize{0};
    int64_t m_layoutFrame = 0;  // counts layout passes; elements start at -1 (never laid out)
    glm::vec3 m_cameraPosition{0.0f};
    glm::quat m_cameraRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool m_cameraSet = false;
    Ref<GameObject> m_taggedCamera;

    std::vector<Canvas*> m_canvases;
    std::vector<SpriteRenderer*> m_sprites;
    std::vector<WorldText*> m_worldTexts;
    std::vector<Joystick*> m_joysticks;
    std::vector<RectTransform*> m_hitTargets;  // in draw order, as of the latest layout
    uint32_t m_canvasCounter = 0;

    Ref<Button> m_pressedButton;
    bool m_pressTaken = false;
    bool m_pressBlocked = false;

    Font m_font;
    bool m_fontTried = false;
    std::shared_ptr<Sprite> m_circle;  // the thumb-stick's base and knob
};

}  // namespace Engine
