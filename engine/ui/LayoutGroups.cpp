/*
 * Computes slots for the children of a laid-out element, in a row or in a grid. Awake registers
 * the group with its RectTransform; Arrange then reads that element's layout rectangle, which must
 * be up to date, and writes a slot into each child it takes. Both kinds go over the children
 * twice, first to count or add up and then to place, and both passes must apply the same Takes
 * test or the alignment would be off.
 */
#include "engine/ui/LayoutGroups.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace Engine {

ENGINE_REGISTER(LayoutGroup) {
    t.Field("padding", &LayoutGroup::padding).Range(0, 16384);
    t.Field("childAlignment", &LayoutGroup::childAlignment);
}

ENGINE_REGISTER(RowLayout) {
    t.Base<LayoutGroup>();
    t.Field("vertical", &RowLayout::vertical);
    t.Field("spacing", &RowLayout::spacing).Range(-16384, 16384);
    t.Field("expandChildren", &RowLayout::expandChildren);
}

ENGINE_REGISTER(GridLayout) {
    t.Base<LayoutGroup>();
    t.Field("cellSize", &GridLayout::cellSize).Range(1, 16384);
    t.Field("spacing", &GridLayout::spacing).Range(0, 16384);
    t.Field("columns", &GridLayout::columns).Range(0, 256);
}

void LayoutGroup::Awake() {
    GetWorld().GetService<UiSystem>();
    RectTransform* rt = GetComponent<RectTransform>();
    m_rect = rt;
    if (rt)
        rt->m_layout = this;
    else
        Log::Warning("layout group on \"" + GetGameObject().Path() +
                     "\" has no RectTransform, so it places nothing; add one to the object");
}

void LayoutGroup::OnDestroy() {
    if (RectTransform* rt = m_rect.Get(); rt && rt->m_layout == this) rt->m_layout = nullptr;
}

// With padding 10, 20, 5, 15, a rectangle from (0, 0) to (200, 100) leaves (10, 15) to (180, 95).
void LayoutGroup::ContentArea(const RectTransform& self, const LayoutGroup& g, glm::vec2& min,
                              glm::vec2& max) {
    // padding is left, right, top, bottom; layout space has y up.
    min = self.m_layoutMin + glm::vec2(g.padding.x, g.padding.w);
    max = self.m_layoutMax - glm::vec2(g.padding.y, g.padding.z);
    // Padding larger than the rectangle gives an empty area at `min`, not a negative size.
    max = glm::max(max, min);
}

// Anchors at 0 and 1 in a parent 300 wide with a sizeDelta of -20 give 280; anchors that coincide
// give sizeDelta itself. Negative results become 0.
glm::vec2 LayoutGroup::NaturalSize(const RectTransform& child, glm::vec2 parentSize) {
    return glm::max((child.anchorMax - child.anchorMin) * parentSize + child.sizeDelta,
                    glm::vec2(0.0f));
}

bool LayoutGroup::Takes(const RectTransform& child) {
    return !child.ignoreLayout && child.GetGameObject().ActiveSelf();
}

void LayoutGroup::SetSlot(RectTransform& child, glm::vec2 min, glm::vec2 max) {
    child.m_driven = true;
    child.m_slotMin = min;
    child.m_slotMax = max;
}

// Stretched children are sized against the whole rectangle, padding included, while the row is
// aligned within the padded area.
void RowLayout::Arrange(RectTransform& self) {
    glm::vec2 min, max;
    ContentArea(self, *this, min, max);
    const glm::vec2 area = max - min;
    const glm::vec2 parentSize = self.m_layoutMax - self.m_layoutMin;
    const glm::vec2 align = AlignmentFactors(childAlignment);  // x from the left, y from the top
    const int axis = vertical ? 1 : 0, cross = 1 - axis;
    const auto& children = self.GetTransform().Children();

    float total = 0.0f;
    int count = 0;
    for (Transform* c : children)
        if (RectTransform* rt = c->GetGameObject().GetComponent<RectTransform>();
            rt && Takes(*rt)) {
            total += NaturalSize(*rt, parentSize)[axis];
            ++count;
        }
    if (count == 0) return;
    // Three children 50 wide with spacing 10 total 170; centred in an area 300 wide, the row
    // starts 65 in from the left.
    total += spacing * (count - 1);

    // Along the row: from the left, or from the top for a vertical row.
    float cursor =
        vertical ? max.y - align.y * (area.y - total) : min.x + align.x * (area.x - total);
    for (Transform* c : children) {
        RectTransform* rt = c->GetGameObject().GetComponent<RectTransform>();
        if (!rt || !Takes(*rt)) continue;
        glm::vec2 size = NaturalSize(*rt, parentSize);
        // A child that fills the cross axis leaves no free space there, so childAlignment then
        // acts only along the row.
        if (expandChildren) size[cross] = area[cross];
        glm::vec2 lo, hi;
        if (vertical) {
            hi.y = cursor;
            lo.y = cursor - size.y;
            cursor = lo.y - spacing;
            lo.x = min.x + align.x * (area.x - size.x);
            hi.x = lo.x + size.x;
        } else {
            lo.x = cursor;
            hi.x = cursor + size.x;
            cursor = hi.x + spacing;
            hi.y = max.y - align.y * (area.y - size.y);
            lo.y = hi.y - size.y;
        }
        SetSlot(*rt, lo, hi);
    }
}

// Cells ignore the children's own sizes. The block of cells is aligned as a whole, so a short last
// row still starts at the left column.
void GridLayout::Arrange(RectTransform& self) {
    glm::vec2 min, max;
    ContentArea(self, *this, min, max);
    const glm::vec2 area = max - min;
    const glm::vec2 align = AlignmentFactors(childAlignment);
    const auto& children = self.GetTransform().Children();

    int count = 0;
    for (Transform* c : children)
        if (RectTransform* rt = c->GetGameObject().GetComponent<RectTransform>(); rt && Takes(*rt))
            ++count;
    if (count == 0) return;
    int cols = columns;
    if (cols <= 0) {
        const float step = cellSize.x + spacing.x;
        // n columns need n cells but n - 1 gaps, so one gap is added before dividing: width 320,
        // cells of 100 and gaps of 10 give 330 / 110 = 3. The small term keeps a quotient just
        // under a whole number from losing a column.
        cols = step > 0.0f ? static_cast<int>(std::floor((area.x + spacing.x) / step + 1e-4f)) : 1;
        cols = std::max(cols, 1);
    }
    // With fewer children than columns only the occupied ones count, so two children in a
    // five-column grid are still centred.
    const int usedCols = std::min(cols, count);
    // Rounds up: 7 children in 3 columns make 9 / 3 = 3 rows.
    const int rows = (count + cols - 1) / cols;
    const glm::vec2 grid{usedCols * cellSize.x + (usedCols - 1) * spacing.x,
                         rows * cellSize.y + (rows - 1) * spacing.y};
    const float left = min.x + align.x * (area.x - grid.x);
    const float top = max.y - align.y * (area.y - grid.y);

    int i = 0;
    for (Transform* c : children) {
        RectTransform* rt = c->GetGameObject().GetComponent<RectTransform>();
        if (!rt || !Takes(*rt)) continue;
        // In 3 columns, index 4 goes to column 1 of row 1; y points up, so later rows have smaller
        // y.
        const int col = i % cols, row = i / cols;
        ++i;
        const glm::vec2 lo{left + col * (cellSize.x + spacing.x),
                           top - row * (cellSize.y + spacing.y) - cellSize.y};
        SetSlot(*rt, lo, lo + cellSize);
    }
}

}  // namespace Engine
