#pragma once
// Small value types shared by the UI overlay: screen rectangles and the nine alignments.

#include <glm/glm.hpp>

#include "engine/data/Codecs.h"

namespace Engine {

// A screen rectangle in pixels, origin at the top left, y down.
struct UiRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 Size() const { return max - min; }
    glm::vec2 Center() const { return (min + max) * 0.5f; }
    // Half-open, so two rectangles that share an edge never both contain a point.
    bool Contains(glm::vec2 p) const {
        return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y;
    }
    bool operator==(const UiRect&) const = default;
};

// Where text sits in its rectangle, or where a layout group puts its children. In files: a
// number 0..8 or the name ("UpperLeft", "MiddleCenter", "LowerRight", ...).
enum class TextAlignment : uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
// Horizontal (0 left, 0.5 centre, 1 right) and vertical (0 top, 0.5 middle, 1 bottom) factors.
inline glm::vec2 AlignmentFactors(TextAlignment a) {
    int i = static_cast<int>(a);
    if (i < 0 || i > 8) i = 0;
    const int column = i % 3;
    const int row = i / 3;  // the grid's row, a whole number
    return {static_cast<float>(column) * 0.5f, static_cast<float>(row) * 0.5f};
}

template <>
struct EnumNames<TextAlignment> {
    static const std::vector<std::pair<std::string_view, int>>& Get() {
        static const std::vector<std::pair<std::string_view, int>> s_names = {
            {"UpperLeft", 0},  {"UpperCenter", 1},  {"UpperRight", 2},
            {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5},
            {"LowerLeft", 6},  {"LowerCenter", 7},  {"LowerRight", 8}};
        return s_names;
    }
};

}  // namespace Engine
