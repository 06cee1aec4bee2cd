// The printing studio of the shipped game, played through the pointer the way a person plays it:
// taps while a screen transition runs reach nothing, every stage's buttons act once, nothing of a
// visit leaks into the next one; the colour stage shows the chosen colour; the painter lays the
// paint down along its sweep; the pattern pieces of a design never stand on top of each other.

#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ShippedGame.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/paint/DecalPainter.h"
#include "engine/paint/PaintableTexture.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/WorldDisplay.h"
#include "game/camera/PrintCameraController.h"
#include "game/core/GameManager.h"
#include "game/player/PlayerTestSupport.h"
#include "game/print/ButtonUI.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/print/PainterMovementController.h"
#include "game/print/PatternColorSelectionManager.h"
#include "game/print/PatternMask.h"
#include "game/print/PatternPictures.h"
#include "game/print/PatternPreset.h"
#include "game/print/PatternSelectionManager.h"
#include "game/print/PrintingMachineTurnManager.h"
#include "game/print/SelectableMerch.h"
#include "game/print/StepsCountManager.h"
#include "game/store/printers/PrinterController.h"
#include "game/store/printers/PrintersManager.h"
#include "game/ui/LiftingUI.h"
#include "game/upgrades/UpgradePatterns.h"

namespace {

using Orvane::GameManager;
using Orvane::PrintSystem::PrintingMachineTurnManager;
using Orvane::PrintSystem::StepsCountManager;
using Orvane::PrintSystem::Painting::PainterMovementController;
using Orvane::PrintSystem::Patterns::PatternColorSelectionManager;
using Orvane::PrintSystem::Patterns::PatternSelectionManager;
using Orvane::PrintSystem::Selections::MerchandiseSelectionManager;
using Orvane::PrintSystem::Selections::SelectableMerch;
using Orvane::StoreSystem::Printers::PrinterController;
using Orvane::StoreSystem::Printers::PrintersManager;

const std::string CANVAS = "PrintStudio/Canvas/";
const std::string CONTINUE = CANVAS + "MerchPanel/Continue";
const std::string PATTERN_FINISH = CANVAS + "PatternPanel/Finish";
const std::string COLOR_FINISH = CANVAS + "ColorPanel/Finish";
std::string PatternButton(int i) {
    return CANVAS + "PatternPanel/PatternButtons/PatternButton " + std::to_string(i);
}
std::string ColorButton(int i) {
    return CANVAS + "ColorPanel/ColorButtons/ColorButton " + std::to_string(i);
}

// Ends the test case at once (gtest reports the exception): later steps would only act on a
// studio that is not where the case expects it.
void Require(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
}

// The shipped game at the phone's size, with a pointer that taps where a finger would.
class Studio : public ContentTest::ShippedGame {
public:
    Studio() : input(world.GetService<Engine::Input>()), ui(world.GetService<Engine::UiSystem>()) {
        input.SetScreenSize({540, 960});
        Step(2);
        game = GameManager::Instance.Get();
        colors = ContentTest::AllOf<PatternColorSelectionManager>(world).at(0);
        painter = ContentTest::AllOf<PainterMovementController>(world).at(0);
        // The dearer merchandise comes with the store's growth; these visits choose any of it.
        for (SelectableMerch* m : ContentTest::AllOf<SelectableMerch>(world))
            if (Engine::GameObject* by = m->unlockedBy.Get()) by->SetActive(true);
    }

    // A finger down for one frame and up the next.
    void Tap(glm::vec2 pixel) {
        input.FeedPointer(true, pixel);
        Step();
        input.FeedPointer(false, pixel);
        Step();
    }
    Engine::GameObject& Obj(const std::string& path) {
        Engine::GameObject* go = Find(path);
        Require(go != nullptr, "no object " + path);
        return *go;
    }
    Engine::Button* ButtonAt(const std::string& path) {
        return Obj(path).GetComponent<Engine::Button>();
    }
    glm::vec2 Centre(const std::string& path) {
        ui.Layout(input.ScreenSize());
        return Obj(path).GetComponent<Engine::RectTransform>()->ScreenRect().Center();
    }
    // Shown, interactable, and what a press at its centre reaches.
    bool Pressable(const std::string& path) {
        Engine::Button* b = ButtonAt(path);
        if (!b || !b->IsActiveAndEnabled() || !b->interactable) return false;
        Engine::RectTransform* hit = ui.HitTest(Centre(path));
        return hit && hit->GetGameObject().GetComponent<Engine::Button>() == b;
    }
    // Nothing fades on screen: every transition of the game is over.
    bool Clear() {
        for (Engine::Image* image :
             {FadeImage("FadeCanvas/Fade"), FadeImage("PrintStudio/FadeCanvas/Fade")})
            if (image && image->IsActiveAndEnabled() && image->color.a > 0.0f) return false;
        return true;
    }
    Engine::Image* FadeImage(const std::string& path) {
        return Obj(path).GetComponent<Engine::Image>();
    }
    // Steps until `done` holds; false after `seconds` of game time.
    bool Until(const std::function<bool()>& done, float seconds = 20.0f) {
        for (int i = 0; i < static_cast<int>(seconds / ContentTest::DT); ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    // Waits until the button can be pressed with nothing fading, then taps its centre.
    void Press(const std::string& path) {
        Require(Until([&] { return Clear() && Pressable(path); }),
                path + " never became pressable");
        Tap(Centre(path));
    }
    glm::vec2 MerchPixel(int index) {
        for (SelectableMerch* m : ContentTest::AllOf<SelectableMerch>(world))
            if (m->index == index) {
                const glm::vec3 p =
                    Engine::Camera::Main()->WorldToScreenPoint(m->GetTransform().Position());
                return {p.x, p.y};
            }
        ADD_FAILURE() << "no merchandise object with index " << index;
        return {};
    }
    bool Highlighted(int index) {
        for (SelectableMerch* m : ContentTest::AllOf<SelectableMerch>(world))
            if (m->index == index && m->merchRenderer)
                return m->merchRenderer->GetMaterial().GetInt("_ActiveFresnel") == 1;
        return false;
    }
    bool InStudio() { return Obj("PrintStudio").ActiveInHierarchy(); }
    // The sweep runs: the tool paints and the colour controls are gone.
    bool Painting() {
        const Engine::DecalPainter* decal = colors->ingotPainterDecal.Get();
        return decal && decal->IsActiveAndEnabled() && !Obj(COLOR_FINISH).ActiveInHierarchy();
    }
    int CurrentSteps() {
        int n = 0;
        for (auto& image : steps->stepsImages)
            if (image && image->sprite == steps->currentStepSprite) ++n;
        return n;
    }

    // --- A visit, stage by stage -------------------------------------------------------------
    void OpenStudio() {
        // As the player does in a printer's zone: a printer not printing yet is chosen first.
        auto& chosen = PrintersManager::Instance->currentPrinter;
        for (PrinterController* p : ContentTest::AllOf<PrinterController>(world))
            if (!chosen || (!p->IsPrinting() && chosen->IsPrinting())) chosen = p;
        Require(chosen.Get() != nullptr, "the shipped game has no printer");
        game->GoToPrinting();
        Require(Until([&] { return InStudio() && Clear(); }), "the studio never opened");
        // The studio's managers register themselves when it is first shown.
        patterns = PatternSelectionManager::Instance.Get();
        machine = PrintingMachineTurnManager::Instance.Get();
        steps = StepsCountManager::Instance.Get();
        merch = MerchandiseSelectionManager::Instance.Get();
        Require(patterns && machine && steps && merch, "the studio's managers are missing");
    }
    void ChooseMerch(int index) {
        Tap(MerchPixel(index));
        Require(Obj(CONTINUE).ActiveSelf(),
                "a tap on merchandise " + std::to_string(index) + " did not select it");
        Press(CONTINUE);
    }
    void ChoosePattern(int index) {
        Press(PatternButton(index));
        Require(Until([&] { return Pressable(PATTERN_FINISH); }),
                "pattern " + std::to_string(index) + " never settled");
        Press(PATTERN_FINISH);
    }
    void ChooseColor(int index) {
        Press(ColorButton(index));
        Press(COLOR_FINISH);
    }
    void WaitForPainting() {
        Require(Until([&] { return Painting(); }), "the painting never started");
    }
    void WaitForPaintingEnd() {
        Require(Until([&] { return !painter->GetGameObject().ActiveInHierarchy(); }),
                "the painting never ended");
    }
    void WaitForIdle() {
        Require(Until([&] { return !InStudio() && Clear(); }, 40.0f), "never back in the store");
    }
    // From the merchandise stage to the store, one pattern and colour per turn.
    void PlayTurns(int firstPattern = 0) {
        for (int turn = 0; turn < game->patternsCount; ++turn) {
            ChoosePattern((firstPattern + turn) %
                          static_cast<int>(patterns->patternPresets.size()));
            ChooseColor(turn % static_cast<int>(colors->colors.size()));
            WaitForPainting();
            WaitForPaintingEnd();
        }
    }

    Engine::Input& input;
    Engine::UiSystem& ui;
    GameManager* game = nullptr;
    PatternSelectionManager* patterns = nullptr;
    PrintingMachineTurnManager* machine = nullptr;
    StepsCountManager* steps = nullptr;
    MerchandiseSelectionManager* merch = nullptr;
    PatternColorSelectionManager* colors = nullptr;
    PainterMovementController* painter = nullptr;
};

size_t LivePieces(const PatternSelectionManager& p) {
    return static_cast<size_t>(std::count_if(p.DisposablePatterns().begin(),
                                             p.DisposablePatterns().end(),
                                             [](const auto& r) { return r.Get() != nullptr; }));
}

// A visit after a disturbed one starts as the first did: no merchandise chosen, and every
// pattern, the one tapped during a fade included, can be picked first.
void ExpectCleanVisit(Studio& s, int patternTappedInFade) {
    s.OpenStudio();
    EXPECT_FALSE(s.Obj(CONTINUE).ActiveSelf()) << "CONTINUE shows before any tap of this visit";
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(s.Highlighted(i)) << "merchandise " << i << " is highlighted";
    s.ChooseMerch(0);
    ASSERT_TRUE(
        s.Until([&] { return s.Clear() && s.Pressable(PatternButton(patternTappedInFade)); }));
    EXPECT_EQ(s.patterns->SelectedPatternPreset(), nullptr) << "a selection leaked into this visit";
    EXPECT_EQ(LivePieces(*s.patterns), 0u) << "pieces of an earlier visit are still out";
    EXPECT_FALSE(s.ButtonAt(PATTERN_FINISH)->interactable) << "DONE is usable over an empty wing";
    s.Tap(s.Centre(PatternButton(patternTappedInFade)));
    EXPECT_EQ(LivePieces(*s.patterns), 1u)
        << "pattern " << patternTappedInFade << " cannot be picked first";
    EXPECT_TRUE(s.Until([&] { return s.Pressable(PATTERN_FINISH); }))
        << "the piece never reached the wing";
}

// --- Taps during transitions ---------------------------------------------------------------------

TEST(Studio, TapsDuringAStageTransitionReachNothingAndTheNextVisitStartsClean) {
    struct Case {
        const char* name;
        int patternTapped;  // the pattern the next visit picks first
        // Plays the visit from the merchandise stage to the store, disturbing one transition.
        std::function<void(Studio&)> play;
    };
    const Case cases[] = {
        {"a pattern tapped early in the DONE fade", 1,
         [](Studio& s) {
             s.ChooseMerch(0);
             s.Press(PatternButton(0));
             ASSERT_TRUE(s.Until([&] { return s.Pressable(PATTERN_FINISH); }));
             s.Press(PATTERN_FINISH);
             s.Step(3);  // 0.05 s into the fade: the pattern buttons still show under it
             ASSERT_TRUE(s.Obj(PatternButton(1)).ActiveInHierarchy());
             s.Tap(s.Centre(PatternButton(1)));
             EXPECT_EQ(LivePieces(*s.patterns), 1u) << "a second piece went into the wing";
             EXPECT_EQ(s.patterns->SelectedPatternPreset(), nullptr)
                 << "the tap selected a pattern";
             s.ChooseColor(0);
             s.WaitForPainting();
             s.WaitForPaintingEnd();
             for (int turn = 1; turn < s.game->patternsCount; ++turn) {
                 s.ChoosePattern(turn + 1);
                 s.ChooseColor(0);
                 s.WaitForPainting();
                 s.WaitForPaintingEnd();
             }
         }},
        {"PAINT pressed a second time during its fade", 1,
         [](Studio& s) {
             s.ChooseMerch(0);
             s.ChoosePattern(0);
             s.Press(ColorButton(2));
             s.Press(COLOR_FINISH);
             s.Step(4);
             ASSERT_TRUE(s.Obj(COLOR_FINISH).ActiveInHierarchy());
             s.Tap(s.Centre(COLOR_FINISH));
             s.WaitForPainting();
             EXPECT_EQ(s.CurrentSteps(), 1)
                 << "the step indicator moved on twice: currentStep " << s.steps->currentStep;
             const int turn = s.machine->currentTurn;
             s.WaitForPaintingEnd();
             ASSERT_TRUE(s.Until([&] { return s.machine->currentTurn != turn || !s.InStudio(); }));
             s.Step(120);  // a second sweep would end the turn a second time about now
             EXPECT_LE(s.machine->currentTurn, turn + 1) << "two sweeps ended the turn twice";
             for (int t = s.machine->currentTurn; t < s.game->patternsCount && s.InStudio(); ++t) {
                 s.ChoosePattern(t + 2);
                 s.ChooseColor(0);
                 s.WaitForPainting();
                 s.WaitForPaintingEnd();
             }
         }},
        {"a product tapped just after CONTINUE", 1,
         [](Studio& s) {
             s.Tap(s.MerchPixel(1));
             s.Press(CONTINUE);
             s.Step(6);  // 0.1 s into the 0.3 s fade
             s.Tap(s.MerchPixel(1));
             EXPECT_FALSE(s.Obj(CONTINUE).ActiveSelf()) << "the tap selected the product again";
             EXPECT_FALSE(s.Highlighted(1)) << "the tap highlighted the product again";
             s.PlayTurns(2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Studio s;
        s.game->patternsCount = 2;
        s.OpenStudio();
        c.play(s);
        s.WaitForIdle();
        EXPECT_EQ(LivePieces(*s.patterns), 0u);
        ExpectCleanVisit(s, c.patternTapped);
    }
}

TEST(Studio, EveryStageButtonActsOncePerStage) {
    // Each stage's finishing button pressed twice within one frame of game time, the way a
    // script or a double tap could: the second press finds the stage over.
    Studio s;
    s.game->patternsCount = 1;
    s.OpenStudio();
    s.Tap(s.MerchPixel(0));
    Engine::Button* next = s.ButtonAt(CONTINUE);
    ASSERT_TRUE(s.Pressable(CONTINUE));
    next->onClick.Invoke();
    next->onClick.Invoke();
    // One fade means one InstantiateShirt: a second would leave two design shirts.
    ASSERT_TRUE(s.Until([&] { return s.Pressable(PatternButton(0)) && s.Clear(); }));
    int shirts = 0;
    for (auto* p : ContentTest::AllOf<Engine::PaintableTexture>(s.world))
        if (p->GetGameObject().ActiveInHierarchy()) ++shirts;
    EXPECT_EQ(shirts, 1) << "design shirts out after CONTINUE ran twice";

    s.Press(PatternButton(0));
    ASSERT_TRUE(s.Until([&] { return s.Pressable(PATTERN_FINISH); }));
    Engine::Button* done = s.ButtonAt(PATTERN_FINISH);
    done->onClick.Invoke();
    s.Step();
    s.patterns->SelectPattern(3);  // a pattern button after its stage ended
    done->onClick.Invoke();
    EXPECT_EQ(LivePieces(*s.patterns), 1u) << "a pattern was placed after DONE";
    EXPECT_EQ(s.patterns->SelectedPatternPreset(), nullptr);

    ASSERT_TRUE(s.Until([&] { return s.Clear() && s.Pressable(COLOR_FINISH); }));
    const int stepBefore = s.steps->currentStep;
    Engine::Button* paint = s.ButtonAt(COLOR_FINISH);
    paint->onClick.Invoke();
    paint->onClick.Invoke();
    s.WaitForPainting();
    EXPECT_EQ(s.steps->currentStep, stepBefore + 1) << "PAINT advanced the steps more than once";
    EXPECT_EQ(s.CurrentSteps(), 1);
    s.WaitForIdle();
}

// --- The colour stage and the painting -----------------------------------------------------------

// Pixels of the mask (red x alpha above a half) and how many of them carry the colour.
struct Coverage {
    int inside = 0, painted = 0;
    float Fraction() const {
        return inside ? static_cast<float>(painted) / static_cast<float>(inside) : 0.0f;
    }
};
Coverage Measure(const Engine::Texture2D& texture, const Engine::Texture2D& mask,
                 const Engine::Color& colour) {
    Coverage c;
    for (int y = 0; y < texture.Height(); ++y)
        for (int x = 0; x < texture.Width(); ++x) {
            const Engine::Color m = mask.GetPixel(x * mask.Width() / texture.Width(),
                                                  y * mask.Height() / texture.Height());
            if (m.r * m.a < 0.5f) continue;
            ++c.inside;
            const Engine::Color p = texture.GetPixel(x, y);
            const float e = 3.0f / 255.0f;
            c.painted += std::abs(p.r - colour.r) < e && std::abs(p.g - colour.g) < e &&
                         std::abs(p.b - colour.b) < e;
        }
    return c;
}

TEST(Studio, TheColourStageShowsTheChosenColourAndPaintsNothingYet) {
    Studio s;
    s.game->patternsCount = 1;
    s.OpenStudio();
    s.ChooseMerch(0);
    s.ChoosePattern(2);
    auto texture = s.patterns->ShirtMaterial()->GetTexture("_MainTex");
    ASSERT_NE(texture, nullptr);
    const std::vector<uint8_t> before(texture->Data(),
                                      texture->Data() + texture->Width() * texture->Height() * 4);
    const Engine::Renderer* mesh = s.colors->ingotPainterMesh.Get();
    ASSERT_NE(mesh, nullptr);
    for (int index : {3, 5}) {
        SCOPED_TRACE("colour " + std::to_string(index));
        s.Press(ColorButton(index));
        s.Step(30);
        ASSERT_TRUE(mesh->GetGameObject().ActiveInHierarchy())
            << "nothing tinted shows while a colour is chosen";
        const Engine::Color want = s.colors->colors[static_cast<size_t>(index)];
        const Engine::Color shown = const_cast<Engine::Renderer*>(mesh)->GetMaterial().color;
        EXPECT_NEAR(shown.r, want.r, 1e-4f);
        EXPECT_NEAR(shown.g, want.g, 1e-4f);
        EXPECT_NEAR(shown.b, want.b, 1e-4f);
        // In the colour stage's view.
        const glm::vec3 p =
            Engine::Camera::Main()->WorldToScreenPoint(mesh->GetTransform().Position());
        EXPECT_GT(p.z, 0.0f);
        EXPECT_TRUE(p.x > 0 && p.x < 540 && p.y > 0 && p.y < 960)
            << "the tinted painter is off screen at " << p.x << ", " << p.y;
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), texture->Data()))
        << "paint landed before PAINT was pressed";
    s.Press(COLOR_FINISH);
    s.WaitForIdle();
}

TEST(Studio, ThePainterLaysThePaintDownAlongItsSweepUntilItCoversTheMask) {
    const int patternsToTry[] = {0, 2, 3, 7};
    for (int pattern : patternsToTry) {
        SCOPED_TRACE("pattern " + std::to_string(pattern));
        Studio s;
        s.game->patternsCount = 1;
        s.OpenStudio();
        s.ChooseMerch(0);
        s.ChoosePattern(pattern);
        s.Press(ColorButton(4));
        const Engine::Color colour = s.colors->colors[4];
        s.Press(COLOR_FINISH);
        auto texture = s.patterns->ShirtMaterial()->GetTexture("_MainTex");
        std::shared_ptr<Engine::Texture2D> mask = s.patterns->ShirtPaintableTexture()->localMask;
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(mask, nullptr);
        // The frame the painter starts is the first frame that may paint.
        ASSERT_TRUE(s.Until([&] { return s.Painting(); }));
        std::vector<float> fractions;
        const glm::vec3 end = s.painter->end->Position();
        for (int frame = 0; frame < 600; ++frame) {
            fractions.push_back(Measure(*texture, *mask, colour).Fraction());
            if (glm::distance(s.painter->GetTransform().Position(), end) < 1e-3f) break;
            s.Step();
        }
        ASSERT_GT(fractions.size(), 10u);
        const Coverage total = Measure(*texture, *mask, colour);
        ASSERT_GT(total.inside, 0);
        EXPECT_LT(fractions[1], 0.2f) << "the first frame of the sweep painted most of the design";
        for (size_t i = 1; i < fractions.size(); ++i)
            ASSERT_GE(fractions[i], fractions[i - 1]) << "painted area shrank at frame " << i;
        // It grows along the way, not in a jump at one end.
        const float half = fractions[fractions.size() / 2];
        EXPECT_GT(half, 0.15f) << "halfway through the sweep";
        EXPECT_LT(half, 0.85f) << "halfway through the sweep";
        EXPECT_GT(fractions.back(), 0.99f) << "the first sweep leaves part of the mask unpainted";
        s.WaitForIdle();
    }
}

TEST(Studio, APainterRadiusOfZeroOrLessIsALoadErrorNamingItsPointer) {
    // The shipped game loaded with its studio template changed in one place: the painter's radius.
    const std::string studio =
        ContentTest::ReadText(TestSupport::AssetsDir() / "templates" / "print" / "studio.json");
    const std::string game =
        ContentTest::ReadText(TestSupport::AssetsDir() / "scenes" / "game.json");
    const nlohmann::json parsed = nlohmann::json::parse(studio);
    const auto& children = parsed["object"]["children"];
    size_t painter = 0, decal = 0;
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].value("name", "") == "Painter") painter = i;
    const auto& components = children[painter]["components"];
    for (size_t i = 0; i < components.size(); ++i)
        if (components[i]["type"] == "DecalPainter") decal = i;
    const std::string pointer = "/object/children/" + std::to_string(painter) + "/components/" +
                                std::to_string(decal) + "/radius";
    ASSERT_EQ(parsed.at(nlohmann::json::json_pointer(pointer)).get<double>() > 0, true)
        << "the shipped radius is refused";

    struct Case {
        const char* name;
        double radius;
        bool ok;
    };
    const Case cases[] = {{"zero", 0.0, false}, {"negative", -0.05, false}, {"small", 0.01, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TestWorld w;
        nlohmann::json changed = parsed;
        changed[nlohmann::json::json_pointer(pointer)] = c.radius;
        w.temp.Write("templates/print/studio.json", changed.dump(1));
        const auto errors = w.Load(game, "game.json");
        if (c.ok) {
            EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].ToString());
            continue;
        }
        // The first error names the value; the rest follow from the template not loading.
        ASSERT_FALSE(errors.empty()) << "a radius of " << c.radius << " loaded";
        const std::string text = errors[0].ToString();
        EXPECT_NE(text.find("templates/print/studio.json: " + pointer), std::string::npos) << text;
        // Zero is refused by the set-up check, a negative radius by the declared range.
        EXPECT_TRUE(text.find("greater than 0") != std::string::npos ||
                    text.find("expected a value from 0 to 100") != std::string::npos)
            << text;
    }
}

// --- The machine with many patterns --------------------------------------------------------------

struct Box {
    glm::vec3 lo{1e9f}, hi{-1e9f};
    void Add(glm::vec3 p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    bool Overlaps(const Box& o) const {
        return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y && lo.z < o.hi.z &&
               o.lo.z < hi.z;
    }
};
// World box and screen rectangle (x, y; z unused) of a piece's meshes.
void Bounds(Engine::GameObject& piece, const Engine::Camera& camera, Box& world, Box& screen) {
    std::vector<Engine::GameObject*> todo{&piece};
    while (!todo.empty()) {
        Engine::GameObject* go = todo.back();
        todo.pop_back();
        for (Engine::Transform* child : go->GetTransform().Children())
            todo.push_back(&child->GetGameObject());
        auto* r = go->GetComponent<Engine::MeshRenderer>();
        const Engine::Mesh* mesh = r ? r->RenderMesh() : nullptr;
        if (!mesh) continue;
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 sign(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
            const glm::vec3 p =
                go->GetTransform().TransformPoint(mesh->boundsCenter + sign * mesh->boundsExtents);
            world.Add(p);
            const glm::vec3 s = camera.WorldToScreenPoint(p);
            screen.Add({s.x, s.y, 0.0f});
        }
    }
    screen.lo.z = -1;
    screen.hi.z = 1;
}

// Each pattern's piece is a base plate with the pattern raised on it, which slides into a wing's
// slot of the plate's size: nothing of the pattern may reach past the plate's edges.
TEST(Studio, EveryPatternPieceFitsWithinItsBasePlate) {
    const auto folder = TestSupport::AssetsDir() / "templates" / "print" / "patterns";
    int pieces = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        const auto doc = nlohmann::json::parse(ContentTest::ReadText(entry.path()));
        const auto& parts = doc.at("object").at("components").at(0).at("mesh").at("parts");
        ASSERT_GE(parts.size(), 2u) << "a plate and the pattern on it";
        const glm::vec2 plate(parts[0].at("size")[0].get<float>() * 0.5f,
                              parts[0].at("size")[2].get<float>() * 0.5f);
        for (size_t i = 1; i < parts.size(); ++i) {
            const auto& part = parts[i];
            const std::string shape = part.at("shape");
            const auto offset = part.value("offset", std::vector<float>{0, 0, 0});
            const auto euler = part.value("euler", std::vector<float>{0, 0, 0});
            // Half the part's footprint on the plate, turned about the vertical by euler y (the
            // pieces' parts turn only about it, or stand round ones up on edge).
            glm::vec2 half(0.0f);
            if (shape == "box" || shape == "roundedBox") {
                const float a = glm::radians(euler[1]);
                const float hx = part.at("size")[0].get<float>() * 0.5f;
                const float hz = part.at("size")[2].get<float>() * 0.5f;
                half = {std::abs(std::cos(a)) * hx + std::abs(std::sin(a)) * hz,
                        std::abs(std::sin(a)) * hx + std::abs(std::cos(a)) * hz};
            } else {
                const float r = part.at("radius").get<float>() + part.value("thickness", 0.0f);
                half = {r, r};
            }
            EXPECT_LE(std::abs(offset[0]) + half.x, plate.x + 1e-4f) << shape << " part " << i;
            EXPECT_LE(std::abs(offset[2]) + half.y, plate.y + 1e-4f) << shape << " part " << i;
        }
        ++pieces;
    }
    EXPECT_GE(pieces, 8);
}

TEST(Studio, NoTwoPiecesOfADesignOverlapForAnyPatternsCount) {
    int maxCount = 0;
    {
        Studio probe;
        for (auto* u : ContentTest::AllOf<Orvane::UpgradeSystem::UpgradePatterns>(probe.world))
            maxCount = std::max(maxCount, u->MaxPatternsCount());
    }
    ASSERT_GE(maxCount, 5) << "the machine's second lap is what this checks";
    for (int count = 1; count <= maxCount; ++count) {
        SCOPED_TRACE("patterns " + std::to_string(count));
        Studio s;
        s.game->patternsCount = count;
        s.OpenStudio();
        s.ChooseMerch(1);
        for (int turn = 0; turn < count; ++turn) {
            s.ChoosePattern(turn % static_cast<int>(s.patterns->patternPresets.size()));
            s.ChooseColor(turn);
            s.WaitForPainting();
            if (turn + 1 < count) s.WaitForPaintingEnd();
        }
        // The last painting: every piece of the design is out and the machine stands still.
        std::vector<Engine::GameObject*> pieces;
        for (auto& ref : s.patterns->DisposablePatterns())
            if (Engine::GameObject* p = ref.Get()) pieces.push_back(p);
        ASSERT_EQ(pieces.size(), static_cast<size_t>(count));
        const Engine::Camera* camera = Engine::Camera::Main();
        std::vector<Box> world(pieces.size()), screen(pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            Bounds(*pieces[i], *camera, world[i], screen[i]);
            EXPECT_TRUE(pieces[i]->ActiveInHierarchy()) << "piece " << i << " is hidden";
        }
        for (size_t i = 0; i < pieces.size(); ++i)
            for (size_t j = i + 1; j < pieces.size(); ++j) {
                EXPECT_FALSE(world[i].Overlaps(world[j]))
                    << "pieces " << i << " and " << j << " overlap in the studio";
                EXPECT_FALSE(screen[i].Overlaps(screen[j]))
                    << "pieces " << i << " and " << j << " overlap on screen";
            }
        s.WaitForPaintingEnd();
        s.WaitForIdle();
    }
}

}  // namespace

// --- Leaving the studio with Back ----------------------------------------------------------------

namespace {

// Back (Escape) in the middle of a visit asks "Leave the studio?"; yes returns to the store
// with the printer as it was and nothing of the visit left: no design shirt, no pieces, no
// moving part, every stage panel closed. The next visit then runs to its end as usual.
TEST(Studio, BackLeavesAVisitAtAnyStageAndTheNextVisitRunsToItsEnd) {
    struct Case {
        const char* name;
        std::function<void(Studio&)> playTo;  // from the opened studio to where Back is pressed
        std::function<void(Studio&)> whileAsked = [](Studio&) {};  // before YES
    };
    const Case cases[] = {
        {"merchandise chosen",
         [](Studio& s) {
             s.Tap(s.MerchPixel(1));
             Require(s.Obj(CONTINUE).ActiveSelf(), "no selection");
         }},
        {"a pattern piece on its way",
         [](Studio& s) {
             s.ChooseMerch(0);
             s.Press(PatternButton(0));
             s.Step(5);
             Require(s.patterns->PatternsCurrentlyAnimated(), "the piece is not moving");
         }},
        {"choosing a colour",
         [](Studio& s) {
             s.ChooseMerch(2);
             s.ChoosePattern(1);
             Require(s.Until([&] { return s.Clear() && s.Pressable(ColorButton(1)); }),
                     "no colour stage");
             s.Tap(s.Centre(ColorButton(1)));
         }},
        {"mid-sweep",
         [](Studio& s) {
             s.ChooseMerch(0);
             s.ChoosePattern(2);
             s.ChooseColor(0);
             s.WaitForPainting();
             s.Step(20);
         }},
        {"a stage fade half-way when YES comes",
         [](Studio& s) {
             s.ChooseMerch(0);
             s.ChoosePattern(0);
             Require(s.Until([&] { return s.Clear() && s.Pressable(ColorButton(1)); }),
                     "no colour stage");
         },
         [](Studio& s) {
             s.colors->FinishedColorSelection();  // PAINT, as the question opened
             s.Step(8);
             Require(!s.Clear(), "the stage fade did not start");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Studio s;
        PlayerTests::ScriptedInput keys{s.world};
        s.OpenStudio();
        PrinterController* printer = PrintersManager::Instance->currentPrinter.Get();
        ASSERT_NE(printer, nullptr);
        const bool wasPrinting = printer->IsPrinting();
        const auto oldMaterial = printer->shirtMaterial;
        c.playTo(s);
        Engine::Ref<Engine::GameObject> shirt = s.patterns->DesignShirt();

        keys.Tap(Engine::Key::Escape);
        s.Step(2);
        Engine::GameObject& dialog = s.Obj("DialogCanvas/LeaveStudioDialog");
        ASSERT_TRUE(dialog.ActiveInHierarchy()) << "Back did not ask";
        EXPECT_TRUE(s.InStudio());
        c.whileAsked(s);
        s.Tap(s.Centre("DialogCanvas/LeaveStudioDialog/Panel/Yes"));
        EXPECT_FALSE(dialog.ActiveInHierarchy());
        s.WaitForIdle();

        EXPECT_EQ(printer->IsPrinting(), wasPrinting);
        EXPECT_EQ(printer->shirtMaterial, oldMaterial) << "the printer took the half-made design";
        EXPECT_EQ(shirt.Get(), nullptr) << "the design shirt is still there";
        EXPECT_EQ(s.patterns->DesignShirt(), nullptr);
        EXPECT_EQ(LivePieces(*s.patterns), 0u) << "pattern pieces are left behind";
        EXPECT_FALSE(s.painter->GetGameObject().ActiveSelf()) << "the painter is still out";
        for (const char* panel : {"MerchPanel", "PatternPanel", "ColorPanel"})
            EXPECT_FALSE(s.Obj(CANVAS + panel).ActiveSelf()) << panel << " stays open";
        EXPECT_FALSE(s.Obj(CONTINUE).ActiveSelf());
        EXPECT_EQ(s.machine->currentTurn, 0);
        // Nothing of the studio still moves (a stray tween would fire into the next visit).
        Engine::GameObject* studio = &s.Obj("PrintStudio");
        const int stray = s.world.GetService<Engine::TweenManager>().KillInvolving(
            [studio](const Engine::Object& o) {
                const Engine::GameObject* go = dynamic_cast<const Engine::GameObject*>(&o);
                if (!go)
                    if (auto* comp = dynamic_cast<const Engine::Component*>(&o))
                        go = &comp->GetGameObject();
                for (const Engine::Transform* t = go ? &go->GetTransform() : nullptr; t;
                     t = t->Parent())
                    if (&t->GetGameObject() == studio) return true;
                return false;
            });
        EXPECT_EQ(stray, 0) << "tweens of the studio outlived the visit";
        EXPECT_TRUE(s.Obj("Canvas/Stick").ActiveSelf()) << "no stick back in the store";

        // A whole second visit for the same printer.
        PrintersManager::Instance->currentPrinter = printer;
        ExpectCleanVisit(s, 0);
        s.Press(PATTERN_FINISH);
        s.ChooseColor(1);
        s.WaitForPainting();
        s.WaitForPaintingEnd();
        for (int turn = 1; turn < s.game->patternsCount; ++turn) {
            s.ChoosePattern(turn);
            s.ChooseColor(0);
            s.WaitForPainting();
            s.WaitForPaintingEnd();
        }
        s.WaitForIdle();
        EXPECT_TRUE(printer->IsPrinting()) << "the second visit did not reach the printer";
        EXPECT_NE(printer->shirtMaterial, oldMaterial);
    }
}

}  // namespace

namespace {

// Mode changes happen while the screen is covered, so the first frame the new mode shows is
// already in place: the print panel is back at its closed place (it does not slide away in
// view) and the studio of a second visit opens on the product view, not on the close-up the
// first visit ended with.
TEST(Studio, TheFirstFrameOfEachModeShowsItsOwnViewAlreadyInPlace) {
    Studio s;
    // The panel is up, as when the player presses its PRINT button.
    auto* panel = s.Obj("Canvas/ActivatePrinterPanel").GetComponent<Orvane::UI::LiftingUI>();
    auto* panelRect = s.Obj("Canvas/ActivatePrinterPanel").GetComponent<Engine::RectTransform>();
    ASSERT_TRUE(panel && panelRect);
    panel->Open();
    s.Step(60);
    ASSERT_EQ(panelRect->anchoredPosition, panel->UpPosition());
    s.OpenStudio();
    s.ChooseMerch(0);
    s.PlayTurns();
    ASSERT_TRUE(s.Until([&] { return !s.InStudio(); }));
    EXPECT_TRUE(s.Obj("Canvas/ActivatePrinterPanel").ActiveInHierarchy());
    EXPECT_EQ(panelRect->anchoredPosition, panel->DownPosition())
        << "the print panel is still on its way down when the store shows again";
    s.WaitForIdle();

    auto* camera = s.Obj("PrintStudio/PrintCamera")
                       .GetComponent<Orvane::CameraSystem::PrintCameraController>();
    ASSERT_NE(camera, nullptr);
    const glm::vec3 start = camera->teleportToStart.position;
    ASSERT_GT(glm::distance(camera->GetTransform().Position(), start), 0.5f)
        << "the first visit did not end away from the product view";
    PrintersManager::Instance->currentPrinter =
        ContentTest::AllOf<PrinterController>(s.world).at(1);
    s.game->GoToPrinting();
    ASSERT_TRUE(s.Until([&] { return s.InStudio(); }));
    EXPECT_LT(glm::distance(camera->GetTransform().Position(), start), 1e-3f)
        << "the studio's first frame shows the camera where the last visit left it";
}

}  // namespace

namespace {

// The pattern and colour buttons show which one is chosen: the pattern whose piece is on its way
// or in the wing until the choice is finished, and the colour the painter holds.
TEST(Studio, TheChosenPatternAndColourButtonsAreMarked) {
    using Orvane::PrintSystem::Patterns::ButtonUI;
    Studio s;
    auto chosen = [&](const std::function<std::string(int)>& path, int count) {
        std::vector<int> marked;
        for (int i = 0; i < count; ++i) {
            ButtonUI* ui = s.Obj(path(i)).GetComponent<ButtonUI>();
            Require(ui != nullptr, path(i) + " has no ButtonUI");
            if (ui->Chosen()) marked.push_back(i);
        }
        return marked;
    };
    s.OpenStudio();
    s.ChooseMerch(0);
    const int patterns = static_cast<int>(s.patterns->patternPresets.size());
    const int colors = static_cast<int>(s.colors->colors.size());
    ASSERT_TRUE(s.Until([&] { return s.Clear() && s.Pressable(PatternButton(2)); }));
    EXPECT_EQ(chosen(PatternButton, patterns), std::vector<int>{}) << "marked before any choice";
    s.Press(PatternButton(2));
    EXPECT_EQ(chosen(PatternButton, patterns), std::vector<int>{2});
    ASSERT_TRUE(s.Until([&] { return s.Pressable(PATTERN_FINISH); }));
    s.Press(PatternButton(1));  // a change of mind
    EXPECT_EQ(chosen(PatternButton, patterns), std::vector<int>{1});
    ASSERT_TRUE(s.Until([&] { return s.Pressable(PATTERN_FINISH); }));
    s.Press(PATTERN_FINISH);
    EXPECT_EQ(chosen(PatternButton, patterns), std::vector<int>{}) << "still marked after DONE";
    ASSERT_TRUE(s.Until([&] { return s.Clear() && s.Pressable(ColorButton(3)); }));
    EXPECT_EQ(chosen(ColorButton, colors), std::vector<int>{s.colors->CurrentColorIndex()});
    s.Press(ColorButton(3));
    EXPECT_EQ(chosen(ColorButton, colors), std::vector<int>{3});
}

// The store's goals and the daily gift belong to the store: hidden over the studio's steps, and
// back as they were (the gift still waiting) once the visit ends. The studio's own world labels
// (LOCKED) read left to right from its camera.
TEST(Studio, TheStoresGoalsStayInTheStoreAndTheStudiosLabelsReadTheRightWay) {
    Studio s;
    auto shown = [&](const char* path) { return s.Obj(path).ActiveInHierarchy(); };
    s.Step(2);
    ASSERT_TRUE(shown("Canvas/GoalsPanel"));
    ASSERT_TRUE(shown("Canvas/GiftOffer")) << "a new game's first gift waits";
    for (SelectableMerch* m : ContentTest::AllOf<SelectableMerch>(s.world))
        if (Engine::GameObject* by = m->unlockedBy.Get()) by->SetActive(false);
    s.OpenStudio();
    EXPECT_FALSE(shown("Canvas/GoalsPanel")) << "over the studio";
    EXPECT_FALSE(shown("Canvas/GiftOffer")) << "over the studio";
    // Each locked sign's letters, in the order they are written, go from left to right.
    s.ui.Build(s.input.ScreenSize());
    const Engine::Camera* camera = Engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    int signs = 0;
    for (Engine::WorldText* t : ContentTest::AllOf<Engine::WorldText>(s.world)) {
        if (!t->IsActiveAndEnabled() || t->text != "LOCKED") continue;
        ++signs;
        const glm::vec3 at = t->GetTransform().Position();
        std::vector<float> xs;
        for (const Engine::WorldQuad& q : s.ui.DrawList().world) {
            const glm::vec3 centre = (q.corners[0] + q.corners[2]) * 0.5f;
            if (glm::length(centre - at) < 0.6f) xs.push_back(camera->WorldToScreenPoint(centre).x);
        }
        ASSERT_EQ(xs.size(), 6u) << t->GetGameObject().Path();
        for (size_t i = 1; i < xs.size(); ++i)
            EXPECT_GT(xs[i], xs[i - 1]) << t->GetGameObject().Path() << ": letter " << i
                                        << " is drawn left of the one before (mirrored)";
    }
    ASSERT_GT(signs, 0) << "locked merchandise shows its sign";
    s.ChooseMerch(0);
    s.PlayTurns();
    s.WaitForIdle();
    EXPECT_TRUE(shown("Canvas/GoalsPanel")) << "back in the store";
    EXPECT_TRUE(shown("Canvas/GiftOffer")) << "the gift still waits";
}

// The chosen pattern's card and the chosen product stand out boldly, not by a thin line: the
// card's mark is a rim reaching well past the card on every side, the product's a mark of its
// own beside the rim light, shown for the chosen one alone until the stage goes on.
TEST(Studio, TheChosenPatternCardAndProductAreMarkedBoldly) {
    using Orvane::PrintSystem::Patterns::ButtonUI;
    Studio s;
    auto marked = [&] {
        std::vector<int> out;
        for (SelectableMerch* m : ContentTest::AllOf<SelectableMerch>(s.world)) {
            Engine::GameObject* mark = m->chosenMark.Get();
            Require(mark != nullptr, "merchandise " + std::to_string(m->index) + " has no mark");
            if (mark->ActiveInHierarchy()) out.push_back(m->index);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    s.OpenStudio();
    ASSERT_TRUE(s.Until([&] { return s.Clear(); }));
    EXPECT_EQ(marked(), std::vector<int>{}) << "marked before any choice";
    s.Tap(s.MerchPixel(1));
    EXPECT_EQ(marked(), std::vector<int>{1});
    s.Tap(s.MerchPixel(0));
    EXPECT_EQ(marked(), std::vector<int>{0}) << "a change of mind moves the mark";
    s.Press(CONTINUE);
    EXPECT_EQ(marked(), std::vector<int>{}) << "still marked after the stage";

    ASSERT_TRUE(s.Until([&] { return s.Clear() && s.Pressable(PatternButton(2)); }));
    s.Press(PatternButton(2));
    ButtonUI* chosen = s.Obj(PatternButton(2)).GetComponent<ButtonUI>();
    ASSERT_TRUE(chosen && chosen->Chosen());
    s.ui.Layout(s.input.ScreenSize());
    const Engine::UiRect card =
        s.Obj(PatternButton(2)).GetComponent<Engine::RectTransform>()->ScreenRect();
    Engine::UiRect rim = card;
    for (Engine::Image* image : ContentTest::AllOf<Engine::Image>(s.world)) {
        if (!image->IsActiveAndEnabled()) continue;
        bool under = false;
        for (const Engine::Transform* t = &image->GetTransform(); t && !under; t = t->Parent())
            under = &t->GetGameObject() == chosen->chosenMark.Get();
        if (!under) continue;
        const Engine::UiRect r = image->GetComponent<Engine::RectTransform>()->ScreenRect();
        rim.min = glm::min(rim.min, r.min);
        rim.max = glm::max(rim.max, r.max);
    }
    // At 540 pixels across, 5 pixels is 10 canvas units: a rim a finger's glance catches.
    const float out = std::min({card.min.x - rim.min.x, card.min.y - rim.min.y,
                                rim.max.x - card.max.x, rim.max.y - card.max.y});
    EXPECT_GE(out, 5.0f) << "the chosen card's rim reaches " << out << " px past the card";
}

}  // namespace

// A design of three patterns: each round says which pattern it makes and what to do at each
// step, and the bar over the steps fills once for the whole visit, never going back.
TEST(Studio, ADesignOfSeveralPatternsCountsItsRoundsAndFillsOneBar) {
    Studio s;
    s.game->patternsCount = 3;
    s.OpenStudio();
    auto* round = s.Obj("PrintStudio/Canvas/RoundLabel").GetComponent<Engine::Text>();
    auto* stage = s.Obj("PrintStudio/Canvas/StageLabel").GetComponent<Engine::Text>();
    auto* fill = s.Obj("PrintStudio/Canvas/Progress/Fill").GetComponent<Engine::RectTransform>();
    ASSERT_TRUE(round && stage && fill);
    EXPECT_EQ(round->text, "") << "no round on the merchandise step";
    EXPECT_FLOAT_EQ(fill->sizeDelta.x, 0.0f);

    float widest = 0.0f;
    int shrinks = 0;
    std::vector<std::string> seen;  // each distinct (round, stage) pair in order
    auto watch = [&] {
        if (fill->sizeDelta.x < widest - 1e-3f) ++shrinks;
        widest = std::max(widest, fill->sizeDelta.x);
        const std::string now = round->text + " / " + stage->text;
        if (s.InStudio() && (seen.empty() || seen.back() != now)) seen.push_back(now);
        return false;
    };
    s.ChooseMerch(1);
    for (int turn = 0; turn < 3; ++turn) {
        s.Until(watch, 0.5f);
        s.ChoosePattern(turn);
        s.Until(watch, 0.5f);
        s.ChooseColor(turn);
        s.Until([&] {
            watch();
            return s.Painting();
        });
        s.Until([&] {
            watch();
            return !s.painter->GetGameObject().ActiveInHierarchy();
        });
    }
    // The last painting ends in the wings rising and the fade to the store.
    s.Until(
        [&] {
            watch();
            return !s.InStudio() ||
                   s.steps->currentStep == static_cast<int>(s.steps->stepsImages.size());
        },
        40.0f);
    watch();
    EXPECT_EQ(shrinks, 0) << "the bar went back";
    EXPECT_FLOAT_EQ(widest, s.steps->progressWidth) << "the bar never filled";
    const std::vector<std::string> expected = {
        "Pattern 1 of 3 / Pick a pattern", "Pattern 1 of 3 / Pick a colour",
        "Pattern 1 of 3 / Painting...",    "Pattern 2 of 3 / Pick a pattern",
        "Pattern 2 of 3 / Pick a colour",  "Pattern 2 of 3 / Painting...",
        "Pattern 3 of 3 / Pick a pattern", "Pattern 3 of 3 / Pick a colour",
        "Pattern 3 of 3 / Painting..."};
    std::vector<std::string> rounds;
    for (const std::string& one : seen)
        if (one.rfind("Pattern", 0) == 0) rounds.push_back(one);
    EXPECT_EQ(rounds, expected);
    s.WaitForIdle();
}

// The dearer merchandise is shown locked and cannot be chosen until the store part that brings
// it is there; then a tap selects it. The T-shirt is there from the start.
TEST(StudioLocks, LockedMerchandiseIsShownLockedAndIgnoresTapsUntilItsStorePartArrives) {
    Studio s;
    std::vector<SelectableMerch*> locked;
    for (SelectableMerch* m : ContentTest::AllOf<SelectableMerch>(s.world)) {
        if (!m->unlockedBy) continue;
        m->unlockedBy->SetActive(false);  // as a fresh game has them
        locked.push_back(m);
    }
    ASSERT_FALSE(locked.empty()) << "the shipped studio locks no merchandise";
    s.OpenStudio();
    s.ui.Build(s.input.ScreenSize());
    const Engine::Camera* camera = Engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    for (SelectableMerch* m : locked) {
        ASSERT_NE(m->lockedSign.Get(), nullptr) << m->GetGameObject().Path();
        EXPECT_TRUE(m->lockedSign->ActiveInHierarchy()) << m->GetGameObject().Path();
        // The sign reads clear of its merchandise: none of its letters on the screen lies
        // over the merchandise drawn in front of it.
        Box item, itemOnScreen, sign;
        ASSERT_NE(m->merchRenderer.Get(), nullptr);
        Bounds(m->merchRenderer->GetGameObject(), *camera, item, itemOnScreen);
        const glm::vec3 at = m->lockedSign->GetTransform().Position();
        for (const Engine::WorldQuad& q : s.ui.DrawList().world) {
            const glm::vec3 centre = (q.corners[0] + q.corners[2]) * 0.5f;
            if (glm::length(centre - at) > 0.6f) continue;
            for (const glm::vec3& c : q.corners) {
                const glm::vec3 p = camera->WorldToScreenPoint(c);
                sign.Add({p.x, p.y, 0.0f});
            }
        }
        sign.lo.z = -1;
        sign.hi.z = 1;
        EXPECT_FALSE(sign.Overlaps(itemOnScreen))
            << m->GetGameObject().Path() << ": its LOCKED sign is hidden behind it";
        s.Tap(s.MerchPixel(m->index));
        EXPECT_FALSE(s.Highlighted(m->index))
            << "locked " << m->GetGameObject().Path() << " was chosen";
        EXPECT_FALSE(s.Obj(CONTINUE).ActiveSelf());
    }
    // The store part arrives; the studio shows its merchandise again at the next visit.
    s.Obj("PrintStudio").SetActive(false);
    for (SelectableMerch* m : locked) m->unlockedBy->SetActive(true);
    s.Obj("PrintStudio").SetActive(true);
    for (SelectableMerch* m : locked) {
        EXPECT_FALSE(m->lockedSign->ActiveInHierarchy()) << m->GetGameObject().Path();
        s.Tap(s.MerchPixel(m->index));
        EXPECT_TRUE(s.Highlighted(m->index)) << m->GetGameObject().Path() << " stays unchosen";
    }
}

// The colour stage opens on the paint that stands out most from the shirt's base colour, so a
// player never starts with paint the shirt hides; the first colour of the list is no default.
TEST(Studio, TheColourStageOpensOnAColourThatStandsOutFromTheShirt) {
    Studio s;
    s.game->patternsCount = 1;
    for (int visit = 0; visit < 4; ++visit) {
        SCOPED_TRACE(testing::Message() << "visit " << visit);
        s.OpenStudio();
        s.ChooseMerch(visit % 3);
        s.Press(PatternButton(visit));
        ASSERT_TRUE(s.Until([&] { return s.Pressable(PATTERN_FINISH); }));
        s.Press(PATTERN_FINISH);
        ASSERT_TRUE(s.Until([&] { return s.Clear() && s.Pressable(ColorButton(0)); }));
        const Engine::Color base = s.patterns->BaseColor();
        auto distance = [&](const Engine::Color& c) {
            const float dr = c.r - base.r, dg = c.g - base.g, db = c.b - base.b;
            return 0.3f * dr * dr + 0.59f * dg * dg + 0.11f * db * db;
        };
        const int chosen = s.colors->CurrentColorIndex();
        ASSERT_GE(chosen, 0);
        for (const Engine::Color& c : s.colors->colors)
            EXPECT_GE(distance(s.colors->colors[static_cast<size_t>(chosen)]), distance(c))
                << "a colour stands out more than the one the stage opened on";
        s.Press(COLOR_FINISH);
        s.WaitForPainting();
        s.WaitForPaintingEnd();
        s.WaitForIdle();
    }
}

// The rack for finished pieces shows only once a design has more patterns than the machine has
// wings and a piece has gone to it; the next visit starts without it.
TEST(Studio, TheRackShowsOnlyOnceAPieceIsStowedOnIt) {
    Studio s;
    Engine::GameObject& rack = s.Obj("PrintStudio/Rack");
    s.game->patternsCount = 2;
    s.OpenStudio();
    EXPECT_FALSE(rack.ActiveInHierarchy()) << "a bare board on the first visit";
    s.ChooseMerch(0);
    bool shown = false;
    for (int turn = 0; turn < 2; ++turn) {
        s.ChoosePattern(turn);
        s.ChooseColor(turn);
        s.WaitForPainting();
        s.Until([&] {
            shown |= rack.ActiveInHierarchy();
            return !s.painter->GetGameObject().ActiveInHierarchy();
        });
    }
    s.WaitForIdle();
    EXPECT_FALSE(shown) << "two patterns fit the wings: nothing to stow";

    s.game->patternsCount = 6;
    s.OpenStudio();
    EXPECT_FALSE(rack.ActiveInHierarchy());
    s.ChooseMerch(0);
    int shownAtTurn = -1;
    for (int turn = 0; turn < 6; ++turn) {
        s.ChoosePattern(turn % 8);
        s.ChooseColor(turn);
        s.WaitForPainting();
        s.Until([&] {
            if (shownAtTurn < 0 && rack.ActiveInHierarchy()) shownAtTurn = turn;
            return !s.painter->GetGameObject().ActiveInHierarchy();
        });
    }
    EXPECT_GE(shownAtTurn, 3) << "the rack showed before any piece went to it";
    s.WaitForIdle();
    s.OpenStudio();
    EXPECT_FALSE(rack.ActiveInHierarchy()) << "the next visit starts with the rack of the last one";
}

// The design garment is one shape in one colour: its sleeves, collar, hood or handles take the
// shirt's base colour (a shade darker) round the painted front, for every kind of merchandise.
TEST(Studio, TheDesignGarmentsPartsTakeTheShirtsColour) {
    Studio s;
    s.game->patternsCount = 1;
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(testing::Message() << "merchandise " << kind);
        s.OpenStudio();
        s.ChooseMerch(kind);
        ASSERT_TRUE(s.Until([&] { return s.Clear() && s.Pressable(PatternButton(0)); }));
        const Engine::Color base = s.patterns->BaseColor();
        int parts = 0;
        for (Engine::PaintableTexture* paintable :
             ContentTest::AllOf<Engine::PaintableTexture>(s.world)) {
            Engine::GameObject& garment = paintable->GetGameObject();
            if (!garment.ActiveInHierarchy()) continue;
            std::vector<Engine::MeshRenderer*> renderers;
            garment.GetComponentsInChildren(renderers, true);
            for (Engine::MeshRenderer* r : renderers) {
                if (&r->GetGameObject() == &garment) continue;
                ++parts;
                const Engine::Color c = r->GetMaterial().color;
                EXPECT_NEAR(c.r, base.r * 0.9f, 1e-3f) << r->GetGameObject().Path();
                EXPECT_NEAR(c.g, base.g * 0.9f, 1e-3f) << r->GetGameObject().Path();
                EXPECT_NEAR(c.b, base.b * 0.9f, 1e-3f) << r->GetGameObject().Path();
            }
        }
        EXPECT_GT(parts, 0) << "a garment with no sleeves, hood or handles";
        s.ChoosePattern(0);
        s.ChooseColor(0);
        s.WaitForPainting();
        s.WaitForPaintingEnd();
        s.WaitForIdle();
    }
}

// --- The patterns' pictures ----------------------------------------------------------------------

namespace {

// Drawing the masks and button pictures takes milliseconds each; neither loading nor the studio's
// first frames wait for them: they are drawn beside the game's opening frames, in a fraction of
// the seconds of walking the studio is away, so entering it draws none and its buttons show them.
TEST(Studio, ThePatternMasksAreDrawnInTheOpeningFramesNotWhenTheStudioOpens) {
    Studio s;
    const auto managers = ContentTest::AllOf<PatternSelectionManager>(s.world);
    ASSERT_EQ(managers.size(), 1u);
    const auto& presets = managers[0]->patternPresets;
    ASSERT_FALSE(presets.empty());
    auto& pictures = s.world.GetService<Orvane::PrintSystem::Patterns::PatternPictures>();
    for (int frame = 0; frame < 5000 && pictures.Pending() > 0; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        s.Step();
    }
    EXPECT_EQ(pictures.Pending(), 0u) << "every pattern drawn";
    for (size_t i = 0; i < presets.size(); ++i) {
        ASSERT_TRUE(presets[i]) << "pattern " << i;
        EXPECT_TRUE(presets[i]->patternMask) << "pattern " << i << " has no mask before the visit";
        EXPECT_TRUE(presets[i]->patternSpriteUI) << "pattern " << i << " has no picture";
    }
    const uint64_t before = Orvane::PrintSystem::Patterns::MaskBuildCount();
    s.OpenStudio();
    s.ChooseMerch(0);
    ASSERT_TRUE(s.Until([&] { return s.Clear() && s.Pressable(PatternButton(0)); }));
    EXPECT_EQ(Orvane::PrintSystem::Patterns::MaskBuildCount(), before)
        << "masks or pictures were drawn while the studio opened";
    for (size_t i = 0; i < presets.size(); ++i) {
        const auto* ui = s.Obj(PatternButton(static_cast<int>(i)))
                             .GetComponent<Orvane::PrintSystem::Patterns::ButtonUI>();
        ASSERT_TRUE(ui && ui->image.Get()) << "pattern button " << i;
        EXPECT_EQ(ui->image.Get()->sprite, presets[i]->patternSpriteUI) << "pattern button " << i;
    }
}

}  // namespace
