#pragma once
// The rectangle of a UI element in its parent's rectangle. Values are canvas units (the canvas
// reference resolution) with y up, as phone UI tools use: anchors and pivot are fractions of the
// parent's rectangle from its bottom left, anchoredPosition is the pivot's offset from the anchor
// point. The object's Transform localScale scales the rectangle (and its children) around the
// pivot.
//
// The UI service keeps the Transform in step: an element's world position is its pivot in screen
// pixels from the bottom left of the screen (y up). Moving the Transform of a laid-out element
// moves its anchoredPosition by the same amount. ScreenRect() is in pixels from the top left, y
// down, like the pointer.

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiTypes.h"

namespace Engine {

class Image;
class Text;
class Button;
class LayoutGroup;
class Transform;

class RectTransform final : public Component {
    ENGINE_TYPE(RectTransform)
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};  // size beyond the anchors' span, canvas units
    bool ignoreLayout = false;            // a parent's layout group leaves this element alone

    // --- As of the latest layout (pointer routing or draw-list build) ------------------------
    const UiRect& ScreenRect() const { return m_screenRect; }
    // The rectangle before scaling, canvas units with y up in the canvas's space.
    glm::vec2 RectSize() const { return m_layoutMax - m_layoutMin; }
    // The canvas the element was last laid out under (null before, or outside any canvas).
    Canvas* GetCanvas() const { return m_canvas.Get(); }
    bool LaidOut() const { return m_layoutPass >= 0; }
    glm::vec4 ScreenRectValue() const {
        return {m_screenRect.min.x, m_screenRect.min.y, m_screenRect.max.x, m_screenRect.max.y};
    }

    // The UI components on the same object (set as they wake).
    Image* GetImage() const { return m_image; }
    Text* GetText() const { return m_text; }
    Button* GetButton() const { return m_button; }
    LayoutGroup* GetLayoutGroup() const { return m_layout; }

    void Awake() override;

private:
    friend class UiSystem;
    friend class Image;
    friend class Text;
    friend class Button;
    friend class LayoutGroup;
    friend class GridLayout;
    friend class RowLayout;

    Image* m_image = nullptr;
    Text* m_text = nullptr;
    Button* m_button = nullptr;
    LayoutGroup* m_layout = nullptr;

    // Layout results. Mapping of this element's layout space to screen pixels (y up):
    // p -> m_offset + m_scale * p.
    glm::vec2 m_layoutMin{0.0f}, m_layoutMax{0.0f}, m_layoutPivot{0.0f};
    glm::vec2 m_offset{0.0f}, m_scale{1.0f};
    float m_canvasScale = 1.0f;
    UiRect m_screenRect;
    Ref<Canvas> m_canvas;
    int64_t m_layoutPass = -1;  // the UI service's layout pass that last placed this element

    // Set by a parent's layout group for this pass: the slot to fill (layout units, y up).
    bool m_driven = false;
    glm::vec2 m_slotMin{0.0f}, m_slotMax{0.0f};

    // The Transform's local xy as last written, to notice moves made by others.
    bool m_synced = false;
    const Transform* m_syncParent = nullptr;
    glm::vec2 m_syncedLocal{0.0f};
};

}  // namespace Engine
