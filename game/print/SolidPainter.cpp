/*
 * Fills a fresh texture with one colour and marks it changed before moving the pointer into the
 * material call.
 */
#include "game/print/SolidPainter.h"

#include <memory>

#include "engine/render/Texture.h"

namespace Orvane::PrintSystem {

void SolidPainter::Paint(Engine::Material& material, const Engine::Color& color) {
    auto texture = std::make_shared<Engine::Texture2D>(SIZE, SIZE, color);
    texture->MarkChanged();
    material.SetTexture("_MainTex", std::move(texture));
}

}  // namespace Orvane::PrintSystem
