// The print camera's stations: position and rotation together, the shortest turn, instant stations.

#include <gtest/gtest.h>

#include "PrintTestSupport.h"
#include "game/camera/PrintCameraController.h"

using Orvane::CameraSystem::PrintCameraController;
using TestSupport::TestWorld;

namespace {

// The camera starts at heading 10 and one station lies at 350, so the short way crosses zero. The
// two instant stations have duration 0.
const char* SCENE = R"({"objects": [
  {"name": "Cam", "euler": [0, 10, 0], "components": [{"type": "PrintCameraController",
    "teleportToStart": {"position": [1, 2, 3], "rotation": [20, 90, 0], "duration": 0},
    "teleportToPrint": {"position": [0, 4, -2], "rotation": [30, 180, 0], "duration": 0, "ease": "Linear"},
    "moveToColorSelection": {"position": [0, 0, 10], "rotation": [0, 350, 0], "duration": 1.0, "ease": "Linear"},
    "moveToPrintSlowly": {"position": [0, 4, -2], "rotation": [30, 180, 0], "duration": 2.0, "ease": "InOutSine"}}]}
]})";

struct Cam {
    TestWorld t;
    PrintCameraController* camera;
    Cam() {
        t.LoadOk(SCENE);
        camera = t.Find("Cam")->GetComponent<PrintCameraController>();
        t.Step(1);
    }
    Engine::Transform& T() { return t.Find("Cam")->GetTransform(); }
};

TEST(PrintCamera, InstantStationsAreReachedAtOnceAndRepeatedCallsStayThere) {
    Cam c;
    using Op = void (PrintCameraController::*)();
    struct Case {
        const char* what;
        Op op;
        glm::vec3 position, euler;
    };
    for (const Case& k :
         {Case{"start", &PrintCameraController::MoveToStart, {1, 2, 3}, {20, 90, 0}},
          Case{"print", &PrintCameraController::MoveToPrint, {0, 4, -2}, {30, 180, 0}}}) {
        SCOPED_TRACE(k.what);
        // The second call starts from the station itself, a move with no distance and no time, and
        // must leave the camera there.
        for (int twice = 0; twice < 2; ++twice) {
            (c.camera->*k.op)();
            c.t.Step(1);
            EXPECT_LT(glm::length(c.T().Position() - k.position), 1e-4f);
            // Compares orientations as an angle, so different Euler triples for one rotation count
            // as equal.
            EXPECT_LT(PrintTest::WorldAngleTo(c.T(), k.euler), 0.05f);
        }
    }
}

TEST(PrintCamera, TurnsTheShortestWayAndMovesTogether) {
    Cam c;
    c.camera->MoveToColorSelection();  // heading 10 -> 350 over 1 s, linear
    // 50 steps of 0.01 s are half of the one-second move: z goes from 0 to 10 and should be 5. One
    // step is 0.1 units, which the tolerance of 0.11 just covers.
    c.t.Step(50, 0.01f);
    // Halfway: 10 degrees back, at 0, not 170 forwards.
    EXPECT_LT(PrintTest::WorldAngleTo(c.T(), {0, 0, 0}), 0.6f);
    EXPECT_NEAR(c.T().Position().z, 5.0f, 0.11f);
    // Two steps more than the remaining half, so the end is surely reached.
    c.t.Step(52, 0.01f);
    EXPECT_LT(PrintTest::WorldAngleTo(c.T(), {0, 350, 0}), 0.05f);
    EXPECT_LT(glm::length(c.T().Position() - glm::vec3(0, 0, 10)), 1e-4f);
    // The slow move to print takes its own two seconds.
    c.camera->MoveToPrintSlowly();
    c.t.Step(100, 0.01f);
    // After one of two seconds most of the roughly 12.6 units between the stations cannot be done
    // yet; a move that borrowed the one-second duration would already have arrived.
    EXPECT_GT(glm::length(c.T().Position() - glm::vec3(0, 4, -2)), 1.0f);
    c.t.Step(102, 0.01f);
    EXPECT_LT(glm::length(c.T().Position() - glm::vec3(0, 4, -2)), 1e-4f);
    EXPECT_LT(PrintTest::WorldAngleTo(c.T(), {30, 180, 0}), 0.05f);
}

}  // namespace
