// Pay spots: offered once affordable (and once the spot before is paid), money flows in while the
// player stands on it, leaving keeps the paid part, the last coin fires the paid event once.

#include <gtest/gtest.h>

#include <string>

#include "PlayerTestSupport.h"
#include "engine/core/GameObject.h"
#include "game/core/GameManager.h"
#include "game/zones/PaySpot.h"

using namespace Engine;
using Orvane::GameManager;
using Orvane::Zones::PaySpot;
using TestSupport::TestWorld;

namespace {

// At this step SpotA, with a price of 100 and a fill time of 1 second, takes 10 coins a frame.
constexpr float DT = 0.1f;

// Two spots, B after A; `paid` counts A's paid events through a GameObject toggle.
const char* SCENE = R"({"objects": [
  {"id": "gm", "name": "Game", "components": [{"type": "GameManager", "money": 30}]},
  {"id": "player", "name": "Player", "tag": "Player", "position": [-6, 0, 0]},
  {"id": "flag", "name": "PaidFlag", "active": false},
  {"id": "a", "name": "SpotA", "components": [
    {"type": "PaySpot", "price": 100, "fillSeconds": 1, "startDelay": 0, "radius": 1, "payer": "#player", "visual": "#a/Visual",
     "onPaid": [{"target": "#flag", "call": "SetActive", "args": [true]}]}],
   "children": [{"name": "Visual", "active": false}]},
  {"id": "b", "name": "SpotB", "position": [5, 0, 0], "components": [
    {"type": "PaySpot", "price": 10, "startDelay": 0, "radius": 1, "payer": "#player", "after": "#a", "visual": "#b/Visual"}],
   "children": [{"name": "Visual", "active": false}]}
]})";

// The player starts 6 units from SpotA and 11 from SpotB, outside both radii, and the 30 coins
// don't cover SpotA. Nothing is offered or paid until a test changes the money or the position.
class PaySpotTest : public testing::Test {
protected:
    void SetUp() override {
        w.LoadOk(SCENE);
        w.Step(1, DT);
        a = w.Find("SpotA")->GetComponent<PaySpot>();
        b = w.Find("SpotB")->GetComponent<PaySpot>();
        game = w.Find("Game")->GetComponent<GameManager>();
        ASSERT_TRUE(a && b && game);
    }
    // Moves the player at once, without walking. The spots react during the next Step, so a test
    // that leaves and comes back needs a step in between for the leaving to be noticed.
    void Stand(glm::vec3 at) { w.Find("Player")->GetTransform().SetPosition(at); }
    bool Shown(const char* path) { return w.Find(path)->ActiveSelf(); }
    // Declared before the world, so it is built first and destroyed last and spans the world's
    // whole life, loading and teardown included.
    PlayerTests::LogCapture log;
    TestWorld w;
    PaySpot* a = nullptr;
    PaySpot* b = nullptr;
    GameManager* game = nullptr;
};

TEST_F(PaySpotTest, IsOfferedOnlyOnceTheMoneyCoversItAndStaysOffered) {
    EXPECT_EQ(w.Find("SpotA/Visual")->ActiveSelf(), false);
    EXPECT_FALSE(a->Offered());
    EXPECT_FALSE(Shown("SpotA/Visual"));
    Stand({0, 0, 0});
    w.Step(5, DT);
    EXPECT_EQ(a->paid, 0) << "a spot not yet offered takes nothing";
    EXPECT_EQ(game->money, 30);
    // Exactly the price is enough for the offer. The player is already on the spot at that moment,
    // so the frame makes the offer but takes no coin.
    game->money = 100;
    w.Step(1, DT);
    EXPECT_TRUE(a->Offered());
    EXPECT_TRUE(Shown("SpotA/Visual"));
    EXPECT_FALSE(b->Offered()) << "B comes only after A is paid, whatever the money";
    EXPECT_EQ(a->paid, 0) << "offered while the player stood on it: step off first";
    Stand({-6, 0, 0});
    w.Step(1, DT);
    Stand({0, 0, 0});
    w.Step(1, DT);
    EXPECT_EQ(a->paid, 10);
}

TEST_F(PaySpotTest, ASpotThatNeedsAHiddenObjectIsNeitherShownNorPaid) {
    // With the order rule removed and the money well above the price of 10, the hidden object is
    // the only thing left that can hold the spot back.
    b->after = {};
    b->needs = w.Find("PaidFlag");
    game->money = 100;
    Stand({5, 0, 0});
    w.Step(3, DT);
    EXPECT_FALSE(b->Offered());
    EXPECT_FALSE(Shown("SpotB/Visual"));
    EXPECT_EQ(game->money, 100);
    w.Find("PaidFlag")->SetActive(true);
    w.Step(1, DT);
    EXPECT_TRUE(b->Shown());
    Stand({-6, 0, 0});
    w.Step(1, DT);
    Stand({5, 0, 0});
    w.Step(1, DT);
    EXPECT_EQ(b->paid, 1);
}

TEST_F(PaySpotTest, PayingInStepsKeepsThePaidPartAndFiresOnce) {
    game->money = 100;
    w.Step(1, DT);
    ASSERT_TRUE(a->Offered());
    // This point is about 0.71 from the centre, inside the radius of 1, so paying does not need
    // the player to stand in the middle.
    Stand({0.5f, 0, 0.5f});
    w.Step(3, DT);  // 3 x 10 coins at 100 coins a second
    EXPECT_EQ(a->paid, 30);
    EXPECT_EQ(game->money, 70);
    Stand({-6, 0, 0});
    w.Step(20, DT);
    EXPECT_EQ(a->paid, 30) << "leaving keeps what was paid";
    EXPECT_EQ(game->money, 70);
    game->money = 20;  // less than the rest: the spot stays offered and takes what there is
    Stand({0, 0, 0});
    // The rest is 70 but just 20 coins are there: two frames take 10 each and the other three find
    // nothing. The spot ends at 50 paid, still offered, and the money stops at 0 instead of going
    // below.
    w.Step(5, DT);
    EXPECT_EQ(a->paid, 50);
    EXPECT_EQ(game->money, 0);
    EXPECT_TRUE(a->Offered());
    EXPECT_FALSE(a->IsPaid());
    EXPECT_FALSE(Shown("PaidFlag"));
    game->money = 500;
    // Five of the ten frames complete the missing 50 coins and the remaining five take nothing,
    // which leaves 450 of 500.
    w.Step(10, DT);
    EXPECT_EQ(a->paid, 100) << "never more than the price";
    EXPECT_EQ(game->money, 450);
    EXPECT_TRUE(a->IsPaid());
    EXPECT_TRUE(Shown("PaidFlag"));
    w.Step(2, DT);
    EXPECT_FALSE(Shown("SpotA/Visual")) << "a paid spot hides";
    EXPECT_TRUE(b->Offered()) << "the next spot is offered once A is paid";
    Stand({5, 0, 0});
    w.Step(1, DT);
    EXPECT_EQ(b->paid, 1) << "a small price still flows at a coin a frame at least";
}

TEST_F(PaySpotTest, RepricingSellsTheSpotAgainAndRestoreTakesNoMoney) {
    game->money = 100;
    w.Step(1, DT);
    Stand({0, 0, 0});
    w.Step(12, DT);
    ASSERT_TRUE(a->IsPaid());
    // A new price clears both the paid state and the coins paid so far, so the whole 40 is due
    // again.
    a->Reprice(40);
    EXPECT_FALSE(a->IsPaid());
    EXPECT_EQ(a->Remaining(), 40);
    game->money = 40;
    w.Step(6, DT);
    EXPECT_EQ(a->paid, 0) << "still standing on it after the purchase: nothing is bought twice";
    Stand({-6, 0, 0});
    w.Step(1, DT);
    Stand({0, 0, 0});
    w.Step(6, DT);
    // The fill time stays 1 second, so a price of 40 flows at 4 coins a frame: 24 after six frames
    // and 40 after four more.
    EXPECT_EQ(a->paid, 24) << "the new price flows in at its own pace";
    w.Step(4, DT);
    EXPECT_TRUE(a->IsPaid());
    EXPECT_EQ(game->money, 0);
    // Restoring sets the paid part directly to 7 and leaves the money alone. The offer can't come
    // from the money here, since that is 0 against a price of 10.
    b->Restore(false, 7);
    EXPECT_TRUE(b->Offered()) << "a spot with coins in it is on offer";
    EXPECT_EQ(b->paid, 7);
    EXPECT_EQ(game->money, 0);
}

// Each crossing lasts four frames, 0.4 s, just short of the delay of 0.45 s. If the time were
// added up over the visits, the second crossing would pay, so stepping off has to start the delay
// afresh.
TEST_F(PaySpotTest, WalkingAcrossASpotPaysNothingStandingOnItPays) {
    a->startDelay = 0.45f;
    game->money = 100;
    w.Step(1, DT);
    ASSERT_TRUE(a->Offered());
    for (int pass = 0; pass < 3; ++pass) {  // three quick crossings of 0.4 s each
        Stand({0, 0, 0});
        w.Step(4, DT);
        Stand({-6, 0, 0});
        w.Step(1, DT);
    }
    EXPECT_EQ(a->paid, 0);
    EXPECT_EQ(game->money, 100);
    Stand({0, 0, 0});
    // The time reaches 0.5 s on the fifth frame, which passes the delay and pays a full frame's
    // share of 10 coins, not just the part beyond 0.45 s.
    w.Step(5, DT);  // past the delay on the fifth step
    EXPECT_EQ(a->paid, 10);
}

}  // namespace
