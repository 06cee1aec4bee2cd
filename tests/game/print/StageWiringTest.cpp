// A whole printing visit through the studio template and the stage wiring in its persistent
// calls: real taps and clicks, fades, two turns, and the hand-over to the recorded printer.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "PrintTestSupport.h"
#include "engine/input/Input.h"
#include "engine/paint/DecalPainter.h"
#include "engine/paint/PaintableTexture.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameManager.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/print/PatternSelectionManager.h"
#include "game/print/PrintingMachineTurnManager.h"
#include "game/print/StepsCountManager.h"
#include "game/store/printers/PrintersManager.h"
#include "game/zones/ActivatePrinterZone.h"

using namespace Orvane;
using namespace Orvane::PrintSystem;
using Orvane::StoreSystem::Printers::PrintersManager;
using TestSupport::TestWorld;

namespace {

std::string ReadFixture(const char* name) {
    std::ifstream in(TestSupport::FixturesDir() / "print" / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Visit {
    TestWorld t{7};
    int setups = 0, turnsFinished = 0, idleReturns = 0, shirtsMade = 0;
    std::vector<std::string> order;

    Visit() {
        t.LoadOk(ReadFixture("studio_scene.json"));
        t.Step(1);
        GameManager::Instance->moveToIdleTransition.onStart.AddListener([this] {
            ++idleReturns;
            order.push_back("GoToIdle");
        });
    }
    // Hooks that need the studio's managers, which wake with the studio.
    void Hook() {
        auto* machine = PrintingMachineTurnManager::Instance.Get();
        machine->goToPatternSelection.onStart.AddListener(
            [this] { order.push_back("PatternSelection"); });
        Patterns::PatternSelectionManager::Instance->moveToColorSelectionTransition.onStart
            .AddListener([this] { order.push_back("FinishedSelection"); });
    }
    bool RunUntil(const std::function<bool()>& done, float limit = 8.0f) {
        for (float time = 0; time < limit; time += 0.02f) {
            if (done()) return true;
            t.Step(1, 0.02f);
        }
        return done();
    }
    void Run(float seconds) { t.Step(static_cast<int>(seconds / 0.02f + 0.5f), 0.02f); }
    // Clicks go in through the input's feeder, as the platform and input scripts deliver them.
    void Click(const std::string& path) {
        auto& input = t.world.GetService<Engine::Input>();
        input.SetFeeder([path](Engine::Input& in) { in.FeedClick(path); });
        t.Step(1, 0.02f);
        input.SetFeeder(nullptr);
    }
    void TapOn(const std::string& path) {
        auto* cam = Engine::Camera::Main();
        glm::vec3 p = cam->WorldToScreenPoint(t.Find(path)->GetTransform().Position() +
                                              glm::vec3(0, 0.55f, 0));
        auto& input = t.world.GetService<Engine::Input>();
        input.FeedPointer(true, {p.x, p.y});
        t.Step(1, 0.02f);
        input.FeedPointer(false, {p.x, p.y});
        t.Step(1, 0.02f);
    }
    bool Active(const std::string& path) {
        return t.Find(path) && t.Find(path)->ActiveInHierarchy();
    }
    bool Interactable(const std::string& path) {
        return t.Find(path)->GetComponent<Engine::Button>()->interactable;
    }
    // Shown and not covered: a press at its centre reaches it (a running fade takes presses).
    bool Reachable(const std::string& path) {
        Engine::GameObject* go = t.Find(path);
        if (!go || !go->ActiveInHierarchy()) return false;
        auto& ui = t.world.GetService<Engine::UiSystem>();
        ui.Layout(t.world.GetService<Engine::Input>().ScreenSize());
        const Engine::RectTransform* hit =
            ui.HitTest(go->GetComponent<Engine::RectTransform>()->ScreenRect().Center());
        return hit && &hit->GetGameObject() == go;
    }
    int Shirts() {
        int n = 0;
        for (auto& o : t.world.Objects())
            if (o->Name() == "FlatHoodie") ++n;
        return n;
    }

    // One turn from the pattern stage to the start of the painting.
    void DesignTurn(int pattern, int color) {
        const std::string panel = "PrintStudio/Canvas/PatternPanel";
        const std::string button =
            panel + "/PatternButtons/PatternButton " + std::to_string(pattern);
        ASSERT_TRUE(RunUntil([&] { return Reachable(button); }));
        Click(panel + "/Finish");  // nothing chosen yet: not usable
        EXPECT_TRUE(Active(panel));
        Click(button);
        ASSERT_TRUE(RunUntil([&] { return Interactable(panel + "/Finish"); }, 3.0f));
        Click(panel + "/Finish");
        const std::string colorButton =
            "PrintStudio/Canvas/ColorPanel/ColorButtons/ColorButton " + std::to_string(color);
        ASSERT_TRUE(RunUntil([&] { return Reachable(colorButton); }));
        Click(colorButton);
        Click("PrintStudio/Canvas/ColorPanel/Finish");
    }
};

TEST(StageWiring, AWholeVisitRunsTheStagesInOrderAndHandsTheDesignToThePrinter) {
    Visit v;
    auto* printers = PrintersManager::Instance.Get();
    ASSERT_NE(printers, nullptr);
    auto* printer = v.t.Find("Printer")->GetComponent<StoreSystem::Printers::PrinterController>();
    Engine::GameObject& zoneObject = v.t.world.CreateObject("PrinterZone");
    printers->ChooseInZone(printer, zoneObject.AddComponent<Zones::ActivatePrinterZone>());
    Engine::Ref<Engine::GameObject> zone = &zoneObject;

    // Into the printing mode: studio shown, first step current, camera at the start station.
    GameManager::Instance->GoToPrinting();
    ASSERT_TRUE(v.RunUntil([&] { return v.Active("PrintStudio"); }, 1.0f));
    v.Hook();
    auto* steps = StepsCountManager::Instance.Get();
    EXPECT_EQ(v.t.Find("PrintStudio/Canvas/StepsBar/Step0")->GetComponent<Engine::Image>()->sprite,
              steps->currentStepSprite);
    v.Run(0.2f);
    EXPECT_EQ(Engine::Camera::Main(),
              v.t.Find("PrintStudio/PrintCamera")->GetComponent<Engine::Camera>());

    // Merchandise: the continue button waits for a tap on an object.
    EXPECT_FALSE(v.Active("PrintStudio/Canvas/MerchPanel/Continue"));
    v.TapOn("PrintStudio/Merchandise/Hoodie/Item");
    ASSERT_TRUE(v.Active("PrintStudio/Canvas/MerchPanel/Continue"));
    EXPECT_EQ(v.Shirts(), 0);
    v.Click("PrintStudio/Canvas/MerchPanel/Continue");
    ASSERT_TRUE(v.RunUntil([&] { return v.Active("PrintStudio/Canvas/PatternPanel"); }));
    EXPECT_EQ(v.Shirts(), 1);  // made once, before any pattern is finished
    EXPECT_EQ(PrintingMachineTurnManager::Instance->currentTurn, 0);
    EXPECT_EQ(steps->currentStep, 1);
    auto* patterns = Patterns::PatternSelectionManager::Instance.Get();
    std::shared_ptr<Engine::Material> material = patterns->ShirtMaterial();
    ASSERT_NE(material, nullptr);
    auto texture = material->GetTexture("_MainTex");
    const Engine::Color base = texture->GetPixel(128, 128);

    // Turn 1: star in blue, then the painting and the machine's turn.
    v.DesignTurn(2, 4);
    EXPECT_EQ(steps->currentStep, 2);
    // The painter shows the colour through the colour stage; its tool paints from PAINT's fade on.
    auto painting = [&] {
        Engine::GameObject* painter = v.t.Find("PrintStudio/Painter");
        return painter->ActiveInHierarchy() &&
               painter->GetComponent<Engine::DecalPainter>()->Enabled();
    };
    EXPECT_TRUE(v.Active("PrintStudio/Painter"));
    ASSERT_TRUE(v.RunUntil(painting, 2.0f));
    EXPECT_EQ(steps->currentStep, 3);
    ASSERT_TRUE(
        v.RunUntil([&] { return PrintingMachineTurnManager::Instance->currentTurn == 1; }, 6.0f));
    EXPECT_FALSE(v.Active("PrintStudio/Painter"));
    // The star's centre now carries the paint; a corner keeps the base colour.
    EXPECT_NE(texture->GetPixel(128, 128), base);
    EXPECT_EQ(texture->GetPixel(2, 2), base);

    // Turn 2 after the quarter turn: wing 1 at the working place, stripes in the first colour.
    ASSERT_TRUE(v.RunUntil([&] { return v.Active("PrintStudio/Canvas/PatternPanel"); }, 4.0f));
    EXPECT_EQ(steps->currentStep, 1);
    EXPECT_NEAR(v.t.Find("PrintStudio/Machine/WingsParent")->GetTransform().LocalEulerAngles().y,
                90.0f, 0.1f);
    v.DesignTurn(0, 0);
    ASSERT_TRUE(v.RunUntil([&] { return v.idleReturns == 1; }, 10.0f));

    // The printer got the chosen merchandise and the painted material; the zone went.
    auto* merch = Selections::MerchandiseSelectionManager::Instance.Get();
    EXPECT_EQ(printer->merchandisePreset, merch->merchandisePresets[1]);
    EXPECT_EQ(printer->shirtMaterial, material);
    EXPECT_EQ(printers->currentPrinter.Get(), nullptr);
    EXPECT_EQ(printers->CurrentPrinterZone().Get(), nullptr);
    EXPECT_EQ(steps->currentStep, 4);
    ASSERT_TRUE(v.RunUntil([&] { return !v.Active("PrintStudio"); }, 1.0f));
    EXPECT_FALSE(zone);
    // The shirt was hidden after the hand-over, and its pieces went with it.
    EXPECT_EQ(v.Shirts(), 1);
    EXPECT_EQ(patterns->ShirtMaterial(), nullptr);
    EXPECT_TRUE(patterns->DisposablePatterns().empty());
    EXPECT_EQ(printer->shirtMaterial->GetTexture("_MainTex"), texture);

    const std::vector<std::string> expected = {"PatternSelection", "FinishedSelection",
                                               "PatternSelection", "FinishedSelection", "GoToIdle"};
    EXPECT_EQ(v.order, expected);
}

TEST(StageWiring, GoToIdleWithoutARecordedPrinterStillReturns) {
    Visit v;
    GameManager::Instance->GoToIdle();
    EXPECT_EQ(v.idleReturns, 1);
    v.Run(0.5f);
    EXPECT_TRUE(v.Active("IdleCamera"));
}

}  // namespace
