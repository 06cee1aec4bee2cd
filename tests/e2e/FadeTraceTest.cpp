// A button click starts a fade; the trace shows its events at the start, after one duration and
// after two.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/TestScene.h"

namespace {

// Plays a scripted click on a small scene in a separate headless run, then reads the trace back
// line by line. Three objects' activeSelf flags stand for the fade's events, and the first time
// each one is seen true is kept. The later two are measured from the first, so a small delay in
// handling the click does not count against the fade.
TEST(FadeTrace, ClickedFadeFiresHalfwayAfterOneDurationAndCompletesAfterTwo) {
    TestSupport::TempDir dir;
    auto trace = dir.Path() / "fade.jsonl";
    auto fixtures = TestSupport::FixturesDir() / "scenes";
    std::string cmd =
        std::string(PRINTSHOP_BINARY) + " --headless --seconds 2.5 --seed 1 --scene " +
        (fixtures / "fade.json").string() + " --input-script " +
        (fixtures / "fade-click.json").string() +
        " --watch "
        "Started:GameObject.activeSelf,Halfway:GameObject.activeSelf,Done:GameObject.activeSelf"
        " --trace " +
        trace.string() + " > " + (dir.Path() / "out.txt").string() + " 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << std::ifstream(dir.Path() / "out.txt").rdbuf();
    std::ifstream in(trace);
    std::string line;
    // -1 means not seen yet. If Halfway never turned on, the gap would be about -1 - 0.5 = -1.5,
    // far outside the tolerance.
    double started = -1, halfway = -1, done = -1;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line);
        double t = j["time"].get<double>();
        if (started < 0 && j["Started:GameObject.activeSelf"] == true) started = t;
        if (halfway < 0 && j["Halfway:GameObject.activeSelf"] == true) halfway = t;
        if (done < 0 && j["Done:GameObject.activeSelf"] == true) done = t;
    }
    ASSERT_GT(started, 0) << "the click did not start the fade";
    EXPECT_NEAR(started, 0.5, 0.05);
    // Allows one and a half frames at 60 per second, 0.025 s, so 0.475 to 0.525 passes.
    EXPECT_NEAR(halfway - started, 0.5, 1.5 / 60.0);
    EXPECT_NEAR(done - started, 1.0, 1.5 / 60.0);
}

}  // namespace
