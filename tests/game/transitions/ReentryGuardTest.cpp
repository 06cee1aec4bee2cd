// Scene wiring that leads back into itself: a tween whose play events play it again, two tweens
// playing each other, a fade whose start events switch the mode it is starting. Each stops with
// one error naming the chain of calls instead of recursing until the stack runs out.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "game/core/GameManager.h"
#include "game/tweens/Move.h"
#include "support/TestScene.h"

using namespace Orvane;
using TestSupport::TestWorld;

namespace {

struct ErrorLines {
    ErrorLines() {
        previous = Engine::Log::SetSink([this](Engine::LogLevel level, std::string_view line) {
            if (level == Engine::LogLevel::Error) lines.emplace_back(line);
        });
    }
    ~ErrorLines() { Engine::Log::SetSink(previous); }
    std::vector<std::string> lines;
    Engine::Log::Sink previous;
};

// A Move tween on object `name` (id `id`) whose play events call `calls` (JSON list).
std::string MoveObject(const std::string& id, const std::string& name, const std::string& calls) {
    return R"({"id": ")" + id + R"(", "name": ")" + name +
           R"(", "components": [{"type": "Move", "moveType": 1, "amount": [1, 0, 0],
              "loopDuration": 0.5, "eventsOnPlayTween": )" +
           calls + "}]}";
}

TEST(ReentryGuard, TweenPlayEventsLeadingBackIntoTheirOwnListStopWithOneError) {
    struct Case {
        const char* name;
        std::string objects;
        std::string chain;  // the calls named by the error, in order
    };
    const Case cases[] = {
        {"direct: A plays itself",
         MoveObject("a", "A", R"([{"target": "#a:Move", "call": "PlayTween"}])"),
         "A:Move.PlayTween calls back"},
        {"two steps: A plays B, B plays A",
         MoveObject("a", "A", R"([{"target": "#b:Move", "call": "PlayTween"}])") + "," +
             MoveObject("b", "B", R"([{"target": "#a:Move", "call": "PlayTween"}])"),
         "B:Move.PlayTween -> A:Move.PlayTween calls back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        w.LoadOk(R"({"objects": [)" + c.objects + "]}");
        ErrorLines errors;
        w.Find("A")->GetComponent<Tweens::Move>()->PlayTween();
        ASSERT_EQ(errors.lines.size(), 1u);
        EXPECT_NE(errors.lines[0].find("event list re-entered"), std::string::npos)
            << errors.lines[0];
        EXPECT_NE(errors.lines[0].find(c.chain), std::string::npos) << errors.lines[0];
        // The tweens built still play (the one built by the inner call as well) and end.
        w.Step(60);
        const float x = w.Find("A")->GetTransform().LocalPosition().x;
        EXPECT_GE(x, 1.0f - 1e-3f);
        EXPECT_LE(x, 2.0f + 1e-3f);
        // Reported once per list: playing again is refused silently.
        w.Find("A")->GetComponent<Tweens::Move>()->PlayTween();
        EXPECT_EQ(errors.lines.size(), 1u);
    }
}

// A fade into the printing mode whose start events call `onStart` (JSON list).
std::string FadeScene(const std::string& onStart) {
    return R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"id": "fade", "name": "Fade", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
      {"id": "halfway", "name": "Halfway", "active": false},
      {"id": "b", "name": "B", "components": [{"type": "Move", "moveType": 1, "amount": [1, 0, 0],
          "loopDuration": 0.5, "eventsOnPlayTween": [{"target": "#gm:GameManager", "call": "GoToPrinting"}]}]},
      {"id": "gm", "name": "GM", "components": [{"type": "GameManager",
        "moveToPrintingTransition": {"image": "#fade:Image", "duration": 0.5,
            "onStart": )" +
           onStart + R"(,
            "onHalfway": [{"target": "#halfway", "call": "SetActive", "args": [true]}]},
        "moveToIdleTransition": {"image": "#fade:Image", "duration": 0.5,
            "onStart": [{"target": "#gm:GameManager", "call": "GoToIdle"}]}}]}
    ]})";
}

TEST(ReentryGuard, ModeSwitchCalledFromItsOwnFadeStartIsRefusedOnceAndTheFadeRunsOnce) {
    struct Case {
        const char* name;
        std::string onStart;
        std::string chain;
    };
    const Case cases[] = {
        {"direct: onStart calls GoToPrinting",
         R"([{"target": "#gm:GameManager", "call": "GoToPrinting"}])",
         "GoToPrinting was called while a mode switch is starting (through "
         "GM:GameManager.GoToPrinting)"},
        {"two steps: onStart plays a tween whose play events call GoToPrinting",
         R"([{"target": "#b:Move", "call": "PlayTween"}])",
         "(through B:Move.PlayTween -> GM:GameManager.GoToPrinting)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        w.LoadOk(FadeScene(c.onStart));
        w.Step(1);
        ErrorLines errors;
        GameManager::Instance->GoToPrinting();
        ASSERT_EQ(errors.lines.size(), 1u);
        EXPECT_NE(errors.lines[0].find(c.chain), std::string::npos) << errors.lines[0];
        // One fade: its halfway event comes once, at 0.5 s.
        int halfwayFrames = 0;
        for (int f = 0; f < 60; ++f) {
            w.Step(1, 0.02f);
            if (w.Find("Halfway")->ActiveSelf()) {
                ++halfwayFrames;
                w.Find("Halfway")->SetActive(false);
            }
        }
        EXPECT_EQ(halfwayFrames, 1);
        // The switch is not left locked: the player can go into the printing mode again.
        errors.lines.clear();
        GameManager::Instance->GoToPrinting();
        EXPECT_EQ(errors.lines.size(), 1u);
    }
}

TEST(ReentryGuard, GoToIdleFromTheIdleFadeStartIsRefused) {
    TestWorld w;
    w.LoadOk(FadeScene("[]"));
    w.Step(1);
    ErrorLines errors;
    GameManager::Instance->GoToIdle();
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_NE(
        errors.lines[0].find("GameManager.GoToIdle was called while a mode switch is starting "
                             "(through GM:GameManager.GoToIdle)"),
        std::string::npos)
        << errors.lines[0];
}

}  // namespace
