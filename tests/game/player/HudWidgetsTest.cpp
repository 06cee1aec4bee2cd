// HUD widgets and small visual components: the money label and its punch (also through a sale),
// sliding panels, button punches through real clicks, the hand cursor, rotation resetters and
// texture tiling.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "PlayerTestSupport.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameManager.h"
#include "game/ui/ActivatePrinterCanvasManager.h"
#include "game/ui/ButtonScaler.h"
#include "game/ui/HandCursor.h"
#include "game/ui/LiftingUI.h"
#include "game/ui/MoneyUI.h"
#include "game/ui/RotationResetter.h"
#include "game/ui/TextureTilingController.h"

using namespace Engine;
using Orvane::GameManager;
using Orvane::UI::LiftingUI;
using Orvane::UI::MoneyUI;
using PlayerTests::ExpectVec;
using PlayerTests::ExpectVec2;
using TestSupport::TestWorld;

namespace {

// ------------------------------------------------------------------------------------------
// MoneyUI
// ------------------------------------------------------------------------------------------

const char* MONEY_SCENE = R"({"objects": [
  {"name": "GameManager", "components": [{"type": "GameManager", "money": 0, "moneyGainRange": [10, 11]}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"id": "money", "name": "Money", "components": [
      {"type": "RectTransform", "sizeDelta": [300, 100]},
      {"type": "Image"},
      {"type": "Scale", "scaleType": 1, "amount": [0.2, 0.2, 0.2], "loopCount": 2, "loopType": "Yoyo",
       "loopDuration": 0.1, "loopEase": "Linear"},
      {"type": "MoneyUI", "moneyValue": "#money/Label:Text", "moneyIcon": "#money/Icon",
       "backgroundImage": "#money:Image", "scale": "#money:Scale"}],
     "children": [
      {"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "scene text"}]},
      {"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image", "sprite": {"shape": "circle"}}]}]}]}
]})";

// Gives each test a fresh scene with a game manager and a complete money display. The scene's gain
// range of [10, 11] makes each sale worth exactly 10, so the tests can expect fixed amounts.
class MoneyUITest : public testing::Test {
protected:
    void SetUp() override {
        w.LoadOk(MONEY_SCENE);
        w.Step(1, DT);
        money = MoneyUI::Instance.Get();
        game = GameManager::Instance.Get();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // pointers without checking them again.
        ASSERT_NE(money, nullptr);
        ASSERT_NE(game, nullptr);
    }
    // Looks the label up again on each call and returns a reference to the component's own text,
    // so it shows the current state.
    const std::string& Label() { return w.Find("Canvas/Money/Label")->GetComponent<Text>()->text; }
    float ScaleX() { return w.Find("Canvas/Money")->GetTransform().LocalScale().x; }
    static constexpr float DT = 0.01f;

    TestWorld w;
    MoneyUI* money = nullptr;
    GameManager* game = nullptr;
};

TEST_F(MoneyUITest, LabelShowsPlainDigitsFromTheFirstFrame) {
    w.Step(10, DT);
    EXPECT_EQ(Label(), "0") << "the scene's placeholder text shows instead of the money";
    // The two limits of int32_t are included because they give the longest texts, and the negative
    // one has no positive counterpart of the same type.
    struct Case {
        int32_t money;
        const char* text;
    } cases[] = {{0, "0"},
                 {7, "7"},
                 {1000000, "1000000"},
                 {123456789, "123456789"},
                 {-42, "-42"},
                 {std::numeric_limits<int32_t>::max(), "2147483647"},
                 {std::numeric_limits<int32_t>::min(), "-2147483648"}};
    for (const Case& c : cases) {
        game->money = c.money;
        // Money is written directly here, without a sale, so the label has to be told to refresh.
        money->UpdateValue();
        EXPECT_EQ(Label(), c.text);
    }
}

TEST_F(MoneyUITest, ASaleEarnsRefreshesAndPunchesTheLabel) {
    game->ItemSold();
    // The gain is 10 and not 11, as the upper end of the range is not included.
    EXPECT_EQ(game->money, 10);
    EXPECT_EQ(Label(), "10");
    // The punch has two Yoyo loops of 0.1 s: ten frames grow the label from 1 to 1.2, and the next
    // ten bring it back. The 15 frames stepped afterwards leave some spare time.
    w.Step(10, DT);  // 0.1 s: the peak of the punch
    EXPECT_NEAR(ScaleX(), 1.2f, 1e-3f);
    w.Step(15, DT);
    EXPECT_NEAR(ScaleX(), 1.0f, 1e-4f);
}

TEST_F(MoneyUITest, RapidSalesRestartThePunchInsteadOfStackingGrowth) {
    game->ItemSold();
    // Five frames are half of the growing loop, so the linear scale is near 1.1 when the second
    // sale arrives.
    w.Step(5, DT);
    EXPECT_GT(ScaleX(), 1.05f);
    game->ItemSold();  // 0.05 s later
    EXPECT_NEAR(ScaleX(), 1.0f, 1e-5f) << "snapped back to the rest scale at once";
    float peak = 0.0f;
    // 40 frames cover 0.4 s, twice the length of a whole punch. If the second punch had started
    // from 1.1 and added its full 0.2, the peak would be near 1.3.
    for (int i = 0; i < 40; ++i) {
        w.Step(1, DT);
        peak = std::max(peak, ScaleX());
    }
    EXPECT_NEAR(peak, 1.2f, 2e-3f) << "one punch's peak, never more";
    EXPECT_NEAR(ScaleX(), 1.0f, 1e-4f);
    EXPECT_EQ(Label(), "20");
}

TEST_F(MoneyUITest, InvisibleHidesBackgroundLabelAndIconAndVisibleShowsThem) {
    auto* background = w.Find("Canvas/Money")->GetComponent<Image>();
    GameObject* label = w.Find("Canvas/Money/Label");
    GameObject* icon = w.Find("Canvas/Money/Icon");
    money->SetInvisible();
    EXPECT_FALSE(background->Enabled());
    // MoneyUI and the Scale component sit on the same object as the background image, and the
    // label and icon are its children. The image alone is therefore disabled and the object stays
    // active.
    EXPECT_TRUE(w.Find("Canvas/Money")->ActiveSelf()) << "the image is switched, not its object";
    EXPECT_FALSE(label->ActiveSelf());
    EXPECT_FALSE(icon->ActiveSelf());
    money->SetVisible();
    EXPECT_TRUE(background->Enabled());
    EXPECT_TRUE(label->ActiveSelf());
    EXPECT_TRUE(icon->ActiveSelf());
}

// A MoneyUI without any of its references must report all four in one load and not stop at the
// first.
TEST(MoneyUISetUp, EveryPartOfTheDisplayIsRequired) {
    TestWorld w;
    auto errors =
        w.Load(R"({"objects": [{"name": "Money", "components": [{"type": "MoneyUI"}]}]})");
    // The messages are joined into one text so that the check does not depend on their order.
    std::string all;
    for (auto& e : errors) all += e.ToString() + "\n";
    EXPECT_EQ(errors.size(), 4u) << all;
    for (const char* field : {"moneyValue", "moneyIcon", "backgroundImage", "scale"})
        EXPECT_NE(all.find(field), std::string::npos) << field << "\n" << all;
}

// ------------------------------------------------------------------------------------------
// LiftingUI
// ------------------------------------------------------------------------------------------

class LiftingUITest : public testing::Test {
protected:
    // Places the panel at its lower position, y = -300, and runs one frame before a test moves it.
    // A slide of 0.2 s takes ten frames of DT.
    void SetUp() override {
        w.LoadOk(
            R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "Panel", "components": [{"type": "RectTransform", "anchoredPosition": [40, -300]},
                                           {"type": "LiftingUI", "moveDuration": 0.2, "loopEase": "InOutSine"}]}]}]})");
        w.Step(1, DT);
        panel = w.Find("Canvas/Panel")->GetComponent<LiftingUI>();
        rect = w.Find("Canvas/Panel")->GetComponent<RectTransform>();
    }
    static constexpr float DT = 0.02f;
    TestWorld w;
    LiftingUI* panel = nullptr;
    RectTransform* rect = nullptr;
};

// The position in the scene counts as down, and up is the same point with y negated, so (40, -300)
// opens to (40, 300). The x value must stay the same throughout the slide.
TEST_F(LiftingUITest, OpensToTheMirroredPositionAndClosesBack) {
    ExpectVec2(panel->DownPosition(), {40, -300});
    ExpectVec2(panel->UpPosition(), {40, 300});
    panel->Open();
    // Five of the ten frames have passed, so the panel must be strictly between its two ends.
    w.Step(5, DT);
    const float halfway = rect->anchoredPosition.y;
    EXPECT_GT(halfway, -300.0f);
    EXPECT_LT(halfway, 300.0f);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.x, 40.0f);
    // This makes eleven frames in all, one more than the slide needs, so rounding in the summed
    // frame times cannot leave it just short of the end.
    w.Step(6, DT);
    ExpectVec2(rect->anchoredPosition, {40, 300});
    panel->Close();
    w.Step(11, DT);
    ExpectVec2(rect->anchoredPosition, {40, -300});
}

// Interrupts slides in both directions. An older slide that kept running would go on writing the
// position and could pull the panel to the wrong end.
TEST_F(LiftingUITest, TheSlideStartedLastDecidesWhereThePanelEnds) {
    panel->Open();
    w.Step(11, DT);
    panel->Close();
    w.Step(4, DT);
    panel->Open();  // during the close
    // 20 frames are twice the slide's length, enough for a leftover close to show itself as well.
    for (int i = 0; i < 20; ++i) w.Step(1, DT);
    ExpectVec2(rect->anchoredPosition, {40, 300});
    panel->Close();
    w.Step(3, DT);
    // Two reversals follow within five frames, and only the final Close may decide where the panel
    // ends.
    panel->Open();
    w.Step(2, DT);
    panel->Close();
    w.Step(20, DT);
    ExpectVec2(rect->anchoredPosition, {40, -300});
}

TEST(LiftingUISetUp, APanelNeedsARectangle) {
    TestWorld w;
    auto errors = w.Load(
        R"({"objects": [{"name": "P", "components": [{"type": "LiftingUI", "moveDuration": 0.3}]}]})");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].ToString().find("needs a RectTransform"), std::string::npos)
        << errors[0].ToString();
}

// ------------------------------------------------------------------------------------------
// ButtonScaler
// ------------------------------------------------------------------------------------------

class ButtonScalerTest : public testing::Test {
protected:
    // The argument is spliced in directly behind the type, so it must be empty or begin with a
    // comma, as in , "scaleBy": 0.1. Call this before Click or ScaleX, because button is null
    // until then.
    void Load(const std::string& scalerFields) {
        w.LoadOk(
            R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "Button", "components": [{"type": "RectTransform", "sizeDelta": [300, 120]}, {"type": "Image"},
            {"type": "Button"}, {"type": "ButtonScaler")" +
            scalerFields + R"(}]}]}]})");
        w.Step(1, DT);
        button = w.Find("Canvas/Button");
    }
    // Only schedules the click. It goes through the input and UI path when the world is next
    // stepped, so a test must step before it looks at the scale.
    void Click() {
        input.At(0, [](Input& in) { in.FeedClick("Canvas/Button"); });
    }
    float ScaleX() { return button->GetTransform().LocalScale().x; }
    static constexpr float DT = 0.01f;
    TestWorld w;
    // Members are built in the order they are declared, so w has to stand above input, which is
    // constructed from w.world.
    PlayerTests::ScriptedInput input{w.world};
    GameObject* button = nullptr;
};

TEST_F(ButtonScalerTest, ConstructionDefaultsAreASevenHundredthsSineHalf) {
    Load("");
    auto* scaler = button->GetComponent<Orvane::UI::ButtonScaler>();
    EXPECT_FLOAT_EQ(scaler->duration, 0.07f);
    EXPECT_EQ(scaler->ease, Ease::InOutSine);
    EXPECT_FALSE(scaler->LatestTween()) << "no punch before the first click";
}

TEST_F(ButtonScalerTest, AClickPunchesUpByScaleByAndBack) {
    Load(R"(, "scaleBy": 0.1)");
    Click();
    float peak = 0.0f;
    int frames = 0;
    for (; frames < 30; ++frames) {
        w.Step(1, DT);
        peak = std::max(peak, ScaleX());
        // The first frames are left out because the scale is still 1 before the punch has begun,
        // which would end the loop too early. If the scale never returns to 1, frames reaches 30
        // and the check on it below fails.
        if (frames > 2 && ScaleX() == 1.0f) break;
    }
    EXPECT_NEAR(peak, 1.1f, 1e-3f);
    EXPECT_FLOAT_EQ(ScaleX(), 1.0f);
    // Growing and shrinking take 0.07 s each, which is 14 frames, and the remaining allowance
    // covers the click frame and rounding.
    EXPECT_LE(frames, 16) << "0.14 s in all";
    ExpectVec(button->GetTransform().LocalScale(), {1, 1, 1});
}

TEST_F(ButtonScalerTest, ASecondClickSnapsBackAndRestartsThePunch) {
    Load(R"(, "scaleBy": 0.1)");
    Click();
    w.Step(6, DT);  // click frame + 0.05 s
    const float before = ScaleX();
    // At 0.05 s of 0.07 s the sine ease has covered about 0.81 of the way, which puts the scale
    // near 1.081.
    EXPECT_GT(before, 1.07f);
    Click();
    w.Step(1, DT);
    // One frame into a new punch the ease has covered only about 0.05 of the way, for a scale near
    // 1.005. Carrying on from the old scale would leave it well above the limit.
    EXPECT_LT(ScaleX(), 1.02f) << "back to the rest scale, then one frame of the new punch";
    float peak = 0.0f;
    for (int i = 0; i < 30; ++i) {
        w.Step(1, DT);
        peak = std::max(peak, ScaleX());
    }
    EXPECT_NEAR(peak, 1.1f, 1e-3f) << "it never stacks beyond one punch";
    EXPECT_FLOAT_EQ(ScaleX(), 1.0f);
}

// ------------------------------------------------------------------------------------------
// HandCursor
// ------------------------------------------------------------------------------------------

class HandCursorTest : public testing::Test {
protected:
    // The screen size and a released pointer are set before the first frame, so the cursor starts
    // from known input.
    void SetUp() override {
        w.LoadOk(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"},
            {"type": "HandCursor", "Pointer": "#hand", "PointerPressed": "#pressed"}], "children": [
          {"id": "hand", "name": "Hand", "components": [{"type": "RectTransform", "sizeDelta": [80, 100]}, {"type": "Image"}]},
          {"id": "pressed", "name": "Pressed", "components": [{"type": "RectTransform", "sizeDelta": [80, 100]}, {"type": "Image"}]}]}]})");
        input.Get().SetScreenSize({540, 960});
        input.At(0, [](Input& in) { in.FeedPointer(false, {100, 200}); });
        w.Step(1, DT);
        hand = w.Find("Canvas/Hand");
        pressed = w.Find("Canvas/Pressed");
    }
    static constexpr float DT = 0.02f;
    TestWorld w;
    PlayerTests::ScriptedInput input{w.world};
    GameObject* hand = nullptr;
    GameObject* pressed = nullptr;
};

// Walks through one full cycle: hidden at start, shown in its pressed form, released and moved,
// then hidden again. The system cursor is visible exactly when neither hand image is.
TEST_F(HandCursorTest, FTogglesTheHandAndTheSystemCursor) {
    EXPECT_FALSE(hand->ActiveSelf()) << "hidden at start";
    EXPECT_TRUE(input.Get().CursorVisible());
    w.Step(3, DT);
    EXPECT_FALSE(hand->ActiveSelf());
    EXPECT_FALSE(pressed->ActiveSelf());

    input.Tap(Key::F);
    // The button goes down in the same frame as the key, so the first image to appear must be the
    // pressed one.
    input.At(0, [](Input& in) { in.FeedPointer(true, {100, 200}); });
    w.Step(1, DT);
    EXPECT_FALSE(input.Get().CursorVisible());
    EXPECT_FALSE(hand->ActiveSelf());
    EXPECT_TRUE(pressed->ActiveSelf()) << "only the pressed hand while the button is held";
    // 80 x 100 canvas units are 40 x 50 pixels on this screen: the image's top-left at the tip.
    const glm::vec3 tip = w.world.GetService<UiSystem>().ScreenToUiWorld({100, 200});
    // The position is the image's centre. With its top-left corner at the tip, the centre lies
    // half the width to the right and half the height down: 40 / 2 = 20, and 50 / 2 = 25, negative
    // because y points up.
    ExpectVec(pressed->GetTransform().Position(), tip + glm::vec3(20, -25, 0), 1e-3f);
    // The inactive hand is moved along as well, so it is already in the right place when the
    // button is released.
    ExpectVec(hand->GetTransform().Position(), tip + glm::vec3(20, -25, 0), 1e-3f);

    input.At(1, [](Input& in) { in.FeedPointer(false, {300, 500}); });
    w.Step(2, DT);
    EXPECT_TRUE(hand->ActiveSelf());
    EXPECT_FALSE(pressed->ActiveSelf());
    const glm::vec3 moved = w.world.GetService<UiSystem>().ScreenToUiWorld({300, 500});
    ExpectVec(hand->GetTransform().Position(), moved + glm::vec3(20, -25, 0), 1e-3f);

    input.Tap(Key::F);
    w.Step(2, DT);
    EXPECT_TRUE(input.Get().CursorVisible());
    EXPECT_FALSE(hand->ActiveSelf());
    EXPECT_FALSE(pressed->ActiveSelf());
}

// The scene names no toggle key, so the default F applies and G must change nothing.
TEST_F(HandCursorTest, OtherKeysLeaveItAlone) {
    input.Tap(Key::G);
    w.Step(2, DT);
    EXPECT_TRUE(input.Get().CursorVisible());
    EXPECT_FALSE(hand->ActiveSelf());
}

TEST(HandCursorSetUp, AnUnknownKeyNameStopsTheLoad) {
    TestWorld w;
    // Both pointer fields refer to the object itself, which keeps them valid and leaves the key
    // name as the only error.
    auto errors = w.Load(R"({"objects": [{"id": "h", "name": "H", "components": [
        {"type": "HandCursor", "ToggleVisibleKey": "Hyper", "Pointer": "#h", "PointerPressed": "#h"}]}]})");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].ToString().find("\"Hyper\" names no key"), std::string::npos)
        << errors[0].ToString();
}

// ------------------------------------------------------------------------------------------
// RotationResetter, TextureTilingController, ActivatePrinterCanvasManager
// ------------------------------------------------------------------------------------------

TEST(RotationResetter, KeepsItsWorldOrientationUnderATurningParent) {
    TestWorld w;
    w.LoadOk(R"({"objects": [{"name": "Parent", "children": [
        {"name": "Label", "position": [0, 2, 0], "components": [{"type": "RotationResetter", "euler": [90, 0, 0]}]}]}]})");
    Transform& parent = w.Find("Parent")->GetTransform();
    Transform& label = w.Find("Parent/Label")->GetTransform();
    // The expected rotation is in world space and stays fixed, whatever the parent does.
    const glm::quat want = Rotation::FromEuler({90, 0, 0});
    const glm::vec3 turns[] = {{0, 30, 0}, {0, 170, 0}, {15, 200, 40}, {-60, 0, 10}, {0, 359, 0}};
    // The turns include tilts about several axes as well as plain yaw, so undoing only the
    // parent's heading would not pass.
    for (const glm::vec3& turn : turns) {
        parent.SetEulerAngles(turn);
        parent.SetPosition(turn * 0.1f);
        // The label is corrected while the frame runs. Until this step it still carries the turn
        // just given to its parent.
        w.Step(1, 0.02f);
        EXPECT_LT(Rotation::Angle(label.Rotation(), want), 0.01f)
            << turn.x << "," << turn.y << "," << turn.z;
        ExpectVec(label.EulerAngles(), {90, 0, 0}, 0.02f);
    }
}

// The tiling is scale.x times ratio.x and scale.z times ratio.y. A scale of (10, 1, 4) with a
// ratio of (0.5, 0.5) gives (5, 2). The second case has a y scale of 3, which must not enter the
// result.
TEST(TextureTilingController, TilesByScaleAndRatioOnTheRenderersOwnMaterial) {
    struct Case {
        glm::vec3 scale;
        glm::vec2 ratio, tiling;
    } cases[] = {{{10, 1, 4}, {0.5f, 0.5f}, {5, 2}},
                 {{2, 3, 8}, {1, 0.25f}, {2, 2}},
                 {{1, 1, 1}, {1, 1}, {1, 1}}};
    for (const Case& c : cases) {
        TestWorld w;
        auto v = [](glm::vec3 x) {
            return "[" + std::to_string(x.x) + "," + std::to_string(x.y) + "," +
                   std::to_string(x.z) + "]";
        };
        w.LoadOk(R"({"objects": [{"name": "Floor", "scale": )" + v(c.scale) + R"(, "components": [
            {"type": "MeshRenderer", "mesh": {"shape": "box"}, "material": {"type": "Material", "shader": "Lit"}},
            {"type": "TextureTilingController", "ratio": [)" +
                 std::to_string(c.ratio.x) + "," + std::to_string(c.ratio.y) + R"(]}]}]})");
        auto* renderer = w.Find("Floor")->GetComponent<MeshRenderer>();
        // The tiling depends on the size of this one object, so it has to be written to a material
        // that no other renderer shares.
        EXPECT_TRUE(renderer->HasOwnMaterial()) << "a per-object copy";
        ExpectVec2(renderer->GetMaterial().MainTextureScale(), c.tiling, 1e-4f);
        // Computed once: a later stretch needs another SetTiling.
        w.Find("Floor")->GetTransform().SetLocalScale(c.scale * 2.0f);
        // The frame gives the component a chance to react to the new scale, and the tiling must
        // still be the old one.
        w.Step(1, 0.02f);
        ExpectVec2(renderer->GetMaterial().MainTextureScale(), c.tiling, 1e-4f);
        w.Find("Floor")->GetComponent<Orvane::TextureTilingController>()->SetTiling();
        // All scales were doubled, so the first case goes from (5, 2) to (10, 4).
        ExpectVec2(renderer->GetMaterial().MainTextureScale(), c.tiling * 2.0f, 1e-4f);
    }
}

TEST(ActivatePrinterCanvasManager, IsAPlainMarkerThatNeverTicks) {
    TestWorld w;
    w.LoadOk(
        R"({"objects": [{"name": "Canvas", "components": [{"type": "ActivatePrinterCanvasManager"}]}]})");
    auto* marker = w.Find("Canvas")->GetComponent<Orvane::ActivatePrinterCanvasManager>();
    ASSERT_NE(marker, nullptr);
    // With no tick flags set, the component asks for no per-frame calls.
    EXPECT_EQ(marker->Type()->tickFlags, 0);
}

}  // namespace

namespace {

// Each fragment contains exactly one mistake, so one error is expected and its text must name that
// mistake. The negative duration comes with a Button present, which keeps the missing-component
// message out of that case.
TEST(HudSetUp, ScalersAndTilersNeedTheComponentTheyWorkOn) {
    struct Case {
        const char* components;
        const char* message;
    } cases[] = {
        {R"({"type": "RectTransform"}, {"type": "ButtonScaler", "scaleBy": 0.1})",
         "needs a Button"},
        {R"({"type": "RectTransform"}, {"type": "Button"}, {"type": "ButtonScaler", "duration": -1})",
         "expected a value from 0 to 60"},
        {R"({"type": "TextureTilingController", "ratio": [1, 1]})", "needs a renderer"},
    };
    for (const Case& c : cases) {
        TestSupport::TestWorld w;
        // The fragment becomes the whole component list of a single object, so it may hold several
        // components separated by commas.
        auto errors = w.Load(std::string(R"({"objects": [{"name": "X", "components": [)") +
                             c.components + "]}]}");
        ASSERT_EQ(errors.size(), 1u) << c.message;
        EXPECT_NE(errors[0].ToString().find(c.message), std::string::npos) << errors[0].ToString();
    }
}

}  // namespace
