// The controls of the shipped game do what the README says: F shows and hides a hand cursor that
// follows the pointer over the whole UI, F3 the debug view, the arrow keys and WASD walk, and
// every button of the idle HUD changes something when it is pressed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ShippedGame.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowedLoop.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameManager.h"
#include "game/player/PlayerTestSupport.h"
#include "game/ui/HandCursor.h"
#include "game/upgrades/UpgradeBase.h"
#include "game/upgrades/UpgradesManager.h"

namespace {

using ContentTest::AllOf;
using ContentTest::DT;
using ContentTest::ShippedGame;
using Engine::GameObject;
using Engine::Key;

constexpr glm::ivec2 SCREEN{540, 960};

// ------------------------------------------------------------------------------------------
// The hand cursor
// ------------------------------------------------------------------------------------------

class ShippedHandCursor : public testing::Test {
protected:
    void SetUp() override {
        input.Get().SetScreenSize(SCREEN);
        auto cursors = AllOf<Orvane::HandCursor>(game.world);
        ASSERT_EQ(cursors.size(), 1u) << "the shipped game has no hand cursor for F to toggle";
        cursor = cursors[0];
        open = cursor->Pointer.Get();
        pressed = cursor->PointerPressed.Get();
        ASSERT_TRUE(open && pressed);
        PointerAt(false, {200, 300});
        game.Step(2, DT);
    }
    void PointerAt(bool down, glm::vec2 at) {
        input.At(0, [down, at](Engine::Input& in) { in.FeedPointer(down, at); });
    }
    Engine::UiSystem& Ui() { return game.world.GetService<Engine::UiSystem>(); }

    // The hand image is shown, opaque, with its own sprite, its top-left corner at the pointer,
    // big enough to see and the last thing drawn on the screen.
    void ExpectHandDrawnAt(GameObject& hand, glm::vec2 tip, const std::string& what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(hand.ActiveInHierarchy());
        auto* image = hand.GetComponent<Engine::Image>();
        auto* rect = hand.GetComponent<Engine::RectTransform>();
        ASSERT_TRUE(image && rect);
        EXPECT_TRUE(image->IsActiveAndEnabled());
        EXPECT_NE(image->sprite, nullptr) << "a hand, not a plain rectangle";
        EXPECT_GE(image->color.a, 0.9f);
        Ui().Build(SCREEN);
        const Engine::UiRect r = rect->ScreenRect();
        EXPECT_NEAR(r.min.x, tip.x, 1.5f);
        EXPECT_NEAR(r.min.y, tip.y, 1.5f);
        EXPECT_GE(r.Size().x, 24.0f) << "too small to see on a " << SCREEN.x << " pixel screen";
        EXPECT_LE(r.Size().x, 160.0f);
        const auto& quads = Ui().DrawList().screen;
        ASSERT_FALSE(quads.empty());
        EXPECT_NEAR(quads.back().min.x, r.min.x, 0.5f) << "something is drawn over the hand";
        EXPECT_NEAR(quads.back().min.y, r.min.y, 0.5f) << "something is drawn over the hand";
    }

    ShippedGame game;
    PlayerTests::ScriptedInput input{game.world};
    Orvane::HandCursor* cursor = nullptr;
    GameObject* open = nullptr;
    GameObject* pressed = nullptr;
};

TEST_F(ShippedHandCursor, FShowsAHandThatFollowsThePointerOverEverythingAndFAgainHidesIt) {
    EXPECT_FALSE(open->ActiveSelf()) << "hidden at start";
    EXPECT_FALSE(pressed->ActiveSelf());
    EXPECT_TRUE(input.Get().CursorVisible());

    input.Tap(Key::F);
    game.Step(1, DT);
    EXPECT_FALSE(input.Get().CursorVisible()) << "the hand stands in for the system cursor";
    EXPECT_FALSE(pressed->ActiveSelf());
    ExpectHandDrawnAt(*open, {200, 300}, "after F");

    PointerAt(false, {420, 760});
    game.Step(1, DT);
    ExpectHandDrawnAt(*open, {420, 760}, "follows the pointer");

    // Held: the pressed hand, over the thumb-stick that appears under the finger.
    PointerAt(true, {300, 600});
    game.Step(2, DT);
    EXPECT_FALSE(open->ActiveSelf());
    ExpectHandDrawnAt(*pressed, {300, 600}, "held");
    EXPECT_NE(open->GetComponent<Engine::Image>()->sprite,
              pressed->GetComponent<Engine::Image>()->sprite)
        << "the pressed hand looks different";
    PointerAt(false, {300, 600});
    game.Step(1, DT);
    ExpectHandDrawnAt(*open, {300, 600}, "released");

    input.Tap(Key::F);
    game.Step(2, DT);
    EXPECT_TRUE(input.Get().CursorVisible());
    EXPECT_FALSE(open->ActiveSelf());
    EXPECT_FALSE(pressed->ActiveSelf());
}

// The hand is drawn by a canvas above every other one, the screen fade included, and takes no
// presses: buttons under it still work.
TEST_F(ShippedHandCursor, SitsAboveEveryCanvasAndLetsPressesThrough) {
    input.Tap(Key::F);
    game.Step(1, DT);
    Engine::Canvas* own = open->GetComponentInParent<Engine::Canvas>();
    ASSERT_NE(own, nullptr);
    for (Engine::Canvas* c : AllOf<Engine::Canvas>(game.world)) {
        if (c == own) continue;
        EXPECT_LT(c->sortOrder, own->sortOrder) << c->GetGameObject().Path();
    }
    for (GameObject* hand : {open, pressed}) {
        EXPECT_FALSE(hand->GetComponent<Engine::Image>()->raycastTarget) << hand->Path();
        EXPECT_EQ(hand->GetComponent<Engine::Button>(), nullptr) << hand->Path();
    }
    Ui().Layout(SCREEN);
    EXPECT_EQ(Ui().HitTest({200, 300}), nullptr) << "the hand under the pointer takes the press";
}

// ------------------------------------------------------------------------------------------
// Walking keys
// ------------------------------------------------------------------------------------------

struct WalkKey {
    Key key;
    glm::vec2 axes;  // the stick direction the key stands for
};

class WalkingKeys : public testing::TestWithParam<WalkKey> {};

// Held for half a second, a key walks the player the way the stick would: up is away from the
// camera, right is the camera's right.
TEST_P(WalkingKeys, WalkThePlayerTheWayOfTheStick) {
    ShippedGame game;
    PlayerTests::ScriptedInput input{game.world};
    input.Get().SetScreenSize(SCREEN);
    game.Step(2, DT);
    GameObject* player = game.Find("Player");
    ASSERT_NE(player, nullptr);
    const Engine::Camera* camera = Engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    const glm::vec3 start = player->GetTransform().Position();
    const Key key = GetParam().key;
    input.At(0, [key](Engine::Input& in) { in.FeedKey(key, true); });
    game.Step(30, DT);
    input.At(0, [key](Engine::Input& in) { in.FeedKey(key, false); });
    game.Step(1, DT);
    glm::vec3 moved = player->GetTransform().Position() - start;
    moved.y = 0.0f;
    glm::vec3 forward = camera->GetTransform().Forward();
    forward.y = 0.0f;
    forward = glm::normalize(forward);
    const glm::vec3 right{forward.z, 0.0f, -forward.x};
    const glm::vec3 want = glm::normalize(right * GetParam().axes.x + forward * GetParam().axes.y);
    ASSERT_GT(glm::length(moved), 0.5f) << Engine::KeyName(key) << " did not walk the player";
    EXPECT_GT(glm::dot(glm::normalize(moved), want), 0.95f) << Engine::KeyName(key);
}

INSTANTIATE_TEST_SUITE_P(ArrowsAndWasd, WalkingKeys,
                         testing::Values(WalkKey{Key::Up, {0, 1}}, WalkKey{Key::Down, {0, -1}},
                                         WalkKey{Key::Left, {-1, 0}}, WalkKey{Key::Right, {1, 0}},
                                         WalkKey{Key::W, {0, 1}}, WalkKey{Key::S, {0, -1}},
                                         WalkKey{Key::A, {-1, 0}}, WalkKey{Key::D, {1, 0}}),
                         [](const testing::TestParamInfo<WalkKey>& info) {
                             return std::string(Engine::KeyName(info.param.key));
                         });

// ------------------------------------------------------------------------------------------
// F3: the debug view, in the windowed loop on the offscreen driver
// ------------------------------------------------------------------------------------------

TEST(DebugViewKey, F3ShowsAndHidesTheOutlinesOfTheShippedGame) {
#if defined(__SANITIZE_ADDRESS__)
    // Run alone under the leak checker, the SDL offscreen driver and the GL driver it loads leave
    // allocations and thread-local storage that the checker reports or trips over at exit; the
    // release suite runs this check.
    GTEST_SKIP() << "the windowed loop is checked in the release build";
#endif
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    if (!Engine::Window::CreateOffscreen({64, 64}, error))
        GTEST_SKIP() << "no GLES 3.0 context could be made here: " << error;
    ShippedGame game;
    auto& renderer = game.world.GetService<Engine::RenderSystem>();
    Engine::WindowedRun run;
    run.size = {108, 192};
    run.frames = 12;
    int frame = 0;
    std::vector<size_t> segments;
    run.feeder = [&frame](Engine::Input& in) {
        // F3 goes down on frames 3 and 8 and up again on the frame after.
        in.FeedKey(Key::F3, frame == 3 || frame == 8);
    };
    run.afterFrame = [&] {
        segments.push_back(renderer.debugSegments.size());
        ++frame;
        return true;
    };
    ASSERT_EQ(Engine::RunWindowed(game.world, run), 0);
    ASSERT_EQ(segments.size(), 12u);
    for (int f = 0; f < 12; ++f) {
        const bool shown = f >= 3 && f < 8;
        if (shown) {
            EXPECT_GT(segments[f], 100u) << "frame " << f << ": no outlines after F3";
        } else {
            EXPECT_EQ(segments[f], 0u) << "frame " << f;
        }
    }
}

// ------------------------------------------------------------------------------------------
// Buttons of the idle HUD
// ------------------------------------------------------------------------------------------

struct HudButtonCase {
    std::string button;  // path of the button
    std::string zone;    // where the player stands so that its panel slides up
    // What the press should change, read before and after; the two must differ as `changed` says.
    std::function<std::string(ShippedGame&)> read;
    std::function<bool(const std::string& before, const std::string& after)> changed;
};

std::string UpgradeState(ShippedGame& g, const std::string& upgrade, const std::string& button) {
    auto* u = g.Find("Upgrades/" + upgrade)->GetComponent<Orvane::UpgradeSystem::UpgradeBase>();
    auto* label = g.Find(button + "/Level")->GetComponent<Engine::Text>();
    return std::to_string(u->level) + " " + label->text + " " +
           std::to_string(Orvane::GameManager::Instance->money);
}

std::vector<HudButtonCase> HudButtonCases() {
    auto upgrade = [](const std::string& name, const std::string& button) {
        HudButtonCase c;
        c.button = "Canvas/UpgradesPanel/" + button;
        c.zone = "Store/UpgradeZone";
        c.read = [name, path = c.button](ShippedGame& g) { return UpgradeState(g, name, path); };
        // Level 0 -> 1, the label shows the next level, the price is paid.
        c.changed = [](const std::string& before, const std::string& after) {
            return before.rfind("0 LVL 1 ", 0) == 0 && after.rfind("1 LVL 2 ", 0) == 0 &&
                   std::stoi(after.substr(8)) < std::stoi(before.substr(8));
        };
        return c;
    };
    HudButtonCase print;
    print.button = "Canvas/ActivatePrinterPanel/PrintButton";
    print.zone = "Store/PrinterZone0";
    print.read = [](ShippedGame& g) {
        GameObject* studio = g.Find("PrintStudio");
        return std::string(studio && studio->ActiveInHierarchy() ? "printing" : "idle");
    };
    print.changed = [](const std::string& before, const std::string& after) {
        return before == "idle" && after == "printing";
    };
    HudButtonCase gear;
    gear.button = "Canvas/Settings/Gear";
    gear.zone = "Store/UpgradeZone";
    gear.read = [](ShippedGame& g) {
        GameObject* panel = g.Find("Canvas/Settings/Panel");
        return std::string(panel && panel->ActiveInHierarchy() ? "settings shown"
                                                               : "settings hidden");
    };
    gear.changed = [](const std::string& before, const std::string& after) {
        return before == "settings hidden" && after == "settings shown";
    };
    HudButtonCase gift;
    gift.button = "Canvas/GiftOffer";
    gift.zone = "Store/PrinterZone0";
    gift.read = [](ShippedGame& g) {
        GameObject* offer = g.Find("Canvas/GiftOffer");
        return std::string(offer && offer->ActiveInHierarchy() ? "gift waits " : "no gift ") +
               std::to_string(Orvane::GameManager::Instance->money);
    };
    gift.changed = [](const std::string& before, const std::string& after) {
        return before.rfind("gift waits ", 0) == 0 && after.rfind("no gift ", 0) == 0 &&
               std::stoi(after.substr(8)) > std::stoi(before.substr(11));
    };
    return {print,
            gear,
            gift,
            upgrade("Capacity", "Capacity"),
            upgrade("Patterns", "Patterns"),
            upgrade("Popularity", "Popularity"),
            upgrade("StoreSize", "StoreSize"),
            upgrade("WalkSpeed", "WalkSpeed"),
            upgrade("PrintPace", "PrintPace")};
}

// The player stands in the zone until its panel is up; returns the buttons then shown.
std::set<std::string> ShowPanelOf(ShippedGame& game, const std::string& zone) {
    GameObject* player = game.Find("Player");
    GameObject* z = game.Find(zone);
    EXPECT_TRUE(player && z) << zone;
    if (!player || !z) return {};
    player->GetTransform().SetPosition(z->GetTransform().Position());
    game.Step(150, DT);  // the dwell, then the slide
    auto& ui = game.world.GetService<Engine::UiSystem>();
    ui.Layout(SCREEN);
    std::set<std::string> shown;
    for (Engine::Button* b : AllOf<Engine::Button>(game.world)) {
        if (!b->IsActiveAndEnabled()) continue;
        const auto* rect = b->GetComponent<Engine::RectTransform>();
        if (!rect || !rect->LaidOut()) continue;
        const Engine::UiRect r = rect->ScreenRect();
        if (r.max.x > 0 && r.max.y > 0 && r.min.x < SCREEN.x && r.min.y < SCREEN.y)
            shown.insert(b->GetGameObject().Path());
    }
    return shown;
}

TEST(IdleHud, EveryButtonShownInTheIdleModeDoesSomethingWhenPressed) {
    const std::vector<HudButtonCase> cases = HudButtonCases();
    std::set<std::string> covered;
    for (const HudButtonCase& c : cases) covered.insert(c.button);
    std::set<std::string> zones{"Store/PrinterZone0", "Store/UpgradeZone"};
    for (const auto& p : {"Store/PrinterZone1", "Store/PrinterZone2", "Store/PrinterZone3"})
        zones.insert(p);

    // Every button that any idle zone brings on screen has a case below.
    for (const std::string& zone : zones) {
        ShippedGame game;
        game.world.GetService<Engine::Input>().SetScreenSize(SCREEN);
        for (const std::string& shown : ShowPanelOf(game, zone))
            EXPECT_TRUE(covered.count(shown)) << shown << " (shown in " << zone << ") has no case";
    }

    for (const HudButtonCase& c : cases) {
        SCOPED_TRACE(c.button);
        ShippedGame game;
        game.world.GetService<Engine::Input>().SetScreenSize(SCREEN);
        Orvane::GameManager::Instance->money = 100000;
        if (auto* upgrades = Orvane::UpgradeSystem::UpgradesManager::Instance.Get())
            upgrades->UpdateButtonsInteractibility();
        const std::set<std::string> shown = ShowPanelOf(game, c.zone);
        ASSERT_TRUE(shown.count(c.button)) << "not on screen while standing in " << c.zone;
        const std::string before = c.read(game);
        EXPECT_TRUE(game.world.GetService<Engine::UiSystem>().ClickPath(c.button));
        game.Step(180, DT);  // a fade or a punch has run its course
        const std::string after = c.read(game);
        EXPECT_TRUE(c.changed(before, after)) << "before: " << before << ", after: " << after;
    }
}

}  // namespace
