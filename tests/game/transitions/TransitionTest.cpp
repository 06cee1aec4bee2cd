// Fade transitions: event timing, colours, overlapping starts.

#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "game/core/GameManager.h"
#include "support/TestScene.h"

using namespace Orvane;
using TestSupport::TestWorld;

namespace {

// A fade of 0.5 s per half whose events switch three marker objects on.
const char* SCENE = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"id": "fade", "name": "Fade", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
                                                  {"type": "Image", "color": [0.3, 0.3, 0.3, 0.7]}]}]},
  {"id": "started", "name": "Started", "active": false},
  {"id": "halfway", "name": "Halfway", "active": false},
  {"id": "done", "name": "Done", "active": false},
  {"name": "GM", "components": [{"type": "GameManager",
    "moveToPrintingTransition": {"image": "#fade:Image", "duration": 0.5,
        "startColor": [0, 0, 0, 0], "endColor": [0, 0, 0, 1],
        "onStart": [{"target": "#started", "call": "SetActive", "args": [true]}],
        "onHalfway": [{"target": "#halfway", "call": "SetActive", "args": [true]}],
        "onComplete": [{"target": "#done", "call": "SetActive", "args": [true]}]},
    "moveToIdleTransition": {"image": "#fade:Image", "duration": 0.5,
        "onHalfway": [{"target": "#halfway", "call": "SetActive", "args": [true]}]}}]}
]})";

// Owns the world, so the Image pointer taken from it is good only while the fixture lives; each
// test builds its own and starts with all three markers off.
struct Fixture {
    TestWorld t;
    Engine::Image* fade = nullptr;
    Fixture() {
        t.LoadOk(SCENE);
        fade = t.Find("Canvas/Fade")->GetComponent<Engine::Image>();
    }
    bool On(const char* name) { return t.Find(name)->ActiveSelf(); }
    // Steps until `name` turns on; returns the game time then, or -1.
    double TimeUntil(const char* name, double limit = 3.0) {
        // The limit is compared with total game time, not time since the call, so a second wait in
        // one test shares the same 3 s. Stepping comes before the check, so a marker that is
        // already on is reported one step later.
        while (t.world.GetTime().elapsed < limit) {
            t.Step(1, 0.01f);
            if (On(name)) return t.world.GetTime().elapsed;
        }
        // Negative, so a marker that never turns on fails the callers' comparisons instead of
        // passing as a time.
        return -1;
    }
};

TEST(FadeTransition, EventsFireAtStartHalfwayAndEndWithTheImageCoveredBetween) {
    Fixture f;
    f.t.Step(1, 0.01f);
    double start = f.t.world.GetTime().elapsed;
    GameManager::Instance->GoToPrinting();
    EXPECT_TRUE(f.On("Started"));                         // at once
    EXPECT_EQ(f.fade->color, Engine::Color(0, 0, 0, 0));  // the leftover colour is replaced first
    double halfway = f.TimeUntil("Halfway");
    // Time moves in steps of 0.01 s, so the event may be seen up to one step late; 0.011 allows
    // that plus rounding.
    EXPECT_NEAR(halfway - start, 0.5, 0.011);
    EXPECT_NEAR(f.fade->color.a, 1.0f, 1e-4f);
    EXPECT_FALSE(f.On("Done"));
    // Continues from the halfway moment; two halves of 0.5 s put the end 1.0 s after the start.
    double done = f.TimeUntil("Done");
    EXPECT_NEAR(done - start, 1.0, 0.011);
    EXPECT_NEAR(f.fade->color.a, 0.0f, 1e-4f);
}

TEST(FadeTransition, WithoutStartAndCompleteEventsOnlyHalfwayFires) {
    Fixture f;
    f.t.Step(1, 0.01f);
    GameManager::Instance->GoToIdle();
    EXPECT_FALSE(f.On("Started"));
    EXPECT_GT(f.TimeUntil("Halfway"), 0);
    // A further 1 s, twice the remaining half, so a completion event would have had time to show.
    f.t.Step(100, 0.01f);
    EXPECT_FALSE(f.On("Done"));
    EXPECT_NEAR(f.fade->color.a, 0.0f, 1e-4f);
}

TEST(FadeTransition, TwoStartsRunTwoFadesEachWithItsEvents) {
    Fixture f;
    int halfways = 0, completes = 0;
    auto& fade = GameManager::Instance->moveToPrintingTransition;
    fade.onHalfway.AddListener([&] { ++halfways; });
    fade.onComplete.AddListener([&] { ++completes; });
    std::vector<double> halfwayTimes;
    fade.onHalfway.AddListener([&] { halfwayTimes.push_back(f.t.world.GetTime().elapsed); });
    f.t.Step(1, 0.01f);
    GameManager::Instance->GoToPrinting();
    f.t.Step(20, 0.01f);
    // Only 0.2 s in (20 steps of 0.01 s), so the first fade is still in its first half and the two
    // overlap. Their halfway events then fall at about 0.5 s and 0.7 s, hence the 0.2 s gap
    // checked below.
    GameManager::Instance->GoToPrinting();
    f.t.Step(200, 0.01f);
    EXPECT_EQ(halfways, 2);
    EXPECT_EQ(completes, 2);
    ASSERT_EQ(halfwayTimes.size(), 2u);
    EXPECT_NEAR(halfwayTimes[1] - halfwayTimes[0], 0.2, 0.011);
}

TEST(FadeTransition, DestroyedOwnerSilencesARunningFade) {
    Fixture f;
    f.t.Step(1, 0.01f);
    GameManager::Instance->GoToPrinting();
    // The markers are separate objects that outlive the manager, so their staying off shows that
    // the events did not fire. The 2 s that follow cover both the 0.5 s and 1.0 s marks.
    f.t.world.Destroy(*f.t.Find("GM"));
    f.t.Step(200, 0.01f);
    EXPECT_FALSE(f.On("Halfway"));
    EXPECT_FALSE(f.On("Done"));
}

}  // namespace
