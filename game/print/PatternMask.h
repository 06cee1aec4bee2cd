#pragma once
// Procedural pattern masks: a small description in the data files (shape, repeat count, size...)
// that is turned into a mask texture (red and alpha 1 where paint may land, 0 elsewhere) and into
// a matching picture for the pattern's button.
//
//   "maskShape": {"shape": "stripes", "count": 6, "size": 0.5, "angle": 45}
//
// Coordinates are the texture's: u from the left edge, v from the top edge, each 0 to 1.
//   stripes  `count` bands across the texture, `size` = band width as a fraction of one period,
//            turned by `angle` degrees
//   dots     a `count` x `count` grid of discs (odd rows shifted half a cell), `size` = disc
//            diameter as a fraction of a cell
//   checks   a `count` x `count` checkerboard
//   waves    `count` wavy bands, `size` = band width as a fraction of one period, `amplitude` =
//            swing as a fraction of one period
//   star, heart, bolt, smiley
//            one figure centred on `center`, `size` = its width as a fraction of the texture
// `invert` swaps painted and free areas. Edges are anti-aliased with 4 samples per pixel.

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/data/Codecs.h"
#include "engine/data/TypeDecl.h"
#include "engine/render/Texture.h"
#include "engine/ui/Sprite.h"

namespace Orvane::PrintSystem::Patterns {

enum class MaskShape : int32_t { Stripes, Dots, Checks, Waves, Star, Heart, Bolt, Smiley };

struct PatternMaskDescription {
    ENGINE_TYPE_NAMED(PatternMaskDescription, "Orvane.PrintSystem.Patterns.PatternMaskDescription")
public:
    MaskShape shape = MaskShape::Stripes;
    int32_t resolution = 256;  // texture width and height, pixels (kept within 8 to 2048)
    int32_t count = 4;         // repeats for the tiled shapes
    float size = 0.5f;         // see the shapes above
    float angle = 0.0f;        // degrees, stripes only
    float amplitude = 0.15f;   // waves only
    glm::vec2 center{0.5f, 0.5f};
    bool invert = false;
    Engine::Color pictureColor{0.23f, 0.25f, 0.33f, 1.0f};  // ink of the button picture

    // Whether the pattern paints at the texture point (u, v): one sample, no smoothing.
    bool Covers(glm::vec2 uv) const;
};

// The mask texture of a description.
std::shared_ptr<Engine::Texture2D> MakeMaskTexture(const PatternMaskDescription& description);
// A button picture: `pictureColor` where the mask paints, transparent elsewhere.
std::shared_ptr<Engine::Sprite> MakeMaskSprite(const PatternMaskDescription& description);
// How many masks and pictures the two above have drawn in this process: drawing one takes
// milliseconds, so this tells when it happens (at load time, not in a frame of play).
uint64_t MaskBuildCount();

}  // namespace Orvane::PrintSystem::Patterns

namespace Engine {
template <>
struct EnumNames<Orvane::PrintSystem::Patterns::MaskShape> {
    static const std::vector<std::pair<std::string_view, int>>& Get() {
        static const std::vector<std::pair<std::string_view, int>> s_names = {
            {"stripes", 0}, {"dots", 1},  {"checks", 2}, {"waves", 3},
            {"star", 4},    {"heart", 5}, {"bolt", 6},   {"smiley", 7}};
        return s_names;
    }
};
}  // namespace Engine
