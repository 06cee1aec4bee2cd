#pragma once
// What a printed design is worth: a sale earns the usual draw times the design's value, the
// product of its merchandise's tier and of what the design itself holds (how many patterns, how
// many different colours). Every factor is scene data; 1 everywhere leaves sales as they were.

#include <cstdint>
#include <vector>

#include "engine/data/TypeDecl.h"
#include "game/core/GloballyAccessibleBase.h"

namespace Engine {
class ValidationReport;
}

namespace Orvane::PrintSystem {

class MerchandisePreset;

// The choices of one printing visit: the merchandise, and per turn the pattern and the colour.
struct PrintDesign {
    ENGINE_TYPE_NAMED(PrintDesign, "Orvane.PrintSystem.PrintDesign")
public:
    int32_t merchandise = -1;       // index into the merchandise stage's presets; -1 unknown
    std::vector<int32_t> patterns;  // per turn: index into the pattern stage's presets
    std::vector<int32_t> colors;    // per turn: index into the colour stage's colours

    // Different colours painted (each counted once).
    int DistinctColors() const;
    bool operator==(const PrintDesign&) const = default;
};

class DesignValues : public GloballyAccessibleBase<DesignValues> {
    ENGINE_TYPE(DesignValues)
public:
    // Index = patterns in the design - 1; designs with more patterns than listed take the last.
    // Empty: 1.
    std::vector<float> patternsValues;
    // Index = different colours in the design - 1, read the same way.
    std::vector<float> colorsValues;

    // The factor of a design with `patterns` patterns and `colors` different colours.
    float DesignFactor(int patterns, int colors) const;

    static void Check(const DesignValues& v, Engine::ValidationReport& r);
};

// The value of a design of `preset`: its tier times the scene's design factor (1 without a
// DesignValues in the scene). A null preset is worth 1.
float ValueOfDesign(const MerchandisePreset* preset, const PrintDesign& design);

}  // namespace Orvane::PrintSystem
