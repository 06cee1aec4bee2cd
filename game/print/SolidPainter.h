#pragma once
// Gives a material a new one-colour main texture ("_MainTex"), SIZE x SIZE pixels, that the
// paint kit can then paint on.

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/render/Material.h"

namespace Orvane::PrintSystem {

class SolidPainter {
public:
    SolidPainter() = delete;
    // Every call makes a new texture, so materials never share one.
    static void Paint(Engine::Material& material, const Engine::Color& color);
    static constexpr int32_t TextureSize() { return SIZE; }

private:
    static constexpr int32_t SIZE = 256;  // width and height, pixels
};

}  // namespace Orvane::PrintSystem
