// Global access, money, start-up and the frame-rate setter.

#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "engine/core/Time.h"
#include "game/core/FPSSetter.h"
#include "game/core/GameManager.h"
#include "game/core/PublisherSdk.h"
#include "support/TestScene.h"

using namespace Orvane;
using TestSupport::TestWorld;

namespace {

// Every case loads a small JSON scene into its own TestWorld and then reads the game manager
// through GameManager::Instance, which is already set when LoadOk returns. The money cases cover
// the random gain, the defaults and the clamping at both ends of the 32-bit range. The access
// cases cover a rival instance and a destroyed one. The last cases check that a frame rate applies
// during loading, and that the boot scene hands over to the game scene after one frame.
TEST(GameManager, SaleRangesIncludeTheLowerAndExcludeTheUpperBound) {
    struct Case {
        glm::ivec2 range;
        std::set<int> allowed;
    };
    // Equal bounds give that one value, so {5, 5} pays 5, while {5, 8} pays 5, 6 or 7.
    const Case cases[] = {{{5, 5}, {5}}, {{5, 8}, {5, 6, 7}}, {{0, 1}, {0}}};
    for (const Case& c : cases) {
        TestWorld t;
        t.LoadOk(R"({"objects": [{"name": "GM", "components": [{"type": "GameManager"}]}]})");
        GameManager* gm = GameManager::Instance.Get();
        ASSERT_NE(gm, nullptr);
        gm->moneyGainRange = c.range;
        std::set<int> seen;
        // Odd rounds sell an item and even rounds fetch money, so both must draw from the same
        // range. With at most three allowed values, 300 rounds make a missed one practically
        // impossible.
        for (int i = 0; i < 300; ++i) {
            int before = gm->money;
            (i % 2 ? gm->ItemSold() : gm->GetMoney());
            seen.insert(gm->money - before);
        }
        EXPECT_EQ(seen, c.allowed) << c.range.x << ".." << c.range.y;
    }
}

TEST(GameManager, DefaultsWithoutSceneValues) {
    TestWorld t;
    t.LoadOk(R"({"objects": [{"name": "GM", "components": [{"type": "GameManager"}]}]})");
    EXPECT_EQ(GameManager::Instance->money, 0);
    EXPECT_EQ(GameManager::Instance->patternsCount, 1);
}

TEST(GameManager, MoneySaturatesInsteadOfOverflowing) {
    TestWorld t;
    t.LoadOk(
        R"({"objects": [{"name": "GM", "components": [{"type": "GameManager", "money": 2147483640,
                 "moneyGainRange": [100, 101]}]}]})");
    // The range [100, 101] can only give 100, and 2147483640 + 100 would pass the maximum by 93.
    GameManager& gm = *GameManager::Instance;
    gm.ItemSold();
    EXPECT_EQ(gm.money, std::numeric_limits<int32_t>::max());
    gm.GetMoney();
    EXPECT_EQ(gm.money, std::numeric_limits<int32_t>::max());
    // Three above the minimum, minus 10, would land 7 below it, so the lower clamp has to act.
    gm.money = std::numeric_limits<int32_t>::min() + 3;
    gm.AddMoney(-10);
    EXPECT_EQ(gm.money, std::numeric_limits<int32_t>::min());
}

TEST(GlobalAccess, SecondInstanceIsRemovedAndTheFirstStays) {
    TestWorld t;
    t.LoadOk(R"({"objects": [
        {"name": "First", "components": [{"type": "GameManager", "money": 1}]},
        {"name": "Second", "components": [{"type": "GameManager", "money": 2}]}
    ]})");
    ASSERT_TRUE(GameManager::Instance);
    EXPECT_EQ(GameManager::Instance->money, 1);
    // The first instance already answers before this step; the rejected object is only looked for
    // after a frame has run.
    t.Step();
    EXPECT_EQ(t.Find("Second"), nullptr);
    EXPECT_NE(t.Find("First"), nullptr);
    EXPECT_EQ(GameManager::Instance->money, 1);
}

TEST(GlobalAccess, DestroyedInstanceReadsEmptySoANewOneRegisters) {
    TestWorld t;
    t.LoadOk(
        R"({"objects": [{"name": "Old", "components": [{"type": "GameManager", "money": 1}]}]})");
    t.world.Destroy(*t.Find("Old"));
    // Destruction is checked after a full frame, not right after the call.
    t.Step();
    EXPECT_FALSE(GameManager::Instance);
    t.LoadOk(
        R"({"objects": [{"name": "New", "components": [{"type": "GameManager", "money": 2}]}]})");
    ASSERT_TRUE(GameManager::Instance);
    EXPECT_EQ(GameManager::Instance->money, 2);
}

TEST(FPSSetter, AppliesItsRateWhenCreated) {
    TestWorld t;
    t.LoadOk(R"({"objects": [{"name": "A", "components": [{"type": "FPSSetter"}]}]})");
    // No Step runs before this check, so the rate has to be applied while the scene loads. The
    // scene names no rate, hence the default of 60.
    EXPECT_EQ(Engine::Time::TargetFrameRate(), 60);
    t.LoadOk(
        R"({"objects": [{"name": "B", "components": [{"type": "FPSSetter", "targetFrameRate": 30}]}]})");
    EXPECT_EQ(Engine::Time::TargetFrameRate(), 30);
}

TEST(Boot, SetsUpThePublisherThenReplacesTheBootSceneWithTheGameScene) {
    TestWorld t;
    t.world.SetSceneLoader(Engine::MakeSceneLoader());
    // The count is compared with its value at the start, because earlier tests in the same process
    // may have raised it.
    int before = PublisherSdk::InitializeCount();
    ASSERT_TRUE(t.world.LoadSceneNow(0));
    EXPECT_EQ(PublisherSdk::InitializeCount(), before + 1);
    EXPECT_NE(t.Find("Boot"), nullptr);
    t.Step();  // the boot component's first frame asks for the game scene
    EXPECT_EQ(t.world.ActiveSceneIndex(), 1);
    EXPECT_EQ(t.Find("Boot"), nullptr);
    EXPECT_TRUE(GameManager::Instance);
    EXPECT_EQ(PublisherSdk::InitializeCount(), before + 1);
}

}  // namespace
