// A whole printing visit in the game scene, played by the bot through the inputs a person has:
// back in the store the printer prints shirts that carry the painted design, the chosen colour
// inside the pattern's mask and the shirt's base colour outside it.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "app/autoplay/AutoplayBot.h"
#include "engine/input/Input.h"
#include "engine/paint/DecalPainter.h"
#include "engine/paint/PaintableTexture.h"
#include "engine/render/Renderer.h"
#include "game/store/printers/PrinterController.h"
#include "game/store/stack/StackableShirt.h"
#include "support/TestScene.h"

namespace {

using Orvane::StoreSystem::Printers::PrinterController;
using Orvane::StoreSystem::StackSystem::StackableShirt;

bool Near(const Engine::Color& a, const Engine::Color& b) {
    const float e = 2.5f / 255.0f;
    return std::abs(a.r - b.r) < e && std::abs(a.g - b.g) < e && std::abs(a.b - b.b) < e;
}

TEST(PrintedDesign, ThePrintedShirtsCarryTheColourInsideTheMaskAndTheBaseColourOutside) {
    TestSupport::TestWorld w(1);
    std::ifstream in(TestSupport::AssetsDir() / "scenes" / "game.json");
    std::stringstream text;
    text << in.rdbuf();
    w.LoadOk(text.str());
    App::Autoplay::AutoplayBot bot(w.world);
    w.world.GetService<Engine::Input>().SetFeeder([&](Engine::Input& input) { bot.Feed(input); });

    // Play until a printer prints and one of its shirts exists.
    PrinterController* printer = nullptr;
    StackableShirt* shirt = nullptr;
    for (int frame = 0; frame < 60 * 180 && !shirt; ++frame) {
        w.Step(1, 1.0f / 60.0f);
        if (frame % 30) continue;
        for (auto& o : w.world.Objects())
            if (auto* s = o->GetComponent<StackableShirt>(); s && s->parentPrinter) {
                shirt = s;
                printer = dynamic_cast<PrinterController*>(s->parentPrinter.Get());
                break;
            }
    }
    w.world.GetService<Engine::Input>().SetFeeder(nullptr);
    ASSERT_NE(shirt, nullptr) << "no printed shirt after three minutes of play";
    ASSERT_TRUE(printer->IsPrinting());
    std::shared_ptr<Engine::Material> design = printer->shirtMaterial;
    ASSERT_NE(design, nullptr);
    // Every printed shirt shows the one design material.
    EXPECT_EQ(shirt->GetComponent<Engine::Renderer>()->SharedMaterial(), design);

    // The painted piece of the studio: its renderer's own material is the design.
    Engine::PaintableTexture* piece = nullptr;
    for (auto& o : w.world.Objects())
        if (auto* p = o->GetComponent<Engine::PaintableTexture>())
            if (auto* r = o->GetComponent<Engine::Renderer>(); r && r->SharedMaterial() == design)
                piece = p;
    ASSERT_NE(piece, nullptr);
    ASSERT_NE(piece->localMask, nullptr) << "the pattern's mask was never set";
    const Engine::DecalPainter* decal = nullptr;
    for (auto& o : w.world.Objects())
        if (auto* d = o->GetComponent<Engine::DecalPainter>()) decal = d;
    ASSERT_NE(decal, nullptr);
    const Engine::Color colour = decal->color;

    auto texture = design->GetTexture("_MainTex");
    ASSERT_NE(texture, nullptr);
    const Engine::Texture2D& mask = *piece->localMask;
    auto maskAt = [&](int x, int y) {
        Engine::Color m = mask.GetPixel(x * mask.Width() / texture->Width(),
                                        y * mask.Height() / texture->Height());
        return m.r * m.a;
    };
    // Outside the mask every pixel keeps one base colour; inside it the colour was painted.
    std::map<uint32_t, int> outside;
    Engine::Color base;
    int painted = 0, insideCount = 0;
    for (int y = 0; y < texture->Height(); ++y)
        for (int x = 0; x < texture->Width(); ++x) {
            Engine::Color c = texture->GetPixel(x, y);
            float m = maskAt(x, y);
            if (m < 0.01f) {
                uint32_t key = static_cast<uint32_t>(c.r * 255 + 0.5f) << 16 |
                               static_cast<uint32_t>(c.g * 255 + 0.5f) << 8 |
                               static_cast<uint32_t>(c.b * 255 + 0.5f);
                if (++outside[key] == 1 && outside.size() == 1) base = c;
            } else if (m > 0.99f) {
                ++insideCount;
                painted += Near(c, colour);
            }
        }
    ASSERT_FALSE(outside.empty());
    EXPECT_EQ(outside.size(), 1u) << "paint leaked outside the pattern's mask";
    EXPECT_FALSE(Near(base, colour))
        << "base and paint colours happen to match; choose another seed";
    EXPECT_GT(insideCount, 0);
    EXPECT_GT(painted, insideCount / 10)
        << painted << " of " << insideCount << " pixels inside the mask carry the colour";
}

}  // namespace
