/*
 * Works out the sale value of a printed design and registers its data types. ValueOfDesign
 * multiplies the preset's tier by DesignFactor, which looks up one multiplier for the pattern
 * count and one for the colour count. Patterns count by list length, repeats included, while
 * colours go through DistinctColors first.
 */
#include "game/print/DesignValue.h"

#include <algorithm>
#include <string>

#include "engine/data/Codecs.h"
#include "game/print/MerchandisePreset.h"

namespace Orvane::PrintSystem {

ENGINE_REGISTER(PrintDesign) {
    t.Field("merchandise", &PrintDesign::merchandise).Range(-1, 1000);
    t.Field("patterns", &PrintDesign::patterns).MaxLength(1000).Range(-1, 1000);
    t.Field("colors", &PrintDesign::colors).MaxLength(1000).Range(-1, 1000);
}

ENGINE_REGISTER(DesignValues) {
    t.Field("patternsValues", &DesignValues::patternsValues).MaxLength(64).Range(0.01, 1000);
    t.Field("colorsValues", &DesignValues::colorsValues).MaxLength(64).Range(0.01, 1000);
    t.Validate(&DesignValues::Check);
}

// Negative entries are skipped as no colour: {2, -1, 2, 0} gives 2.
int PrintDesign::DistinctColors() const {
    std::vector<int32_t> seen;
    for (int32_t c : colors)
        if (c >= 0 && std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    return static_cast<int>(seen.size());
}

namespace {

// Counts past the end take the last entry: {1, 1.5, 2} with count 5 gives index 2, so 2. The early
// return keeps the - 1 from wrapping on an empty list, and a negative count from becoming huge in
// the cast.
float Entry(const std::vector<float>& list, int count) {
    if (list.empty() || count < 1) return 1.0f;
    const size_t at = std::min(list.size(), static_cast<size_t>(count)) - 1;
    return list[at];
}

// Equal neighbours pass; only a drop is reported, under the index of the lower entry.
void CheckRising(const std::vector<float>& list, const char* field, Engine::ValidationReport& r) {
    for (size_t i = 1; i < list.size(); ++i)
        if (list[i] < list[i - 1])
            r.Error(std::string(field) + "/" + std::to_string(i),
                    "a design with more must not be worth less: " + std::to_string(list[i]) +
                        " is below the entry before it (" + std::to_string(list[i - 1]) + ")");
}

}  // namespace

void DesignValues::Check(const DesignValues& v, Engine::ValidationReport& r) {
    CheckRising(v.patternsValues, "patternsValues", r);
    CheckRising(v.colorsValues, "colorsValues", r);
}

float DesignValues::DesignFactor(int patterns, int colors) const {
    return Entry(patternsValues, patterns) * Entry(colorsValues, colors);
}

// A tier of 2 with factors 1.5 for patterns and 1.2 for colours gives 3.6.
float ValueOfDesign(const MerchandisePreset* preset, const PrintDesign& design) {
    const float tier = preset ? preset->saleValue : 1.0f;
    const DesignValues* values = DesignValues::Instance.Get();
    const float factor = values ? values->DesignFactor(static_cast<int>(design.patterns.size()),
                                                       design.DistinctColors())
                                : 1.0f;
    return tier * factor;
}

}  // namespace Orvane::PrintSystem
