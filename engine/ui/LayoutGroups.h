#pragma once
// Layout groups place the active children of their element (those without ignoreLayout) in
// slots, overriding the children's anchors and anchoredPosition; the children keep their own
// size (RowLayout) or get the cell size (GridLayout), and their localScale still applies.

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/ui/UiTypes.h"

namespace Engine {

class RectTransform;

class LayoutGroup : public Component {
    ENGINE_TYPE(LayoutGroup)
public:
    glm::vec4 padding{0.0f};  // left, right, top, bottom, canvas units
    TextAlignment childAlignment = TextAlignment::UpperLeft;

    // Sets the slots of the children of `self`, whose rectangle is laid out already.
    virtual void Arrange(RectTransform& self) = 0;

    void Awake() override;
    void OnDestroy() override;

protected:
    // The padded content area of `self`, canvas units with y up.
    static void ContentArea(const RectTransform& self, const LayoutGroup& group, glm::vec2& min,
                            glm::vec2& max);
    // The size a child would have in its parent's rectangle of size `parentSize`.
    static glm::vec2 NaturalSize(const RectTransform& child, glm::vec2 parentSize);
    static bool Takes(const RectTransform& child);
    static void SetSlot(RectTransform& child, glm::vec2 min, glm::vec2 max);

private:
    Ref<RectTransform> m_rect;
};

// Children side by side, left to right, or top to bottom when vertical.
class RowLayout final : public LayoutGroup {
    ENGINE_TYPE(RowLayout)
public:
    bool vertical = false;
    float spacing = 0.0f;         // canvas units between neighbours
    bool expandChildren = false;  // stretch children across the row's other axis
    void Arrange(RectTransform& self) override;
};

// Children in cells, row by row from the top left.
class GridLayout final : public LayoutGroup {
    ENGINE_TYPE(GridLayout)
public:
    glm::vec2 cellSize{100.0f, 100.0f};
    glm::vec2 spacing{0.0f};
    int columns = 0;  // 0: as many as fit the width
    void Arrange(RectTransform& self) override;
};

}  // namespace Engine
