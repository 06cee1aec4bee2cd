// Well-formed scenes that cannot run as written, through the program as a user starts it: each
// is refused with its message and exit code 2, or runs with one error line where the wiring is at
// fault but the scene can go on.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TestScene.h"

namespace {

using TestSupport::RunPrintshop;

// Overlapping matches count too, because each search resumes one character after the last hit:
// "aa" is found twice in "aaa". An empty part would match at every position and once more at the
// end, so it tells nothing.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(SceneFaults, RefusedOrReportedOnceThroughTheProgram) {
    struct Case {
        const char* name;
        std::string scene;
        int exitCode;
        std::vector<std::string> messages;  // each once in the output
    };
    // Only the opening half of an object: its children array and the object itself stay open, so
    // each scene that starts with this must close them with "]}" after its own child.
    const std::string canvas =
        R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)";
    // Exit code 2 marks a scene refused before it runs, 0 one that runs to its last frame in spite
    // of the error. Paths in the messages count from zero: with Canvas as object 0, the faulty
    // Patterns object is /objects/1. The floor of 1000 by 1000 metres comes to 1000000 square
    // metres, 25 times the budget named in its message.
    const Case cases[] = {
        {"an upgrade maximum beyond what its price can express",
         R"({"objects": [)" + canvas +
             R"({"id": "panel", "template": "templates/upgrades/UpgradesPanel.json"}]},
            {"name": "Patterns", "components": [{"type": "UpgradePatterns", "maxLevel": 30000000,
                "upgradeButton": "#panel/Patterns:UpgradeButton"}]}]})",
         2,
         {"/objects/1/components/0/maxLevel: expected a value from 0 to 100 for \"maxLevel\", got "
          "30000000"}},
        {"a navigation surface too large to build a mesh of",
         R"({"objects": [{"name": "Floor", "components": [{"type": "NavSurface", "size": [1000, 0.1, 1000]}]}]})",
         2,
         {"the scene would need 1000000 square metres of navigation surface; the budget is 40000"}},
        {"a text whose glyphs do not fit the font atlas",
         R"({"objects": [)" + canvas + R"({"name": "Big", "components": [{"type": "RectTransform",
             "sizeDelta": [4000, 4000]}, {"type": "Text", "fontSize": 800,
             "text": "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"}]}]}]})",
         2,
         {"/fontSize: expected a value from 1 to 128 for \"fontSize\", got 800"}},
        {"a tween whose play events play it again",
         R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Move", "moveType": 1,
             "amount": [1, 0, 0], "loopDuration": 0.2, "playOnAwake": true,
             "eventsOnPlayTween": [{"target": "#a:Move", "call": "PlayTween"}]}]}]})",
         0,
         {"event list re-entered while it runs: A:Move.PlayTween calls back"}},
        {"a fade whose start switches into the mode it is starting",
         R"({"objects": [)" + canvas +
             R"({"id": "fade", "name": "Fade", "components": [{"type": "RectTransform"},
                {"type": "Image"}]}]},
            {"id": "gm", "name": "GM", "components": [{"type": "GameManager",
                "moveToPrintingTransition": {"image": "#fade:Image", "duration": 0.1,
                    "onStart": [{"target": "#gm:GameManager", "call": "GoToPrinting"}]},
                "moveToIdleTransition": {"image": "#fade:Image", "duration": 0.1}}]},
            {"name": "Go", "components": [{"type": "Move", "moveType": 1, "amount": [1, 0, 0],
                "loopDuration": 0.2, "playOnAwake": true,
                "eventsOnPlayTween": [{"target": "#gm:GameManager", "call": "GoToPrinting"}]}]}]})",
         0,
         // Go's play events call GoToPrinting, whose fade's start calls it again.
         {"GameManager.GoToPrinting was called while a mode switch is starting (through "
          "GM:GameManager.GoToPrinting -> GM:GameManager.GoToPrinting)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so each case writes its scene.json into a directory object of
        // its own, which lives until the checks are done.
        TestSupport::TempDir dir;
        const auto scene = dir.Write("scene.json", c.scene);
        // The frame limit ends the scenes that can go on, which would otherwise have no reason to
        // stop.
        const auto r = RunPrintshop("--headless --frames 30 --seed 1 --scene " + scene.string());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        // Exactly one: zero means the fault went unreported, and more than one means it is
        // repeated, for instance on every frame.
        for (const std::string& m : c.messages)
            EXPECT_EQ(Count(r.output, m), 1) << m << "\n" << r.output;
    }
}

// A windowed start builds the scenes while its window opens: a broken scene still stops the
// run with its message before any frame is drawn.
TEST(SceneFaults, ABrokenSceneStopsAWindowedRunBeforeItsFirstFrame) {
    TestSupport::TempDir dir;
    // The second of the three sizes is a string, so the JSON itself parses and only the field's
    // type is wrong.
    const auto scene = dir.Write("scene.json", R"({"objects": [{"name": "A", "components": [
        {"type": "BoxCollider", "size": [1, "wide", 1]}]}]})");
    const auto shot = dir.Path() / "shot.png";
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Without --headless the program takes the windowed start. The variable set just above makes
    // SDL open its window off screen, so no display is needed; the program inherits it from this
    // process, where it stays set after the test.
    const auto r = RunPrintshop("--frames 3 --seed 1 --scene " + scene.string() + " --screenshot " +
                                shot.string());
    EXPECT_EQ(r.exitCode, 2) << r.output;
    // The file name and the path within the scene are looked for separately, so the wording
    // between them can change without breaking the test.
    EXPECT_NE(r.output.find("scene.json"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("/objects/0/components/0/size: expected an array of 3 numbers"),
              std::string::npos)
        << r.output;
    // The screenshot was asked for on the command line, so its absence is the sign that the run
    // ended before there was a picture to save.
    EXPECT_FALSE(std::filesystem::exists(shot)) << "a frame was drawn";
}

}  // namespace
