// The monkey on the shipped game: each invariant caught by a small situation that breaks it, the
// shrinker on synthetic failures, drags through input scripts, the recording replaying its run,
// and a bounded monkey pass over several seeds that must find nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ShippedGame.h"
#include "app/CommandLine.h"
#include "app/InputScript.h"
#include "app/monkey/Invariants.h"
#include "app/monkey/MonkeyRun.h"
#include "app/monkey/Shrinker.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/nav/Nav.h"
#include "engine/render/Camera.h"
#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Joystick.h"
#include "game/core/GameManager.h"
#include "game/customers/CustomerController.h"
#include "game/customers/CustomersGenerationManager.h"
#include "game/print/PatternSelectionManager.h"
#include "game/print/PrintingMachineTurnManager.h"
#include "game/save/ProgressManager.h"
#include "game/save/ProgressSession.h"
#include "game/store/printers/PrinterController.h"
#include "game/store/printers/PrintersManager.h"
#include "game/store/stack/StackableShirt.h"
#include "support/RunProgram.h"

using namespace App::Monkey;
using ContentTest::ShippedGame;
using Event = App::InputScript::Event;

namespace {

// Steps frames, checking after each; the first breach.
std::optional<Breach> StepChecked(ShippedGame& game, InvariantChecker& checker, int frames) {
    // One frame is stepped per check, so a state that is wrong for a single frame is still seen,
    // and the loop stops on the frame that broke the rule. With frames at 0 nothing is checked and
    // no breach comes back, which is why the table below calls Check() itself for such cases.
    for (int i = 0; i < frames; ++i) {
        game.Step(1, ContentTest::DT);
        if (auto b = checker.Check()) return b;
    }
    return std::nullopt;
}

// Turns a path that is not in the scene into an exception naming it, so a renamed object fails the
// test with a readable message instead of a null dereference.
Engine::GameObject& Need(ShippedGame& game, const std::string& path) {
    Engine::GameObject* go = game.Find(path);
    if (!go) throw std::runtime_error("the shipped scene has no " + path);
    return *go;
}

// Looked up again at each call, because the tests build one ShippedGame after another and a kept
// reference would outlive its game. The pointer is not checked: call this only while a game is
// alive.
Orvane::GameManager& Manager() {
    return *Orvane::GameManager::Instance.Get();
}

// Opens a printing visit for the first printer, as its zone's panel does.
void StartVisit(ShippedGame& g) {
    // The printer is chosen before the mode changes, so the visit starts with a destination for
    // its design. The case that loses the printer halfway resets this same field after the visit
    // has begun.
    auto printers = ContentTest::AllOf<Orvane::StoreSystem::Printers::PrinterController>(g.world);
    ASSERT_FALSE(printers.empty());
    Orvane::StoreSystem::Printers::PrintersManager::Instance->currentPrinter = printers[0];
    Manager().GoToPrinting();
}

// Same rule as Manager(): valid only while a game is alive, and not to be kept from one case to
// the next.
Orvane::CustomerSystem::CustomersGenerationManager& Generator() {
    return *Orvane::CustomerSystem::CustomersGenerationManager::Instance.Get();
}

}  // namespace

// --- The invariants
// -------------------------------------------------------------------------------

// One situation per invariant: the shipped game runs healthy for a moment, then something breaks
// it; the checker names the right invariant (and no other first).
TEST(MonkeyInvariants, EachBrokenSituationIsCaughtByItsName) {
    struct Case {
        const char* situation;
        std::string_view expected;
        std::function<void(InvariantLimits&)> limits;
        std::function<void(ShippedGame&)> breakIt;
        int frames;  // frames stepped (and checked) after breaking; 0: checked at once
        std::vector<std::string> ignore = {};  // rules beside the point that a known fault breaks
    };
    const Case cases[] = {
        {"a shelf moved to NaN", Invariant::FINITE_TRANSFORMS, nullptr,
         [](ShippedGame& g) {
             const float nan = std::numeric_limits<float>::quiet_NaN();
             Need(g, "Store/Shelf0").GetTransform().SetLocalPosition({nan, 0.0f, 0.0f});
         },
         0},
        {"a scale of infinity", Invariant::FINITE_TRANSFORMS, nullptr,
         [](ShippedGame& g) {
             Need(g, "Store/Printer1")
                 .GetTransform()
                 .SetLocalScale(glm::vec3(std::numeric_limits<float>::infinity()));
         },
         0},
        {"money set negative", Invariant::MONEY_NEGATIVE, nullptr,
         [](ShippedGame&) { Manager().money = -5; }, 0},
        {"money given without a sale", Invariant::MONEY_CHANGE, nullptr,
         [](ShippedGame&) { Manager().money += 100; }, 0},
        {"money taken without a purchase", Invariant::MONEY_CHANGE, nullptr,
         [](ShippedGame&) { Manager().money -= 30; }, 0},
        {"the player put into the right wall", Invariant::INSIDE_SOLID, nullptr,
         [](ShippedGame& g) {
             const glm::vec3 wall = Need(g, "Store/Room/RightWall").GetTransform().Position();
             Need(g, "Player").GetTransform().SetPosition({wall.x, 0.0f, wall.z + 2.0f});
         },
         0},
        {"the player put beyond the street", Invariant::OFF_FLOOR, nullptr,
         [](ShippedGame& g) {
             Need(g, "Player").GetTransform().SetPosition({0.0f, 0.0f, -40.0f});
         },
         0},
        {"a customer frozen in place",
         Invariant::CUSTOMER_STUCK,
         [](InvariantLimits& l) { l.customerStillSeconds = 1.0; },
         [](ShippedGame& g) {
             Generator().GenerateCustomer();
             g.Step(5, ContentTest::DT);
             auto* customer = Generator().customerControllers.back().Get();
             for (auto& c : customer->GetGameObject().Components()) c->SetEnabled(false);
         },
         120,
         {std::string(Invariant::FLOOR_GAP)}},
        {"a customer lifted off the floor", Invariant::FLOOR_GAP, nullptr,
         [](ShippedGame& g) {
             Generator().GenerateCustomer();
             g.Step(5, ContentTest::DT);
             Engine::GameObject& customer = Generator().customerControllers.back()->GetGameObject();
             customer.GetComponent<Engine::NavAgent>()->SetEnabled(false);
             customer.GetTransform().SetPosition(customer.GetTransform().Position() +
                                                 glm::vec3(0.0f, 0.3f, 0.0f));
         },
         1},
        {"a second camera drawing", Invariant::ONE_CAMERA, nullptr,
         [](ShippedGame& g) {
             g.world.CreateObject("SecondCamera").AddComponent<Engine::Camera>();
         },
         1},
        {"the stick hidden in the idle mode", Invariant::ONE_HUD, nullptr,
         [](ShippedGame& g) { Need(g, "Canvas/Stick").SetActive(false); }, 1},
        {"more customers than the limit",
         Invariant::CUSTOMER_LIMIT,
         nullptr,
         [](ShippedGame&) {
             Generator().GenerateCustomer();
             Generator().GenerateCustomer();
             Generator().maxCustomers = 1;
         },
         1,
         {std::string(Invariant::FLOOR_GAP)}},
        {"shirts that no printer made", Invariant::SHIRT_LIMIT, nullptr,
         [](ShippedGame& g) {
             for (int i = 0; i < 10; ++i)
                 g.world.CreateObject("LooseShirt")
                     .AddComponent<Orvane::StoreSystem::StackSystem::StackableShirt>();
         },
         1},
        {"objects piling up", Invariant::OBJECT_LIMIT,
         [](InvariantLimits& l) { l.objectSlack = 5; },
         [](ShippedGame& g) {
             for (int i = 0; i < 6; ++i) g.world.CreateObject("Litter");
         },
         1},
        {"tweens piling up", Invariant::TWEEN_LIMIT, [](InvariantLimits& l) { l.tweenSlack = 2; },
         [](ShippedGame& g) {
             Engine::Transform& t = g.world.CreateObject("Spinner").GetTransform();
             for (int i = 0; i < 3; ++i) Engine::Tweening::LocalMove(t, glm::vec3(float(i)), 30.0f);
         },
         1},
        {"timers piling up", Invariant::TIMER_LIMIT, [](InvariantLimits& l) { l.timerSlack = 2; },
         [](ShippedGame&) {
             for (int i = 0; i < 3; ++i) Engine::Timers::After(Manager(), 30.0f, [] {});
         },
         1},
        {"a pattern piece left in the machine per tap", Invariant::PIECE_LIMIT, nullptr,
         [](ShippedGame& g) {
             StartVisit(g);
             g.Step(60, ContentTest::DT);
             auto* patterns =
                 Orvane::PrintSystem::Patterns::PatternSelectionManager::Instance.Get();
             ASSERT_NE(patterns, nullptr);
             auto* machine = Orvane::PrintSystem::PrintingMachineTurnManager::Instance.Get();
             ASSERT_NE(machine, nullptr);
             // Each choice finished, then the machine's turn moved on by hand with no colour
             // stage between: pieces pile up beyond the design's patterns.
             for (int i = 0; i < 2; ++i) {
                 patterns->SelectPattern(i);
                 g.Step(180, ContentTest::DT);
                 patterns->FinishedSelection();
                 ++machine->currentTurn;
             }
             patterns->SelectPattern(2);
         },
         60},
        {"a printing visit whose printer is lost on the way", Invariant::PRINTING_VISIT, nullptr,
         [](ShippedGame& g) {
             StartVisit(g);
             g.Step(60, ContentTest::DT);  // into the studio
             // The choice lost on the way: the design has nowhere to go.
             Orvane::StoreSystem::Printers::PrintersManager::Instance->currentPrinter.Reset();
             Manager().GoToIdle();
         },
         90},
        {"a printing visit that never ends", Invariant::PRINTING_VISIT,
         [](InvariantLimits& l) { l.visitSeconds = 1.0; }, [](ShippedGame& g) { StartVisit(g); },
         150},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.situation);
        ShippedGame game;
        Manager().money = 80;  // something to take away
        InvariantLimits limits;
        if (k.limits) k.limits(limits);
        InvariantChecker checker(game.world, limits);
        checker.Ignore(k.ignore);
        // Healthy first: the untouched game breaks nothing.
        std::optional<Breach> before = StepChecked(game, checker, 30);
        ASSERT_FALSE(before) << before->invariant << ": " << before->detail;
        k.breakIt(game);
        std::optional<Breach> b =
            k.frames == 0 ? checker.Check() : StepChecked(game, checker, k.frames);
        ASSERT_TRUE(b) << "nothing caught";
        EXPECT_EQ(b->invariant, k.expected) << b->detail;
        EXPECT_FALSE(b->detail.empty());
        EXPECT_EQ(b->frame, game.world.GetTime().frameCount);
    }
}

int64_t s_afterThreeHours = 0;
int64_t AfterThreeHours() {
    return s_afterThreeHours;
}

// Money the player is owed is no breach: the takings of an absence collected from the
// welcome-back panel, with money far from and right at the largest count it holds.
TEST(MonkeyInvariants, CollectedTakingsAreNoMoneyBreach) {
    for (const int32_t start : {182, std::numeric_limits<int32_t>::max() - 5}) {
        SCOPED_TRACE(start);
        TestSupport::TempDir dir;
        ShippedGame game;
        std::filesystem::create_directories(
            dir.Path());  // a test world clears the temporary folders
        const auto file = dir.Path() / "progress.xml";
        std::string text =
            ContentTest::ReadText(TestSupport::FixturesDir() / "saves" / "autoplay-240s.xml");
        text.replace(text.find("<Money value=\"182\""), 19,
                     "<Money value=\"" + std::to_string(start) + "\"");
        { std::ofstream(file, std::ios::binary) << text; }
        auto& session = game.world.GetService<Orvane::Save::ProgressSession>();
        s_afterThreeHours = 1798966666 + 3 * 3600;
        session.SetClock(&AfterThreeHours);
        session.Configure(file, false);
        game.Step(3);
        auto* progress = Orvane::Save::ProgressManager::Instance.Get();
        ASSERT_EQ(progress->StartState(), "resumed");
        ASSERT_GT(progress->PendingEarnings().money, 0) << "the shop earned while away";
        InvariantChecker checker(game.world);
        ASSERT_FALSE(StepChecked(game, checker, 5));
        progress->CollectOfflineEarnings();
        EXPECT_GT(Manager().money, start);
        const auto b = StepChecked(game, checker, 30);
        EXPECT_FALSE(b) << b->invariant << ": " << b->detail;
    }
}

TEST(MonkeyInvariants, EveryInvariantHasAName) {
    std::vector<std::string_view> names = InvariantNames();
    EXPECT_EQ(names.size(), 19u);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end())
        << "a name is used twice";
}

TEST(MonkeyInvariants, ABreachIsDescribedWithItsFrameTimeAndSeed) {
    // The breach carries its frame and time but no seed; the seed is handed to Describe
    // separately. The time is printed with two decimals, 2.0 as 2.00.
    Breach b{"money-non-negative", "the money is -5", 120, 2.0};
    EXPECT_EQ(Describe(b, 42),
              "invariant \"money-non-negative\" breached at frame 120 (t=2.00 s, seed 42): the "
              "money is -5");
}

// --- The shrinker
// ---------------------------------------------------------------------------------

TEST(MonkeyShrinker, SyntheticFailuresShrinkToTheirMinimalEvents) {
    using List = std::vector<int>;
    auto contains = [](const List& l, int v) {
        return std::find(l.begin(), l.end(), v) != l.end();
    };
    // The items stand for events, and fails tells whether a list still shows the failure. When
    // several minimal lists exist, as with any three of the twenty even numbers, exact is left
    // empty and only the size is compared.
    struct Case {
        const char* failure;
        List items;
        std::function<bool(const List&)> fails;
        std::optional<List> exact;  // the one minimal list, when there is one
        size_t size;
    };
    List upTo40;
    for (int i = 1; i <= 40; ++i) upTo40.push_back(i);
    const Case cases[] = {
        {"needs 3 and 7", upTo40, [&](const List& l) { return contains(l, 3) && contains(l, 7); },
         List{3, 7}, 2},
        {"needs 17 and the last one", upTo40,
         [&](const List& l) { return contains(l, 17) && contains(l, 40); }, List{17, 40}, 2},
        {"needs only the first", upTo40, [&](const List& l) { return contains(l, 1); }, List{1}, 1},
        {"needs nothing", upTo40, [](const List&) { return true; }, List{}, 0},
        {"needs any three even numbers", upTo40,
         [](const List& l) {
             return std::count_if(l.begin(), l.end(), [](int v) { return v % 2 == 0; }) >= 3;
         },
         std::nullopt, 3},
        {"needs 5 after 30 (never, once shuffled out of order)", List{30, 1, 5, 2, 30, 9},
         [&](const List& l) {
             // Order and duplicates both matter here. The search starts from the first 30, at
             // index 0, and finds the 5 at index 2. Keeping only the later 30, at index 4, would
             // give {5, 30}, which does not fail, so a shrinker that reorders or merges equal
             // items loses the failure.
             auto thirty = std::find(l.begin(), l.end(), 30);
             return thirty != l.end() && std::find(thirty, l.end(), 5) != l.end();
         },
         List{30, 5}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.failure);
        ShrinkStats stats;
        // The budget of 1000 trials must not run out: the exact sizes and the 1-minimal check
        // below can only be demanded from a search that finished.
        List out = Shrink<int>(k.items, k.fails, 1000, &stats);
        EXPECT_TRUE(k.fails(out));
        EXPECT_FALSE(stats.exhausted);
        if (k.exact) {
            EXPECT_EQ(out, *k.exact);
        }
        EXPECT_EQ(out.size(), k.size);
        // 1-minimal: no single event can go.
        for (size_t i = 0; i < out.size(); ++i) {
            // Each removal starts from a new copy, so exactly one element is missing at a time. An
            // empty result skips the loop, which suits the case that needs nothing.
            List fewer = out;
            fewer.erase(fewer.begin() + static_cast<long>(i));
            EXPECT_FALSE(k.fails(fewer)) << "element " << out[i] << " was not needed";
        }
    }
}

TEST(MonkeyShrinker, ATrialBudgetStopsItWithAListThatStillFails) {
    // A budget far too small on purpose: even if each of the 6 trials halved the list, 200 items
    // would still be about 3 (200 / 64), not the single one needed.
    std::vector<int> items(200);
    for (int i = 0; i < 200; ++i) items[i] = i;
    auto fails = [](const std::vector<int>& l) {
        return std::find(l.begin(), l.end(), 3) != l.end();
    };
    ShrinkStats stats;
    std::vector<int> out = Shrink<int>(items, fails, 6, &stats);
    EXPECT_LE(stats.trials, 6);
    EXPECT_TRUE(stats.exhausted);
    // A stopped search must still be usable: what it returns has to fail as the full list did, and
    // some items must already be gone.
    EXPECT_TRUE(fails(out));
    EXPECT_LT(out.size(), items.size());
}

// --- Input scripts: drags and the written form
// --------------------------------------------------------

namespace {

// Uses EXPECT_TRUE because ASSERT macros return without a value and so do not compile in a
// function that returns one. Each parse error becomes its own failure with its text. Malformed
// JSON throws from nlohmann's parse before the script sees it.
App::InputScript ScriptFrom(const std::string& text) {
    App::InputScript script;
    std::vector<Engine::LoadError> errors;
    EXPECT_TRUE(script.Parse(nlohmann::json::parse(text), "drag.json", errors));
    for (auto& e : errors) ADD_FAILURE() << e.ToString();
    return script;
}

}  // namespace

// A drag in a script goes down, moves and comes up through the real pointer path: the floating
// stick appears under it and walks the player; a finger that stays in the dead zone walks nowhere.
TEST(MonkeyInputScript, ADragThroughTheScriptWalksThePlayerByTheStick) {
    struct Case {
        const char* drag;
        const char* script;
        float minForward, maxForward;  // metres along +z (up on the screen under the idle camera)
        bool held;
    };
    // Pixel y grows downward, so going from 700 to 560 is up the screen and must give a positive
    // z, while 500 to 640 must give a negative one. All drags keep to the middle column of the
    // 540-wide screen. The third moves by one pixel: the stick counts as held, yet the player
    // stays put.
    const Case cases[] = {
        {"up the screen", R"([{"t": 0.5, "down": [270, 700]}, {"t": 0.6, "move": [270, 650]},
                              {"t": 0.7, "move": [270, 560]}, {"t": 2.5, "up": [270, 560]}])",
         4.0f, 12.0f, true},
        {"down the screen", R"([{"t": 0.5, "down": [270, 500]}, {"t": 0.6, "move": [270, 640]},
                                {"t": 1.5, "up": [270, 640]}])",
         -7.0f, -2.0f, true},
        {"held still", R"([{"t": 0.5, "down": [270, 700]}, {"t": 0.7, "move": [271, 700]},
                           {"t": 2.5, "up": [271, 700]}])",
         -0.01f, 0.01f, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.drag);
        ShippedGame game;
        App::InputScript script = ScriptFrom(k.script);
        auto& input = game.world.GetService<Engine::Input>();
        // The script's coordinates are pixels of this screen, so the size is set before the first
        // frame feeds them.
        input.SetScreenSize({540, 960});
        // Events are fed by the world's own time, so the same frames get the same input however
        // fast the test runs. The lambda holds the script and the game by reference; both must
        // live as long as frames are stepped.
        input.SetFeeder([&](Engine::Input& in) { script.Feed(in, game.world.GetTime().elapsed); });
        Engine::GameObject& player = Need(game, "Player");
        auto& stick = *Need(game, "Canvas/Stick").GetComponent<Engine::Joystick>();
        game.Step(20, ContentTest::DT);  // 0.33 s: settled, before the drag
        const glm::vec3 start = player.GetTransform().Position();
        // 1.08 s lies after the last move, at 0.7 s at the latest, and before the earliest
        // release, at 1.5 s, so one check fits all three scripts.
        game.Step(45, ContentTest::DT);  // 1.08 s: mid-drag
        EXPECT_EQ(stick.IsHeld(), k.held);
        game.Step(150, ContentTest::DT);  // 3.58 s: a second after the finger left
        EXPECT_FALSE(stick.IsHeld());
        const glm::vec3 end = player.GetTransform().Position();
        EXPECT_GE(end.z - start.z, k.minForward);
        EXPECT_LE(end.z - start.z, k.maxForward);
        EXPECT_NEAR(end.x, start.x, 0.3f);
        // Another half second without a finger: a stick that kept its last direction would go on
        // moving the player and exceed the 0.0001 tolerance.
        game.Step(30, ContentTest::DT);
        EXPECT_NEAR(player.GetTransform().Position().z, end.z, 1e-4f)
            << "the player walks on after the finger left";
    }
}

TEST(MonkeyInputScript, PointerEventsAreCheckedWithFileAndPointer) {
    // The pointer is a JSON Pointer into the script. A bad value is named by its member, as in
    // /0/down; a wrong combination of members by its event, as in /1, where the valid first event
    // shows that the index is really counted. A missing time is reported at /0/t, where it
    // belongs.
    struct Case {
        const char* script;
        const char* pointer;
        const char* message;
    };
    const Case cases[] = {
        {R"([{"t": 1, "down": [10]}])", "/0/down", "expected [x, y] in pixels"},
        {R"([{"t": 1, "move": "left"}])", "/0/move", "expected [x, y] in pixels"},
        {R"([{"t": 1, "up": [1, "2"]}])", "/0/up", "expected [x, y] in pixels"},
        {R"([{"t": 0, "tap": [1, 2]}, {"t": 1, "up": [1, 2], "down": [1, 2]}])", "/1",
         "an event has exactly one of stick, tap, click, key, down, move or up"},
        {R"([{"t": 1, "drag": [1, 2]}])", "/0/drag",
         "unknown event \"drag\" (stick, tap, click, key, down, move or up)"},
        {R"([{"down": [1, 2]}])", "/0/t", "expected the time \"t\" in seconds (0 or more)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.script);
        App::InputScript script;
        std::vector<Engine::LoadError> errors;
        EXPECT_FALSE(script.Parse(nlohmann::json::parse(k.script), "bad.json", errors));
        // Fatal, because errors[0] is read next. Exactly one error also means that a single bad
        // event does not set off follow-up messages.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].file, "bad.json");
        EXPECT_EQ(errors[0].pointer, k.pointer);
        EXPECT_EQ(errors[0].message, k.message);
    }
}

// The written form reads back as the same events, bit for bit (a replay must feed exactly what
// was fed), and stays short.
TEST(MonkeyInputScript, WrittenEventsReadBackUnchanged) {
    auto ev = [](Event::Kind kind, double t, glm::vec2 v = {}, std::string path = {},
                 Engine::Key key = Engine::Key::Unknown) {
        Event e;
        e.kind = kind;
        e.t = t;
        e.value = v;
        e.path = std::move(path);
        e.key = key;
        return e;
    };
    // The values are picked to be hard to write: a negative zero, floats that need many digits, a
    // time with a repeating fraction and a path with quotes that JSON has to escape.
    const std::vector<Event> events = {
        ev(Event::Kind::Stick, 0.0166, {0.1f, -0.0f}),
        ev(Event::Kind::Stick, 0.0333, {-0.56234324f, 0.8269039f}),
        ev(Event::Kind::Tap, 1.25, {270, 480}),
        ev(Event::Kind::Click, 2.0, {}, "Canvas/Panel/Button \"A\""),
        ev(Event::Kind::Key, 3.0, {}, {}, Engine::Key::F3),
        ev(Event::Kind::Down, 4.0, {12.5f, 7}),
        ev(Event::Kind::Move, 4.016666666666667, {13, 8}),
        ev(Event::Kind::Up, 4.5, {13, 8}),
    };
    std::string text = "[";
    // ToText gives one event as an object; the commas and the surrounding brackets are added here
    // to make the array that Parse reads.
    for (size_t i = 0; i < events.size(); ++i)
        text += (i ? ",\n" : "") + App::InputScript::ToText(events[i]);
    text += "]";
    // 0.1f must appear as 0.1 and not with the digits it gains when widened to double, and the
    // zero must keep its minus sign.
    EXPECT_NE(text.find(R"({"t": 0.0166, "stick": [0.1, -0.0]})"), std::string::npos) << text;
    App::InputScript back = ScriptFrom(text);
    ASSERT_EQ(back.Events().size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        const Event& a = events[i];
        const Event& b = back.Events()[i];
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.t, b.t);
        // Compared byte by byte because -0.0 == 0.0 is true: an ordinary comparison would miss a
        // lost sign, and the replay would then feed a different value.
        EXPECT_EQ(std::memcmp(&a.value, &b.value, sizeof a.value), 0) << "the value changed";
        EXPECT_EQ(a.path, b.path);
        EXPECT_EQ(a.key, b.key);
    }
}

// --- Monkey runs
// ----------------------------------------------------------------------------------

namespace {

// The seed is not part of these options; PlayMonkey and ReplayChecked take it as an argument, so
// one set of options serves several seeds.
App::Options HeadlessOptions() {
    App::Options o;
    o.headless = true;
    o.monkey = true;
    return o;
}

}  // namespace

// The same seed plays the same run, what the monkey recorded (its own input and the bot's)
// replays it to the same state without the monkey, and checking or not makes no difference.
TEST(MonkeyRun, ASeedPlaysTheSameRunAndItsRecordingReplaysIt) {
    App::Options o = HeadlessOptions();
    // Beside the point here (the bounded pass below reports it): customers who stand above the
    // floor, a known fault that awaits its fix.
    o.monkeyIgnore = {std::string(Invariant::FLOOR_GAP)};
    // 90 seconds at 60 frames a second, 5400 frames.
    const int64_t frames = 60 * 90;
    MonkeyOutcome first = PlayMonkey(o, 11, frames);
    MonkeyOutcome second = PlayMonkey(o, 11, frames);
    // The message dereferences the breach, which is fine because gtest builds it only when the
    // assertion fails, and then there is one.
    ASSERT_FALSE(first.breach) << Describe(*first.breach, 11);
    EXPECT_EQ(first.frames, frames);
    EXPECT_EQ(first.digest, second.digest);
    EXPECT_EQ(first.recorded, second.recorded);
    // Bot stretches, random stretches and drags must all have occurred; otherwise the equal
    // digests would say nothing about the kinds of input left out.
    EXPECT_GT(first.stats.botSeconds, 0.0);
    EXPECT_GT(first.stats.randomSeconds, 0.0);
    EXPECT_GT(first.stats.drags, 0);
    // The replay gets the same seed as well as the recorded input, so the game's own random
    // choices are repeated too. Equal digests after the same number of frames then show that the
    // recording lacks nothing.
    CheckedRun replay = ReplayChecked(o, 11, first.recorded, frames);
    EXPECT_FALSE(replay.breach);
    EXPECT_EQ(replay.frames, frames);
    EXPECT_EQ(replay.digest, first.digest);
    // The checks only read: the same script played unchecked ends in the same state.
    CheckedRun unchecked = ReplayChecked(o, 11, first.recorded, frames, true, false);
    EXPECT_EQ(unchecked.digest, first.digest);
    // Another seed plays otherwise.
    MonkeyOutcome other = PlayMonkey(o, 12, frames);
    // Without this, a monkey that ignored its seed would pass each comparison above.
    EXPECT_NE(other.recorded, first.recorded);
}

// A bounded monkey pass: a few minutes of game time per seed on the shipped game, through the
// program as a person starts it; any breach fails with its message and the shrunk script's path.
class MonkeyPass : public testing::TestWithParam<int> {};

TEST_P(MonkeyPass, FindsNoBreach) {
    TestSupport::TempDir dir;
    const int seed = GetParam();
    // The seed is part of the name, so the scripts of different seeds can be told apart in the
    // output.
    const auto script = dir.Path() / ("monkey-breach-" + std::to_string(seed) + ".json");
    TestSupport::ProgramResult r = TestSupport::RunPrintshop(
        "--headless --seed " + std::to_string(seed) +
        " --seconds 240 --monkey --shrink-trials 12 --monkey-out " + script.string());
    std::string written;
    // A missing script is not an error and leaves the text empty. When there is one, its content
    // goes into the failure message, so the events can be read from the test output alone.
    if (std::filesystem::exists(script)) written = ContentTest::ReadText(script);
    EXPECT_EQ(r.exitCode, 0) << r.output << written;
    // The exit code alone would also be 0 for a run that did nothing, so the summary must show the
    // full length, 240 s at 60 frames a second or 14400 frames, and at least one event. The dot
    // does not match a line break in this regex grammar, so all of it must stand on one line.
    EXPECT_TRUE(std::regex_search(
        r.output, std::regex("monkey: seed=" + std::to_string(seed) +
                             " time=240.00 frames=14400 events=[1-9][0-9]* .* breaches=0")))
        << r.output;
}

// Each seed becomes a test of its own and fails by itself; one more seed costs another 240 seconds
// of game time.
INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyPass, testing::Values(101, 202, 303, 404));

// The late game within minutes: the shipped scene with its starting money raised, so the bot's
// stretches buy every level of every upgrade (the largest store, the most patterns a design has)
// and the monkey plays there.
TEST(MonkeyLateGame, FindsNoBreachInTheLargestStoreWithEveryPattern) {
    TestSupport::TempDir dir;
    nlohmann::json scene = nlohmann::json::parse(
        ContentTest::ReadText(TestSupport::AssetsDir() / "scenes" / "game.json"));
    int raised = 0;
    std::function<void(nlohmann::json&)> raise = [&](nlohmann::json& o) {
        if (o.contains("components"))
            for (auto& c : o["components"])
                if (c.value("type", "") == "GameManager") {
                    c["money"] = 60000;
                    ++raised;
                }
        if (o.contains("children"))
            for (auto& child : o["children"]) raise(child);
    };
    for (auto& o : scene["objects"]) raise(o);
    ASSERT_EQ(raised, 1);
    const auto file = dir.Write("scenes/rich.json", scene.dump());
    const auto script = dir.Path() / "monkey-breach-late.json";
    TestSupport::ProgramResult r = TestSupport::RunPrintshop(
        "--headless --seed 505 --seconds 300 --monkey --shrink-trials 12 --scene " + file.string() +
        " --monkey-out " + script.string());
    std::string written;
    if (std::filesystem::exists(script)) written = ContentTest::ReadText(script);
    EXPECT_EQ(r.exitCode, 0) << r.output << written;
    EXPECT_TRUE(std::regex_search(
        r.output,
        std::regex("levels=capacity:6,patterns:6,popularity:6,storesize:6 .* breaches=0")))
        << r.output;
}

// A breach through the program: the shipped scene with a second world camera, hidden, that the
// print button switches on. The monkey finds it by play, exits 1, writes a shrunk script, and
// the command it prints replays the script to the same breach.
TEST(MonkeyCommandLine, ABreachExits1WithAShrunkScriptWhoseReplayBreachesAgain) {
    TestSupport::TempDir dir;
    nlohmann::json scene = nlohmann::json::parse(
        ContentTest::ReadText(TestSupport::AssetsDir() / "scenes" / "game.json"));
    scene["objects"].push_back(nlohmann::json::parse(
        R"({"id": "strayCamera", "name": "StrayCamera", "active": false, "position": [0, 5, -5],
            "components": [{"type": "Camera"}]})"));
    int wired = 0;
    std::function<void(nlohmann::json&)> wire = [&](nlohmann::json& o) {
        if (o.value("id", "") == "printPanel") {
            o["overrides"]["PrintButton/Button.onClick"].push_back(nlohmann::json::parse(
                R"({"target": "#strayCamera", "call": "GameObject.SetActive", "args": [true]})"));
            ++wired;
        }
        if (o.contains("children"))
            for (auto& child : o["children"]) wire(child);
    };
    for (auto& o : scene["objects"]) wire(o);
    ASSERT_EQ(wired, 1) << "the shipped scene's print panel has moved";
    const auto file = dir.Write("scenes/stray.json", scene.dump());
    const auto script = dir.Path() / "breach.json";
    TestSupport::ProgramResult r = TestSupport::RunPrintshop(
        "--headless --seed 5 --seconds 60 --monkey --shrink-trials 4 --scene " + file.string() +
        " --monkey-out " + script.string());
    EXPECT_EQ(r.exitCode, 1) << r.output;
    const std::string breached = "monkey: invariant \"one-world-camera\" breached at frame ";
    ASSERT_NE(r.output.find(breached), std::string::npos) << r.output;
    std::smatch shrunk;
    ASSERT_TRUE(
        std::regex_search(r.output, shrunk, std::regex("shrunk from ([0-9]+) to ([0-9]+) events")))
        << r.output;
    // Only a press of the print button breaches, so the script holds the monkey's play. How far
    // a small budget shrinks it depends on that play; the shrinker's own tests check its reach.
    EXPECT_GT(std::stoi(shrunk[2]), 0);
    ASSERT_TRUE(std::filesystem::exists(script));
    EXPECT_EQ(nlohmann::json::parse(ContentTest::ReadText(script)).size(),
              static_cast<size_t>(std::stoi(shrunk[2])));

    std::smatch replay;
    ASSERT_TRUE(std::regex_search(r.output, replay, std::regex("replay with: printshop ([^\n]+)")))
        << r.output;
    EXPECT_NE(replay[1].str().find("--input-script " + script.string()), std::string::npos);
    TestSupport::ProgramResult again = TestSupport::RunPrintshop(replay[1].str());
    EXPECT_EQ(again.exitCode, 1) << again.output;
    EXPECT_NE(again.output.find(breached), std::string::npos) << again.output;
}

TEST(MonkeyCommandLine, WrongMonkeyOptionsPrintUsageAndExit2) {
    // Each line breaks one rule: --monkey together with --autoplay, monkey options without
    // --monkey, a trial count that is negative or not a number, an output script beside an input
    // script, and an unknown rule name. That name follows a valid one, so the whole
    // comma-separated list has to be checked.
    const char* cases[] = {
        "--headless --seconds 1 --monkey --autoplay",
        "--headless --seconds 1 --monkey-out x.json",
        "--headless --seconds 1 --shrink-trials 3",
        "--headless --seconds 1 --monkey --shrink-trials -1",
        "--headless --seconds 1 --monkey --shrink-trials many",
        "--headless --seconds 1 --monkey --input-script x.json --monkey-out y.json",
        "--headless --seconds 1 --monkey --monkey-ignore money-non-negative,no-such-rule",
        "--headless --seconds 1 --monkey-ignore finite-transforms",
    };
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        // Each line is run as its own process. The one-second length keeps the test short even if
        // a wrong line were accepted and played.
        TestSupport::ProgramResult r = TestSupport::RunPrintshop(args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find("usage: printshop"), std::string::npos) << r.output;
    }
}

// A script replayed with --monkey runs the checks and adds no random input: the summary counts
// the script's one event and nothing sold.
TEST(MonkeyCommandLine, ACheckedReplayOfAScriptAddsNoInput) {
    TestSupport::TempDir dir;
    // A single key event half a second in, so any higher event count in the summary would have to
    // come from the monkey.
    const auto script = dir.Write("calm.json", R"([{"t": 0.5, "key": "F3"}])");
    TestSupport::ProgramResult r = TestSupport::RunPrintshop(
        "--headless --seed 3 --seconds 20 --monkey --input-script " + script.string());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // Matched as fixed text: 20 s at 60 frames a second are 1200 frames, and the zero sales,
    // purchases and visits show that the bot did not play either.
    EXPECT_NE(r.output.find("monkey: seed=3 time=20.00 frames=1200 events=1 sales=0 purchases=0 "
                            "visits=0 breaches=0"),
              std::string::npos)
        << r.output;
}
