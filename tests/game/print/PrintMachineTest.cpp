// The printing machine: set-up, turns, the closing, CurrentWing; and the step indicator.

#include <gtest/gtest.h>

#include "PrintTestSupport.h"
#include "engine/ui/Image.h"
#include "game/core/GameManager.h"
#include "game/print/PrintingMachineTurnManager.h"
#include "game/print/StepsCountManager.h"

using namespace Orvane;
using Orvane::PrintSystem::PrintingMachineTurnManager;
using Orvane::PrintSystem::StepsCountManager;
using TestSupport::TestWorld;

namespace {

// These durations are written into the scene and used again in the waits, so tests follow a change
// made here.
constexpr float WING_MOVE = 0.2f;
constexpr float TURN = 0.5f;
constexpr float DT = 0.01f;

// The argument sets only patternsCount; all four wings are in the scene whatever its value. They
// stand a quarter turn apart, and a body yaw of 90 carries Wing1 from (1, 0, 0) to (0, 0, -1),
// where Wing0 started.
std::string MachineScene(int patterns) {
    std::string s = R"({"objects": [)" + std::string(PrintTest::FADE_OBJECTS) + R"(,
  {"name": "GM", "components": [{"type": "GameManager", "patternsCount": )" +
                    std::to_string(patterns) + R"(,
      "moveToIdleTransition": )" +
                    PrintTest::Fade(0.1f) + R"(, "moveToPrintingTransition": )" +
                    PrintTest::Fade(0.1f) + R"(}]},
  {"id": "body", "name": "WingsParent", "children": [
    {"name": "Wing0", "position": [0, 0, -1]}, {"name": "Wing1", "position": [1, 0, 0], "euler": [0, 90, 0]},
    {"name": "Wing2", "position": [0, 0, 1], "euler": [0, 180, 0]}, {"name": "Wing3", "position": [-1, 0, 0], "euler": [0, 270, 0]}]},
  {"name": "Steps", "components": [{"type": "StepsCountManager", "totalSteps": 4,
      "stepsImages": ["#s0:Image", "#s1:Image", "#s2:Image", "#s3:Image"],
      "currentStepSprite": {"shape": "circle"}, "completedStepSprite": {"shape": "ring", "thickness": 0.3},
      "upcomingStepSprite": {"shape": "roundedRect", "radius": 6}}], "children": [
    {"id": "s0", "name": "S0", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
    {"id": "s1", "name": "S1", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
    {"id": "s2", "name": "S2", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
    {"id": "s3", "name": "S3", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
  {"name": "Machine", "components": [{"type": "PrintingMachineTurnManager", "wingsParent": "#body",
      "wingMoveDuration": )" +
                    std::to_string(WING_MOVE) + R"(, "wingsParentMoveDuration": )" +
                    std::to_string(TURN) + R"(,
      "goToPatternSelection": )" +
                    PrintTest::Fade(0.05f) + R"(,
      "wingAnimationDatas": [
        {"wing": "#body/Wing0", "upEuler": [-60, 0, 0], "downEuler": [0, 0, 0]},
        {"wing": "#body/Wing1", "upEuler": [-60, 90, 0], "downEuler": [0, 90, 0]},
        {"wing": "#body/Wing2", "upEuler": [-60, 180, 0], "downEuler": [0, 180, 0]},
        {"wing": "#body/Wing3", "upEuler": [-60, 270, 0], "downEuler": [0, 270, 0]}]}]}
]})";
    return s;
}

struct Machine {
    TestWorld t;
    PrintingMachineTurnManager* machine = nullptr;
    StepsCountManager* steps = nullptr;
    int patternSelections = 0;  // starts of goToPatternSelection
    int idleReturns = 0;        // starts of the move back to idle

    // The listeners capture this, so a Machine must stay where it was built. They are attached
    // before Setup is called, which lets the first opening of pattern selection be counted.
    explicit Machine(int patterns) {
        t.LoadOk(MachineScene(patterns));
        machine = PrintingMachineTurnManager::Instance.Get();
        steps = StepsCountManager::Instance.Get();
        machine->goToPatternSelection.onStart.AddListener([this] { ++patternSelections; });
        GameManager::Instance->moveToIdleTransition.onStart.AddListener([this] { ++idleReturns; });
        t.Step(1, DT);
    }
    Engine::Transform& Body() { return t.Find("WingsParent")->GetTransform(); }
    Engine::GameObject& Wing(int i) { return *t.Find("WingsParent/Wing" + std::to_string(i)); }
    void Run(float seconds) { t.Step(static_cast<int>(seconds / DT + 0.5f), DT); }
    // Returns the bare pointer because the tests ask which sprite an image shows, not what it
    // looks like.
    const Engine::Sprite* SpriteOf(int i) {
        return t.Find("Steps/S" + std::to_string(i))->GetComponent<Engine::Image>()->sprite.get();
    }
};

TEST(PrintingMachine, SetupActivatesOneWingPerPatternAndOpensPatternSelection) {
    // One wing, some wings and all wings.
    for (int patterns : {1, 3, 4}) {
        SCOPED_TRACE(patterns);
        Machine m(patterns);
        m.machine->Setup();
        EXPECT_EQ(m.machine->currentTurn, 0);
        EXPECT_EQ(m.patternSelections, 1);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(m.Wing(i).ActiveSelf(), i < patterns) << "wing " << i;
        EXPECT_EQ(m.machine->CurrentWing().Get(), &m.Wing(0).GetTransform());
        // Setup also puts the indicator on its second step, index 1.
        EXPECT_EQ(m.steps->currentStep, 1);
    }
}

TEST(PrintingMachine, OnePatternClosesWithoutTurning) {
    Machine m(1);
    m.machine->Setup();
    m.Run(0.2f);
    m.machine->TurnFinished();
    EXPECT_EQ(m.machine->currentTurn, 1);
    // Half of the raising time, a point where the closing must still be waiting.
    m.Run(WING_MOVE * 0.5f);
    EXPECT_EQ(m.idleReturns, 0);  // not before every wing is up
    // 0.1 + 0.13 = 0.23 s, just past the 0.2 s the wings need.
    m.Run(WING_MOVE * 0.5f + 0.03f);
    EXPECT_EQ(m.idleReturns, 1);
    EXPECT_EQ(m.patternSelections, 1);  // no turn animation, no second pattern stage
    EXPECT_LT(PrintTest::LocalAngleTo(m.Body(), {0, 0, 0}), 0.01f);
    // All four wings are checked although only the first is active. Each keeps its own yaw of 90 x
    // i while its pitch goes to -60.
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(PrintTest::LocalAngleTo(m.Wing(i).GetTransform(), {-60, 90.0f * i, 0}), 0.1f)
            << "wing " << i;
    // The pattern step is completed and the next one current.
    EXPECT_EQ(m.steps->currentStep, 2);
    EXPECT_EQ(m.SpriteOf(1), m.steps->completedStepSprite.get());
    EXPECT_EQ(m.SpriteOf(2), m.steps->currentStepSprite.get());
}

TEST(PrintingMachine, ThreePatternsTurnTwiceByQuarterTurnsThenClose) {
    Machine m(3);
    m.machine->Setup();
    for (int turn = 1; turn <= 2; ++turn) {
        SCOPED_TRACE(turn);
        m.machine->TurnFinished();
        EXPECT_EQ(m.machine->currentTurn, turn);
        // The yaw the body had before this turn: 0 for the first, 90 for the second.
        const float yaw0 = 90.0f * (turn - 1);
        // Raising: the body has not moved yet.
        m.Run(WING_MOVE);
        // The wings are raised before the body turns, and only then lowered again, so each stage
        // is checked at its own moment.
        EXPECT_LT(PrintTest::LocalAngleTo(m.Body(), {0, yaw0, 0}), 0.5f);
        EXPECT_LT(PrintTest::LocalAngleTo(m.Wing(3).GetTransform(), {-60, 270, 0}),
                  2.0f);  // inactive wings move too
        // Halfway through the quarter turn, wings still up.
        m.Run(TURN * 0.5f);
        EXPECT_LT(PrintTest::LocalAngleTo(m.Body(), {0, yaw0 + 45.0f, 0}), 2.0f);
        EXPECT_LT(PrintTest::LocalAngleTo(m.Wing(0).GetTransform(), {-60, 0, 0}), 0.5f);
        // Setup opened pattern selection once and each completed turn adds one, so the count still
        // equals the turn number here and is one higher below.
        EXPECT_EQ(m.patternSelections, turn);
        // Turn done, wings lowered, pattern selection opened once more.
        m.Run(TURN * 0.5f + WING_MOVE + 0.03f);
        EXPECT_LT(PrintTest::LocalAngleTo(m.Body(), {0, 90.0f * turn, 0}), 0.1f);
        EXPECT_LT(PrintTest::LocalAngleTo(m.Wing(0).GetTransform(), {0, 0, 0}), 0.1f);
        EXPECT_EQ(m.patternSelections, turn + 1);
        // currentTurn picks the wing: after one turn it is Wing1, the one the body has just
        // brought to the working place.
        EXPECT_EQ(m.machine->CurrentWing().Get(), &m.Wing(turn).GetTransform());
    }
    // Third turn: the machine stands at 180 degrees and wing 2 is at the working place.
    EXPECT_NEAR(m.Body().LocalEulerAngles().y, 180.0f, 0.1f);
    // This makes currentTurn equal to the pattern count of 3, so the machine closes instead of
    // turning on.
    m.machine->TurnFinished();
    m.Run(WING_MOVE + 0.05f);
    EXPECT_EQ(m.idleReturns, 1);
    // One opening from Setup and two from the turns; the closing adds none.
    EXPECT_EQ(m.patternSelections, 3);
    // Closing leaves the body where it stands. It goes back to rest in the next Setup.
    EXPECT_LT(PrintTest::LocalAngleTo(m.Body(), {0, 180, 0}), 0.1f);
}

TEST(PrintingMachine, NextVisitStartsFromTurnZeroWithTheMachineBackAtRest) {
    Machine m(2);
    m.machine->Setup();
    m.machine->TurnFinished();
    // 0.95 s for a turn of 0.9 s, so the animation is over before the next TurnFinished.
    m.Run(2 * WING_MOVE + TURN + 0.05f);
    m.machine->TurnFinished();
    m.Run(WING_MOVE + 0.05f);
    ASSERT_EQ(m.idleReturns, 1);
    // Makes sure the body really is away from rest; otherwise the reset checked below would prove
    // nothing.
    ASSERT_GT(PrintTest::LocalAngleTo(m.Body(), {0, 0, 0}), 45.0f);
    // An upgrade between visits adds a wing.
    GameManager::Instance->patternsCount = 3;
    m.machine->Setup();
    EXPECT_EQ(m.machine->currentTurn, 0);
    // No step runs between Setup and this check, so body and wings are put back at once, not
    // animated.
    EXPECT_LT(PrintTest::LocalAngleTo(m.Body(), {0, 0, 0}), 0.01f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_LT(PrintTest::LocalAngleTo(m.Wing(i).GetTransform(), {0, 90.0f * i, 0}), 0.01f)
            << "wing " << i;
        // Wing 2 was inactive on the first visit. Setup reads patternsCount afresh, so the upgrade
        // takes effect without reloading the scene.
        EXPECT_EQ(m.Wing(i).ActiveSelf(), i < 3) << "wing " << i;
    }
}

TEST(PrintingMachine, CurrentWingIsEmptyPastTheListedWings) {
    Machine m(1);
    // The wings are indexed 0 to 3, so 4 is the first turn without one.
    m.machine->currentTurn = 4;
    EXPECT_EQ(m.machine->CurrentWing().Get(), nullptr);
    m.machine->currentTurn = 3;
    // Wing 3 is returned although patternsCount is 1: the limit is the list of wings, not the
    // number of patterns.
    EXPECT_EQ(m.machine->CurrentWing().Get(), &m.Wing(3).GetTransform());
}

TEST(StepIndicator, ResetsAndAdvancesTheThreeLooks) {
    Machine m(1);
    StepsCountManager& s = *m.steps;
    // Taken once so that the table below can compare by identity.
    const Engine::Sprite *current = s.currentStepSprite.get(), *done = s.completedStepSprite.get(),
                         *upcoming = s.upcomingStepSprite.get();
    struct Case {
        const char* what;
        std::function<void()> act;
        int currentStep;
        std::vector<const Engine::Sprite*> looks;
    };
    // The cases form one sequence on a single indicator, each starting from the state the one
    // before left, so their order matters. At currentStep 4 no image is current. The later
    // ResetSteps restores the looks but leaves the 4, and only ResetToSecondStep sets the number
    // again.
    std::vector<Case> cases = {
        {"reset", [&] { s.ResetSteps(); }, 0, {current, upcoming, upcoming, upcoming}},
        {"second step", [&] { s.ResetToSecondStep(); }, 1, {done, current, upcoming, upcoming}},
        {"next", [&] { s.MoveToNextStep(); }, 2, {done, done, current, upcoming}},
        {"next", [&] { s.MoveToNextStep(); }, 3, {done, done, done, current}},
        {"past the last", [&] { s.MoveToNextStep(); }, 4, {done, done, done, done}},
        // After a finished visit: image 0 current, every other upcoming, currentStep untouched.
        {"reset after a visit",
         [&] { s.ResetSteps(); },
         4,
         {current, upcoming, upcoming, upcoming}},
        {"second step again",
         [&] { s.ResetToSecondStep(); },
         1,
         {done, current, upcoming, upcoming}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(s.currentStep, c.currentStep);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m.SpriteOf(i), c.looks[static_cast<size_t>(i)]) << "image " << i;
    }
}

// The four-wing machine with a fifth wing in Wing0's place and `slots` stow slots.
std::string SecondLapScene(int slots) {
    // Five patterns on a machine with four places make the fifth wing share one.
    std::string s = MachineScene(5);
    // Inserts text right after the first match of an anchor. The anchors are copies of pieces of
    // MachineScene, so any change to that scene's text, even its spacing, must be repeated here.
    auto put = [&s](const std::string& after, const std::string& text) {
        const size_t at = s.find(after);
        EXPECT_NE(at, std::string::npos) << after;
        s.insert(at + after.size(), text);
    };
    // An euler yaw of 360 is the same direction as Wing0's 0, and the position differs by only
    // 0.02 in height, so both wings claim one place.
    put(R"({"name": "Wing3", "position": [-1, 0, 0], "euler": [0, 270, 0]})",
        R"(, {"name": "Wing4", "position": [0, 0.02, -1], "euler": [0, 360, 0]})");
    put(R"({"wing": "#body/Wing3", "upEuler": [-60, 270, 0], "downEuler": [0, 270, 0]})",
        R"(, {"wing": "#body/Wing4", "upEuler": [-60, 360, 0], "downEuler": [0, 360, 0]})");
    // Builds the quoted references with commas between them; two slots give "#rack/Slot0",
    // "#rack/Slot1", and zero leaves the array empty. The rack below has two slots, so a higher
    // number would refer to objects that do not exist.
    std::string list;
    for (int i = 0; i < slots; ++i)
        list += std::string(i ? ", " : "") + "\"#rack/Slot" + std::to_string(i) + "\"";
    put(R"({"name": "Machine", "components": [{"type": "PrintingMachineTurnManager", )",
        R"("stowSlots": [)" + list + R"(], "stowDuration": 0.2, )");
    put(R"({"objects": [)", R"({"id": "rack", "name": "Rack", "position": [0, 3, -3], "children": [
        {"name": "Slot0", "position": [-1, 0, 0], "euler": [90, 0, 0]}, {"name": "Slot1", "position": [1, 0, 0]}]}, )");
    return s;
}

TEST(PrintingMachine, AWingTakingAnEarlierWingsPlaceSendsThatWingsPieceToTheRack) {
    TestWorld t;
    // One slot is enough, as only one wing takes the place of another.
    t.LoadOk(SecondLapScene(1));
    auto* machine = PrintingMachineTurnManager::Instance.Get();
    ASSERT_NE(machine, nullptr);
    // Gives the index of the earlier wing whose place is taken, or -1 when there is none.
    EXPECT_EQ(machine->TakesPlaceOf(4), 0);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(machine->TakesPlaceOf(i), -1) << i;
    t.Step(1, DT);
    machine->Setup();
    std::vector<Engine::GameObject*> pieces;
    for (int turn = 0; turn < 5; ++turn) {
        Engine::GameObject& piece = t.world.CreateObject("Piece" + std::to_string(turn));
        // Set just above the wing before it is handed over, as a piece would lie after its way in.
        piece.GetTransform().SetPosition(machine->CurrentWing()->Position() +
                                         glm::vec3(0, 0.1f, 0));
        machine->PlaceInCurrentWing(piece);
        pieces.push_back(&piece);
        EXPECT_EQ(piece.GetTransform().Parent(), machine->CurrentWing().Get()) << turn;
        // The last turn is left open, so the closing does not start and the machine stays as the
        // fifth piece found it.
        if (turn < 4) {
            machine->TurnFinished();
            // 1.2 s per turn: 0.9 s for the animation and 0.3 s to spare, more than the
            // stowDuration of 0.2 s.
            t.Step(static_cast<int>((2 * WING_MOVE + TURN + 0.3f) / DT), DT);
        }
    }
    // Piece 0 sat where wing 4 now stands: it went to the rack, the others stayed in their wings.
    Engine::Transform& slot = t.Find("Rack/Slot0")->GetTransform();
    EXPECT_EQ(pieces[0]->GetTransform().Parent(), &slot);
    // The piece must take over the slot's position and rotation as well as its parent.
    EXPECT_LT(glm::distance(pieces[0]->GetTransform().Position(), slot.Position()), 1e-3f);
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped. Above 0.9999 means less than about 1.6 degrees apart.
    EXPECT_GT(std::abs(glm::dot(pieces[0]->GetTransform().Rotation(), slot.Rotation())), 0.9999f);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(pieces[static_cast<size_t>(i)]->GetTransform().Parent(),
                  &t.Find("WingsParent/Wing" + std::to_string(i))->GetTransform())
            << i;
    // Checks the purpose of the rack: the first and fifth pieces do not end up in the same spot.
    EXPECT_GT(
        glm::distance(pieces[4]->GetTransform().Position(), pieces[0]->GetTransform().Position()),
        1.0f);
}

TEST(PrintingMachine, SetUpChecksStopTheLoad) {
    {
        TestWorld t;
        // Load returns its errors where LoadOk is used for scenes meant to be good. Here the fifth
        // wing shares a place but there is no slot for the piece it displaces.
        const auto errors = t.Load(SecondLapScene(0));
        ASSERT_EQ(errors.size(), 1u);
        const std::string text = errors[0].ToString();
        // The message has to name the place in the scene and the field, so that whoever edits the
        // data can find it.
        EXPECT_NE(text.find("scene.json: /objects/"), std::string::npos) << text;
        EXPECT_NE(text.find("/stowSlots"), std::string::npos) << text;
        EXPECT_NE(text.find("1 wing stands where an earlier wing stands"), std::string::npos)
            << text;
    }
    TestWorld t;
    auto errors = t.Load(R"({"objects": [
      {"id": "b", "name": "Body"},
      {"name": "M", "components": [{"type": "PrintingMachineTurnManager", "wingsParent": "#b", "wingAnimationDatas": []}]},
      {"name": "S", "components": [{"type": "StepsCountManager", "stepsImages": []}]}]})");
    // Both faulty components are reported by one load, in scene order; the first error does not
    // hide the second.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].ToString().find("wingAnimationDatas"), std::string::npos)
        << errors[0].ToString();
    EXPECT_NE(errors[1].ToString().find("stepsImages"), std::string::npos) << errors[1].ToString();
}

}  // namespace
