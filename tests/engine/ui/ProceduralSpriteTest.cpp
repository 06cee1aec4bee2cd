// Procedural sprite textures: every pixel's alpha is the shape's coverage over a 4 x 4 grid of
// samples, worked out here sample by sample for each pixel and compared byte for byte, edges
// (the partly covered pixels) and the solid inside and empty outside alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/glm.hpp>

#include "engine/ui/Sprite.h"

using namespace Engine;

namespace {

using Inside = std::function<bool(float x, float y)>;

// Compares a sprite's texture with the 16-sample coverage of `inside`; returns how many pixels
// are partly covered, so a test can tell that it saw an edge at all.
int ExpectCoverage(const Sprite& s, const Inside& inside) {
    const Texture2D& t = *s.texture;
    const int size = t.Width();
    EXPECT_EQ(t.Height(), size);
    int partial = 0, wrong = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float sum = 0.0f;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    sum += inside(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f) ? 1.0f : 0.0f;
            const auto expected =
                static_cast<uint8_t>(std::clamp(sum / 16.0f, 0.0f, 1.0f) * 255.0f + 0.5f);
            const uint8_t* px = t.Data() + (static_cast<size_t>(y) * size + x) * 4;
            if (expected != 0 && expected != 255) ++partial;
            if (px[3] != expected || px[0] != 255 || px[1] != 255 || px[2] != 255) {
                if (++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " of " << size << " px: rgba "
                                  << int(px[0]) << " " << int(px[1]) << " " << int(px[2]) << " "
                                  << int(px[3]) << ", expected alpha " << int(expected);
            }
        }
    EXPECT_EQ(wrong, 0);
    return partial;
}

TEST(ProceduralSprite, RoundedRectanglesAreTheirSampledCoverage) {
    for (float radius : {0.0f, 0.3f, 4.0f, 12.5f, 24.0f, 60.0f}) {
        SCOPED_TRACE(radius);
        auto s = Sprite::RoundedRect(radius);
        ASSERT_TRUE(s && s->texture);
        // Two texture pixels per canvas unit; the texture is the corner twice plus a margin.
        const float r = radius * 2.0f;
        const int size = static_cast<int>(std::ceil(r)) * 2 + 4;
        ASSERT_EQ(s->texture->Width(), size);
        const float h = size * 0.5f;
        int partial = ExpectCoverage(*s, [&](float x, float y) {
            glm::vec2 q = glm::abs(glm::vec2(x, y) - glm::vec2(h)) - glm::vec2(h - r);
            float d =
                glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
            return d <= 0.0f;
        });
        if (radius >= 4.0f) {
            EXPECT_GT(partial, 0);
        }
    }
}

TEST(ProceduralSprite, CirclesAndRingsAreTheirSampledCoverage) {
    auto check = [](const Sprite& s, int size, float thickness) {
        ASSERT_EQ(s.texture->Width(), size);
        const float h = size * 0.5f;
        int partial = ExpectCoverage(s, [&](float x, float y) {
            float d = glm::length(glm::vec2(x, y) - glm::vec2(h));
            return d <= h && d >= h * (1.0f - thickness);
        });
        // An edge all round: a few pixels on each side at least.
        EXPECT_GT(partial, size);
    };
    {
        SCOPED_TRACE("circle");
        check(*Sprite::Circle(), 128, 1.0f);
    }
    for (float thickness : {0.01f, 0.05f, 0.2f, 0.5f, 1.0f}) {
        SCOPED_TRACE(thickness);
        check(*Sprite::Ring(thickness), 256, thickness);
    }
}

}  // namespace
