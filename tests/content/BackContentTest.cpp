// Life in a window and on a phone, on the shipped game: Back (Escape, or the phone's back
// button) in each mode, the money display right from the first frame, and the HUD and studio
// panels whole on screens of any shape, portrait or landscape.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ShippedGame.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameManager.h"
#include "game/player/PlayerTestSupport.h"
#include "game/save/SettingsPanel.h"
#include "game/store/printers/PrinterController.h"
#include "game/store/printers/PrintersManager.h"
#include "game/ui/LiftingUI.h"
#include "game/ui/MoneyUI.h"

namespace {

using ContentTest::AllOf;
using ContentTest::DT;
using ContentTest::ShippedGame;
using Engine::GameObject;
using Engine::Key;
using Orvane::UI::LiftingUI;

constexpr glm::ivec2 PHONE{540, 960};

// The shipped game, at a phone's size, driven through the keys.
class Shop {
public:
    Shop() {
        game.world.GetService<Engine::Input>().SetScreenSize(PHONE);
        game.Step(2, DT);
    }
    GameObject& Obj(const std::string& path) {
        GameObject* go = game.Find(path);
        if (!go) throw std::runtime_error("no object " + path);
        return *go;
    }
    bool Shown(const std::string& path) { return Obj(path).ActiveInHierarchy(); }
    LiftingUI& Panel(const std::string& path) { return *Obj(path).GetComponent<LiftingUI>(); }
    void Back(Key key = Key::Escape) {
        input.Tap(key);
        game.Step(2, DT);
    }
    // The player stands in the zone until its panel is up.
    void StandIn(const std::string& zone) {
        Obj("Player").GetTransform().SetPosition(Obj(zone).GetTransform().Position());
        game.Step(150, DT);
    }
    // A click on a button, as a script makes it.
    void Click(const std::string& path) {
        input.At(0, [path](Engine::Input& in) { in.FeedClick(path); });
        game.Step(3, DT);
    }
    bool FadeClear() {
        for (const char* path : {"FadeCanvas/Fade", "PrintStudio/FadeCanvas/Fade"})
            if (auto* image = Obj(path).GetComponent<Engine::Image>();
                image->IsActiveAndEnabled() && image->color.a > 0.0f)
                return false;
        return true;
    }
    // Into the studio for the first printer, the way its panel's button goes.
    void OpenStudio(bool waitForTheFade = true) {
        auto* printers = Orvane::StoreSystem::Printers::PrintersManager::Instance.Get();
        printers->currentPrinter =
            AllOf<Orvane::StoreSystem::Printers::PrinterController>(game.world).at(0);
        Orvane::GameManager::Instance->GoToPrinting();
        if (!waitForTheFade) return;
        for (int i = 0; i < 120 && !(Shown("PrintStudio") && FadeClear()); ++i) game.Step(1, DT);
        if (!Shown("PrintStudio")) throw std::runtime_error("the studio never opened");
    }

    ShippedGame game;
    PlayerTests::ScriptedInput input{game.world};
};

const std::string LEAVE = "DialogCanvas/LeaveStudioDialog";
const std::string QUIT = "DialogCanvas/QuitDialog";

// Back closes the innermost thing open; with nothing open a desktop asks to quit and a phone
// goes to the background.
TEST(Back, DoesWhatEachModeNeeds) {
    struct Case {
        const char* name;
        bool phone;
        Key key;
        std::function<void(Shop&)> before;
        std::function<void(Shop&)> check;
    };
    const Case cases[] = {
        {"store, nothing open, desktop", false, Key::Escape, [](Shop&) {},
         [](Shop& s) {
             EXPECT_TRUE(s.Shown(QUIT));
             EXPECT_FALSE(s.game.world.TakeBackgroundRequest());
         }},
        {"store, nothing open, phone", true, Key::Back, [](Shop&) {},
         [](Shop& s) {
             EXPECT_FALSE(s.Shown(QUIT)) << "a phone app does not ask to quit";
             EXPECT_TRUE(s.game.world.TakeBackgroundRequest()) << "not sent to the background";
         }},
        {"store, upgrades open", false, Key::Escape,
         [](Shop& s) {
             s.StandIn("Store/UpgradeZone");
             ASSERT_TRUE(s.Panel("Canvas/UpgradesPanel").IsOpen());
         },
         [](Shop& s) {
             EXPECT_FALSE(s.Panel("Canvas/UpgradesPanel").IsOpen()) << "the panel stays up";
             EXPECT_FALSE(s.Shown(QUIT)) << "one Back, one step back";
         }},
        {"store, print panel open, phone", true, Key::Back,
         [](Shop& s) {
             s.StandIn("Store/PrinterZone0");
             ASSERT_TRUE(s.Panel("Canvas/ActivatePrinterPanel").IsOpen());
         },
         [](Shop& s) {
             EXPECT_FALSE(s.Panel("Canvas/ActivatePrinterPanel").IsOpen());
             EXPECT_FALSE(s.game.world.TakeBackgroundRequest());
         }},
        {"studio", false, Key::Escape, [](Shop& s) { s.OpenStudio(); },
         [](Shop& s) {
             EXPECT_TRUE(s.Shown(LEAVE)) << "no \"Leave the studio?\"";
             EXPECT_TRUE(s.Shown("PrintStudio"));
             EXPECT_FALSE(s.Shown(QUIT));
         }},
        {"studio, question open: Back is no", true, Key::Back,
         [](Shop& s) {
             s.OpenStudio();
             s.Back();
             ASSERT_TRUE(s.Shown(LEAVE));
         },
         [](Shop& s) {
             EXPECT_FALSE(s.Shown(LEAVE));
             EXPECT_TRUE(s.Shown("PrintStudio")) << "Back on the question left the studio";
         }},
        {"store, quit question open: Back is no", false, Key::Escape,
         [](Shop& s) {
             s.Back();
             ASSERT_TRUE(s.Shown(QUIT));
         },
         [](Shop& s) {
             EXPECT_FALSE(s.Shown(QUIT));
             EXPECT_FALSE(s.game.world.QuitRequested());
         }},
        {"store, settings open", false, Key::Escape,
         [](Shop& s) {
             s.Click("Canvas/Settings/Gear");
             ASSERT_TRUE(s.Shown("Canvas/Settings/Panel"));
         },
         [](Shop& s) {
             EXPECT_FALSE(s.Shown("Canvas/Settings/Panel")) << "the settings stay open";
             EXPECT_FALSE(s.Shown(QUIT));
         }},
        {"store, the reset question open: Back is no", true, Key::Back,
         [](Shop& s) {
             s.Click("Canvas/Settings/Gear");
             // The reset's row shows only where progress is kept; its question is the same.
             s.Obj("Canvas/Settings").GetComponent<Orvane::Save::SettingsPanel>()->AskReset();
             ASSERT_TRUE(s.Shown("Canvas/Settings/Panel/Confirm"));
         },
         [](Shop& s) {
             EXPECT_FALSE(s.Shown("Canvas/Settings/Panel/Confirm"));
             EXPECT_TRUE(s.Shown("Canvas/Settings/Panel")) << "one Back, one step back";
             EXPECT_FALSE(s.game.world.TakeBackgroundRequest());
         }},
        {"while the screen fades into the studio", false, Key::Escape,
         [](Shop& s) {
             s.OpenStudio(false);
             s.game.Step(5, DT);
         },
         [](Shop& s) {
             EXPECT_FALSE(s.Shown(LEAVE));
             EXPECT_FALSE(s.Shown(QUIT));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shop s;
        s.game.world.SetPhone(c.phone);
        c.before(s);
        s.Back(c.key);
        c.check(s);
    }
}

// The quit question's buttons: NO keeps playing, YES ends the run.
TEST(Back, TheQuitQuestionsYesQuitsAndNoPlaysOn) {
    Shop s;
    auto& ui = s.game.world.GetService<Engine::UiSystem>();
    s.Back();
    ASSERT_TRUE(s.Shown(QUIT));
    EXPECT_TRUE(ui.ClickPath(QUIT + "/Panel/No"));
    s.game.Step(1, DT);
    EXPECT_FALSE(s.Shown(QUIT));
    EXPECT_FALSE(s.game.world.QuitRequested());
    s.Back();
    EXPECT_TRUE(ui.ClickPath(QUIT + "/Panel/Yes"));
    EXPECT_TRUE(s.game.world.QuitRequested());
}

// The money label shows the scene's starting money on the first drawn frame, not the
// placeholder until the first sale.
TEST(MoneyDisplay, ShowsTheStartingMoneyFromTheFirstFrame) {
    std::string scene = ContentTest::ReadText(TestSupport::AssetsDir() / "scenes" / "game.json");
    const std::string field = "\"money\": 0";
    const size_t at = scene.find(field);
    ASSERT_NE(at, std::string::npos);
    scene.replace(at, field.size(), "\"money\": 4321");
    TestSupport::TestWorld t;
    t.LoadOk(scene);
    t.Step(1);
    ASSERT_EQ(Orvane::GameManager::Instance->money, 4321);
    Engine::Text* label = Orvane::UI::MoneyUI::Instance->moneyValue.Get();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "4321");
}

// Every shown panel, text and button of the HUD, the studio and the questions lies inside the
// window, on phones from small to tall and in a landscape window, checked from the layout's own
// rectangles. Panels slid away (closed) are not on screen by design and are left out.
TEST(Layout, EveryShownPanelLiesInsideWindowsOfAnyShape) {
    const glm::ivec2 sizes[] = {{320, 480}, {540, 960}, {1080, 2400}, {900, 500}, {300, 700}};
    struct State {
        const char* name;
        std::function<void(Shop&)> enter;
    };
    const State states[] = {
        {"upgrades panel", [](Shop& s) { s.StandIn("Store/UpgradeZone"); }},
        {"print panel", [](Shop& s) { s.StandIn("Store/PrinterZone0"); }},
        {"quit question", [](Shop& s) { s.Back(); }},
        {"studio", [](Shop& s) { s.OpenStudio(); }},
        {"leave question",
         [](Shop& s) {
             s.OpenStudio();
             s.Back();
         }},
    };
    for (const State& state : states) {
        Shop s;
        state.enter(s);
        auto& ui = s.game.world.GetService<Engine::UiSystem>();
        for (glm::ivec2 size : sizes) {
            SCOPED_TRACE(std::string(state.name) + " at " + std::to_string(size.x) + "x" +
                         std::to_string(size.y));
            s.game.world.GetService<Engine::Input>().SetScreenSize(size);
            ui.Layout(size);
            int checked = 0;
            for (Engine::RectTransform* rect : AllOf<Engine::RectTransform>(s.game.world)) {
                GameObject& go = rect->GetGameObject();
                if (!go.ActiveInHierarchy() || !rect->LaidOut()) continue;
                const auto* image = rect->GetImage();
                const auto* text = rect->GetText();
                const bool drawn = (image && image->IsActiveAndEnabled() && image->color.a > 0) ||
                                   (text && text->IsActiveAndEnabled() && !text->text.empty());
                if (!drawn) continue;
                const LiftingUI* panel = go.GetComponentInParent<LiftingUI>();
                if (panel && !panel->IsOpen()) continue;
                const Engine::UiRect r = rect->ScreenRect();
                ++checked;
                EXPECT_TRUE(r.min.x >= -0.5f && r.min.y >= -0.5f && r.max.x <= size.x + 0.5f &&
                            r.max.y <= size.y + 0.5f)
                    << go.Path() << " at (" << r.min.x << ", " << r.min.y << ")-(" << r.max.x
                    << ", " << r.max.y << ")";
            }
            EXPECT_GT(checked, 3) << "nothing was checked";
            // The screen fades cover the whole window, beside a portrait column too.
            for (const char* path : {"FadeCanvas/Fade", "PrintStudio/FadeCanvas/Fade"}) {
                GameObject& fade = s.Obj(path);
                if (!fade.ActiveInHierarchy()) continue;
                const Engine::UiRect r = fade.GetComponent<Engine::RectTransform>()->ScreenRect();
                EXPECT_TRUE(r.min.x <= 0.5f && r.min.y <= 0.5f && r.max.x >= size.x - 0.5f &&
                            r.max.y >= size.y - 0.5f)
                    << path << " leaves part of the window uncovered";
            }
        }
    }
}

}  // namespace
