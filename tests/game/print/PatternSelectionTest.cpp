// Pattern stage: buttons, pieces travelling in and out, ignored taps, the finish and its mask,
// the design shirt's random base colour and its removal; the solid texture and the masks.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "PatternSupport.h"
#include "engine/core/Random.h"
#include "engine/data/AssetDatabase.h"
#include "engine/ui/Image.h"
#include "game/print/ButtonUI.h"
#include "game/print/PatternMask.h"
#include "game/print/PatternPictures.h"
#include "game/print/PatternPreset.h"
#include "game/print/SolidPainter.h"

using namespace Orvane::PrintSystem;
using Orvane::PrintSystem::Patterns::PatternSelectionManager;
using PrintTest::EDGES;
using PrintTest::MIDDLE;
using PrintTest::PatternStage;

namespace {

// The distance is the length of the whole offset, so tol bounds all three axes together. A failure
// is reported without ending the test, so later checks still run.
void ExpectNear(glm::vec3 a, glm::vec3 b, float tol = 0.02f) {
    EXPECT_LT(glm::length(a - b), tol) << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                       << b.x << ", " << b.y << ", " << b.z << ")";
}

TEST(PatternStage, EveryPatternGetsAButtonShowingItsPicture) {
    PatternStage s;
    Engine::Transform& content = s.t.Find("Canvas/Buttons")->GetTransform();
    // Must hold before the loop below asks for children 0 to 2.
    ASSERT_EQ(content.ChildCount(), 3u);  // three patterns, although only two turns
    for (size_t i = 0; i < 3; ++i) {
        auto* ui = content.GetChild(i)->GetGameObject().GetComponent<Patterns::ButtonUI>();
        ASSERT_NE(ui, nullptr);
        ASSERT_NE(ui->image->sprite, nullptr);
        // Button order has to follow preset order, because the position of a button is the index
        // it selects. The sprite must be the very object the preset holds, not an equal copy.
        EXPECT_EQ(ui->image->sprite, s.patterns->patternPresets[i]->patternSpriteUI);
        EXPECT_NE(s.patterns->patternPresets[i]->patternMask, nullptr);
    }
    // A click on button 2 selects pattern 2.
    content.GetChild(2)->GetGameObject().GetComponent<Engine::Button>()->onClick.Invoke();
    // Pattern 2 lies beyond the two turns, so the click also shows that the turn count does not
    // limit the choice.
    EXPECT_EQ(s.patterns->SelectedPatternPreset(), s.patterns->patternPresets[2]);
}

// The journey in has two legs: EDGES seconds from Entry to Middle, then MIDDLE seconds from Middle
// to the wing. Choosing, finishing and the animated flag all depend on whether those legs are
// over.
TEST(PatternStage, FirstTapBringsAPieceInAndTapsWhileItMovesAreIgnored) {
    PatternStage s;
    EXPECT_FALSE(s.FinishUsable());
    s.patterns->SelectPattern(0);
    EXPECT_TRUE(s.patterns->PatternsCurrentlyAnimated());
    // No time has passed since the tap, so the piece must be created at the entry inside
    // SelectPattern itself, with the flag already raised.
    ExpectNear(s.Piece(), s.At("Entry"));
    s.Run(EDGES * 0.5f);
    s.patterns->SelectPattern(1);  // ignored: the piece still moves
    EXPECT_EQ(s.patterns->SelectedPatternPreset(), s.patterns->patternPresets[0]);
    EXPECT_EQ(s.patterns->DisposablePatterns().size(), 1u);
    // The extra 0.01 s carries the piece just past the end of the first leg. It may already have
    // set off for the wing, hence the wider tolerance on the next check.
    s.Run(EDGES * 0.5f + 0.01f);
    ExpectNear(s.Piece(), s.At("Middle"), 0.05f);
    EXPECT_FALSE(s.FinishUsable());
    s.Run(MIDDLE);
    ExpectNear(s.Piece(), s.At("Wing"));
    EXPECT_FALSE(s.patterns->PatternsCurrentlyAnimated());
    EXPECT_TRUE(s.FinishUsable());
    // The pattern in place again: nothing happens, not even the flag.
    s.patterns->SelectPattern(0);
    EXPECT_FALSE(s.patterns->PatternsCurrentlyAnimated());
    EXPECT_EQ(s.patterns->DisposablePatterns().size(), 1u);
    // Out of range: ignored.
    s.patterns->SelectPattern(7);
    // With three presets the valid indices are 0 to 2, so 7 and -1 try both sides of the range.
    s.patterns->SelectPattern(-1);
    EXPECT_FALSE(s.patterns->PatternsCurrentlyAnimated());
}

// A change takes three spans: the old piece goes back from wing to middle (MIDDLE), then leaves
// while the new one enters (EDGES), then the new one goes to its wing (MIDDLE).
TEST(PatternStage, AChangeSendsThePieceOutWhileTheNewOneComesIn) {
    PatternStage s;
    s.patterns->SelectPattern(0);
    s.Run(EDGES + MIDDLE + 0.02f);
    // Kept as a Ref because SelectedPattern moves on to the new piece, and because a Ref tests
    // false once its object is destroyed, which is checked below.
    Engine::Ref<Engine::GameObject> first = s.patterns->SelectedPattern();
    s.patterns->SelectPattern(1);
    EXPECT_TRUE(s.patterns->PatternsCurrentlyAnimated());
    EXPECT_FALSE(s.FinishUsable());
    EXPECT_EQ(s.patterns->DisposablePatterns().size(), 1u);  // the new piece is not made yet
    s.Run(MIDDLE + 0.02f);
    ExpectNear(first->GetTransform().Position(), s.At("Middle"), 0.05f);
    // The small overrun above crosses the end of the first span, the moment at which the second
    // piece is created.
    ASSERT_EQ(s.patterns->DisposablePatterns().size(), 2u);  // the new piece starts now
    EXPECT_NE(s.patterns->SelectedPattern(), first.Get());
    s.Run(EDGES * 0.5f);
    // In step: the outgoing piece halfway to the exit, the new one halfway to the middle.
    glm::vec3 out = first->GetTransform().Position(), in = s.Piece();
    // The wide band only shows that the old piece has left the middle and not yet reached the
    // exit. The strict check is the gap of 3 between the two pieces, which holds only if both legs
    // run with the same progress.
    EXPECT_GT(out.x, 0.5f);
    EXPECT_LT(out.x, 2.5f);
    EXPECT_NEAR(out.x - in.x, 3.0f, 0.02f);
    // Since the change, MIDDLE + EDGES + 0.05 s have now passed: the old piece is past its exit,
    // while the new one still has almost the whole last span to go.
    s.Run(EDGES * 0.5f + 0.03f);
    EXPECT_FALSE(first);           // destroyed at the exit
    s.patterns->SelectPattern(2);  // still moving in: ignored
    EXPECT_EQ(s.patterns->SelectedPatternPreset(), s.patterns->patternPresets[1]);
    s.Run(MIDDLE);
    // Accepted again after 2 x middle + edges.
    EXPECT_FALSE(s.patterns->PatternsCurrentlyAnimated());
    ExpectNear(s.Piece(), s.At("Wing"));
    EXPECT_TRUE(s.FinishUsable());
}

TEST(PatternStage, FinishOnlyWorksWithAPieceInPlace) {
    PatternStage s;
    s.ChooseMerch();
    // The shirt must exist before a finish, since finishing puts the pattern's mask on the shirt's
    // paintable texture.
    s.patterns->InstantiateShirt();
    Engine::PaintableTexture* paintable = s.patterns->ShirtPaintableTexture();
    ASSERT_NE(paintable, nullptr);
    s.patterns->FinishedSelection();  // nothing chosen: ignored
    EXPECT_EQ(s.colorStages, 0);
    s.patterns->SelectPattern(1);
    // Only the first leg is over here, so the piece is at the middle and a finish must be refused
    // without touching the mask.
    s.Run(EDGES);
    s.patterns->FinishedSelection();  // still arriving: ignored
    EXPECT_EQ(s.colorStages, 0);
    EXPECT_EQ(paintable->localMask, nullptr);
    s.Run(MIDDLE + 0.02f);
    // Taken before the finish, which clears SelectedPattern; the piece itself lives on under the
    // machine's body.
    Engine::Ref<Engine::GameObject> piece = s.patterns->SelectedPattern();
    glm::vec3 before = piece->GetTransform().Position();
    s.patterns->FinishedSelection();
    EXPECT_EQ(s.colorStages, 1);
    // Compares pointers: the shirt uses the preset's own mask texture, not a copy.
    EXPECT_EQ(paintable->localMask, s.patterns->patternPresets[1]->patternMask);
    // The parent follows the turn: Wing0 for turn 0 here, Wing1 for turn 1 below. Hanging from the
    // wing must not make the piece jump, so its world position is compared next.
    EXPECT_EQ(piece->GetTransform().Parent(), &s.t.Find("Body/Wing0")->GetTransform());
    ExpectNear(piece->GetTransform().Position(), before, 1e-4f);  // world position kept
    EXPECT_EQ(s.patterns->SelectedPattern(), nullptr);
    EXPECT_EQ(s.patterns->SelectedPatternPreset(), nullptr);
    EXPECT_FALSE(s.FinishUsable());
    s.patterns->FinishedSelection();  // a second press: ignored
    EXPECT_EQ(s.colorStages, 1);

    // Next turn: the first tap only brings a piece in, the old one stays in its wing.
    Orvane::PrintSystem::PrintingMachineTurnManager::Instance->currentTurn = 1;
    s.patterns->SelectPattern(1);  // the same pattern as last turn is a new choice now
    // EDGES + MIDDLE is enough only because no piece has to leave first. Were the old one sent
    // out, this would be a change lasting 2 x MIDDLE + EDGES, and the finish below would be
    // refused.
    s.Run(EDGES + MIDDLE + 0.02f);
    EXPECT_TRUE(piece);
    EXPECT_EQ(s.patterns->DisposablePatterns().size(), 2u);
    s.patterns->FinishedSelection();
    // Pieces are listed in order of creation, so index 1 is this turn's piece and index 0 the one
    // left in Wing0.
    EXPECT_EQ(s.patterns->DisposablePatterns()[1]->GetTransform().Parent(),
              &s.t.Find("Body/Wing1")->GetTransform());
}

TEST(PatternStage, DestroyShirtRemovesEveryPieceAndHidesTheShirt) {
    PatternStage s;
    s.ChooseMerch();
    s.patterns->InstantiateShirt();
    Engine::Ref<Engine::GameObject> shirt = &s.patterns->ShirtPaintableTexture()->GetGameObject();
    // Held here because ShirtMaterial returns null after DestroyShirt, and the renderer's material
    // is compared with this one at the end.
    std::shared_ptr<Engine::Material> material = s.patterns->ShirtMaterial();
    ASSERT_NE(material, nullptr);
    s.patterns->SelectPattern(0);
    s.Run(EDGES + MIDDLE + 0.02f);
    s.patterns->SelectPattern(2);  // the first piece is replaced and destroyed on its way out
    s.Run(2 * MIDDLE + EDGES + 0.05f);
    s.patterns->FinishedSelection();
    // A copy, since DestroyShirt empties the manager's own list.
    std::vector<Engine::Ref<Engine::GameObject>> pieces = s.patterns->DisposablePatterns();
    // A replaced piece keeps its entry after it is destroyed, so the list holds one dead Ref and
    // one live one. DestroyShirt has to cope with both.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_FALSE(pieces[0]);
    ASSERT_TRUE(pieces[1]);
    s.patterns->DestroyShirt();
    // The pieces are checked after a frame, so they need not be gone the moment DestroyShirt
    // returns.
    s.t.Step(1);
    EXPECT_FALSE(pieces[1]);
    EXPECT_TRUE(s.patterns->DisposablePatterns().empty());
    ASSERT_TRUE(shirt);  // kept, only hidden
    EXPECT_FALSE(shirt->ActiveSelf());
    EXPECT_EQ(s.patterns->ShirtMaterial(), nullptr);
    // The manager lets go of the material, but the hidden shirt keeps the same instance with its
    // texture, so the painted look survives.
    EXPECT_EQ(shirt->GetComponent<Engine::Renderer>()->MaterialInstance(), material);
    EXPECT_NE(material->GetTexture("_MainTex"), nullptr);
}

// HSV of an 8-bit pixel.
glm::vec3 Hsv(Engine::Color c) {
    // Comparing mx with a channel below is exact, because mx is a copy of one of them. On a tie
    // the branches agree: yellow (1, 1, 0) takes the red one and gets 1, and the green one would
    // give 0 - 1 + 2 = 1.
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b}), d = mx - mn;
    float h = 0;
    // A grey has no hue and would divide by zero, so it keeps hue 0. In the red branch, adding 6
    // before fmod keeps the hue from going negative: (1, 0, 0.5) gives -0.5 + 6 = 5.5, and 5.5 / 6
    // = 0.917.
    if (d > 0) {
        if (mx == c.r)
            h = std::fmod((c.g - c.b) / d + 6.0f, 6.0f);
        else if (mx == c.g)
            h = (c.b - c.r) / d + 2.0f;
        else
            h = (c.r - c.g) / d + 4.0f;
        h /= 6.0f;
    }
    // Black has no brightest channel to divide by, so its saturation is 0.
    return {h, mx > 0 ? d / mx : 0.0f, mx};
}

TEST(DesignShirt, BaseColourComesFromTheSaturationAndBrightnessRanges) {
    struct Case {
        const char* sat;
        const char* val;
        // The same ranges as the two strings, which go into the scene; the strings and these
        // numbers must be changed together.
        glm::vec2 satRange, valRange;
    };
    for (const Case& c : {Case{"[0.2, 0.6]", "[0.5, 0.9]", {0.2f, 0.6f}, {0.5f, 0.9f}},
                          Case{"[0.4, 0.4]", "[0.8, 1.0]", {0.4f, 0.4f}, {0.8f, 1.0f}},
                          Case{"[1, 1]", "[1, 1]", {1, 1}, {1, 1}}}) {
        SCOPED_TRACE(c.sat);
        // Starts reversed so that the first hue sets both ends.
        float hueMin = 1, hueMax = 0;
        // Fixed seeds give the same colours on each run, so the spread check at the end cannot
        // fail by chance.
        for (uint64_t seed = 1; seed <= 12; ++seed) {
            PatternStage s(PrintTest::PatternScene(c.sat, c.val), seed);
            s.ChooseMerch();
            s.patterns->InstantiateShirt();
            auto tex = s.patterns->ShirtMaterial()->GetTexture("_MainTex");
            ASSERT_NE(tex, nullptr);
            glm::vec3 hsv = Hsv(tex->GetPixel(17, 200));
            // Saturation is a difference divided by the value, so 8-bit rounding weighs more in
            // dark colours: the allowance is about 0.01 at value 1 and 0.02 at value 0.5. The
            // floor of 0.1 keeps it bounded near black. Value is read directly and needs just one
            // step of 1/255.
            const float tol = 2.5f / 255.0f / std::max(hsv.z, 0.1f);
            EXPECT_GE(hsv.y, c.satRange.x - tol);
            EXPECT_LE(hsv.y, c.satRange.y + tol);
            EXPECT_GE(hsv.z, c.valRange.x - 1.0f / 255);
            EXPECT_LE(hsv.z, c.valRange.y + 1.0f / 255);
            EXPECT_NEAR(tex->GetPixel(0, 0).a, 1.0f, 1e-6f);
            hueMin = std::min(hueMin, hsv.x);
            hueMax = std::max(hueMax, hsv.x);
        }
        // Over hues from 0 to 1, a fixed or narrowly drawn hue would leave a difference close to
        // 0.
        EXPECT_GT(hueMax - hueMin, 0.6f);  // hues spread over the circle
    }
}

TEST(SolidPainter, GivesTheMaterialANewOneColourTextureEachCall) {
    Engine::Material material;
    const Engine::Color teal{0.1f, 0.6f, 0.55f, 1.0f};
    SolidPainter::Paint(material, teal);
    auto first = material.GetTexture("_MainTex");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Width(), 256);
    EXPECT_EQ(first->Height(), 256);
    // Steps of 15 land on 0 and, as 17 x 15 = 255, on the last row and column too.
    for (int y = 0; y < 256; y += 15)
        for (int x = 0; x < 256; x += 15) {
            Engine::Color p = first->GetPixel(x, y);
            // Rounding to 8 bits is off by at most half a step. Red reaches that limit: 0.1 x 255
            // = 25.5 lies midway between 25 and 26, so the extra 1e-6 absorbs float error.
            ASSERT_NEAR(p.r, teal.r, 0.5f / 255 + 1e-6f);
            ASSERT_NEAR(p.g, teal.g, 0.5f / 255 + 1e-6f);
            ASSERT_NEAR(p.b, teal.b, 0.5f / 255 + 1e-6f);
        }
    EXPECT_NEAR(first->GetPixel(255, 255).g, teal.g, 0.5f / 255 + 1e-6f);
    SolidPainter::Paint(material, {1, 0, 0, 1});
    auto second = material.GetTexture("_MainTex");
    // first still owns the old texture, so a new one cannot reuse its address and the comparison
    // is reliable.
    EXPECT_NE(second, first);
    EXPECT_NEAR(first->GetPixel(3, 3).g, teal.g, 0.5f / 255 + 1e-6f);  // the old one is untouched
    // Exact equality works here because 0 and 1 survive 8-bit storage unchanged.
    EXPECT_EQ(second->GetPixel(3, 3), Engine::Color(1, 0, 0, 1));
}

TEST(PatternMasks, EachShapeCoversAPlausiblePartAndInvertComplements) {
    using Patterns::MaskShape;
    struct Case {
        MaskShape shape;
        float low, high;  // fraction of the texture that takes paint
    };
    for (const Case& c :
         {Case{MaskShape::Stripes, 0.45f, 0.55f}, Case{MaskShape::Dots, 0.2f, 0.4f},
          Case{MaskShape::Checks, 0.48f, 0.52f}, Case{MaskShape::Waves, 0.5f, 0.7f},
          Case{MaskShape::Star, 0.08f, 0.3f}, Case{MaskShape::Heart, 0.15f, 0.45f},
          Case{MaskShape::Bolt, 0.05f, 0.3f}, Case{MaskShape::Smiley, 0.2f, 0.4f}}) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        Patterns::PatternMaskDescription d;
        d.shape = c.shape;
        d.resolution = 64;
        d.count = 6;
        // The comparison relies on the order of MaskShape: Star and the shapes after it get 0.7,
        // Stripes 0.5 and the rest 0.6. The share limits above belong to these sizes, so
        // reordering the enum or changing a size shifts the expected shares.
        d.size = c.shape == MaskShape::Stripes ? 0.5f : c.shape >= MaskShape::Star ? 0.7f : 0.6f;
        auto mask = Patterns::MakeMaskTexture(d);
        d.invert = true;
        auto inverse = Patterns::MakeMaskTexture(d);
        ASSERT_EQ(mask->Width(), 64);
        double sum = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                float m = mask->GetPixel(x, y).r;
                sum += m;
                // The two need not add up to exactly 1, because cover is counted in quarters and
                // cut down to a whole byte. A half-covered pixel stores 127 in both textures, and
                // 254 / 255 is one step short.
                ASSERT_NEAR(m + inverse->GetPixel(x, y).r, 1.0f, 1.5f / 255);
                ASSERT_EQ(mask->GetPixel(x, y).a, 1.0f);
            }
        // Averages the partial values at the edges too, so this is the covered area rather than a
        // count of full pixels.
        double part = sum / (64.0 * 64.0);
        EXPECT_GT(part, c.low);
        EXPECT_LT(part, c.high);
    }
}

// Loading a pattern draws neither its mask nor its picture, nor do the opening frames: a worker
// does once they are past, and the frames hand them over; a pattern needed first has them at once,
// whether its turn has come, it is being drawn or it is drawn; each is drawn once; one that goes
// before is forgotten.
std::vector<std::shared_ptr<Patterns::PatternPreset>> LoadPatterns(TestSupport::TestWorld& t) {
    auto& assets = t.world.GetService<Engine::AssetDatabase>();
    std::vector<std::shared_ptr<Patterns::PatternPreset>> presets;
    for (const char* file : {"data/patterns/stripes.json", "data/patterns/dots.json",
                             "data/patterns/star.json", "data/patterns/heart.json"}) {
        std::vector<Engine::LoadError> errors;
        // A file that fails to load or holds another type adds a null, so the list always has four
        // entries in file order and the check below names the file.
        presets.push_back(
            std::dynamic_pointer_cast<Patterns::PatternPreset>(assets.LoadAsset(file, errors)));
        EXPECT_TRUE(presets.back()) << file;
    }
    return presets;
}

TEST(PatternMasks, LoadedPatternsAreDrawnBesideTheFramesEachOnce) {
    struct Case {
        const char* name;
        bool askedFor;  // needed by the game as soon as the frames begin
    };
    for (const Case c : {Case{"left to the worker", false}, Case{"needed at once", true}}) {
        SCOPED_TRACE(c.name);
        TestSupport::TestWorld t;
        // The count is not reset between tests or cases, so the checks use the difference from
        // this starting value.
        const uint64_t before = Patterns::MaskBuildCount();
        auto presets = LoadPatterns(t);
        ASSERT_EQ(presets.size(), 4u);
        EXPECT_EQ(Patterns::MaskBuildCount(), before) << "loading draws nothing";
        auto& pictures = t.world.GetService<Patterns::PatternPictures>();
        // A pattern counts once here, though it has two textures to draw.
        EXPECT_EQ(pictures.Pending(), 4u);
        for (const auto& p : presets) EXPECT_FALSE(p->patternMask || p->patternSpriteUI);

        // Prepare draws on the spot and takes the pattern out of the queue: the build count rises
        // by 2 and Pending falls from 4 to 3.
        presets[3]->Prepare();  // before any frame: its turn has not come
        ASSERT_TRUE(presets[3]->patternMask && presets[3]->patternSpriteUI);
        EXPECT_EQ(Patterns::MaskBuildCount(), before + 2) << "its mask and its picture";
        EXPECT_EQ(pictures.Pending(), 3u);
        t.Step(Patterns::PatternPictures::FRAMES_BEFORE);
        EXPECT_EQ(Patterns::MaskBuildCount(), before + 2) << "the opening frames draw nothing";
        t.Step(1);  // the worker begins
        // How far the worker has got is up to the thread scheduler, so each of the three may be
        // waiting, half drawn or done. Prepare must return with the mask present in all of these
        // states.
        if (c.askedFor)
            for (int i = 0; i < 3; ++i) {
                presets[static_cast<size_t>(i)]->Prepare();
                EXPECT_TRUE(presets[static_cast<size_t>(i)]->patternMask) << "pattern " << i;
            }
        // Finished pictures are handed over during frames, so waiting alone would not lower
        // Pending. The limit of 5000 rounds makes a stuck worker fail the test rather than hang
        // it.
        for (int i = 0; i < 5000 && pictures.Pending() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            t.Step(1);
        }
        EXPECT_EQ(pictures.Pending(), 0u);
        for (const auto& p : presets) EXPECT_TRUE(p->patternMask && p->patternSpriteUI);
        // Four patterns with two textures each make 8. A pattern drawn both by Prepare and by the
        // worker would push the count higher.
        EXPECT_EQ(Patterns::MaskBuildCount(), before + 8) << "each mask and picture drawn once";
        const auto mask = presets[0]->patternMask;
        t.Step(1);
        EXPECT_EQ(presets[0]->patternMask, mask) << "handed over once";

        // One that goes before its pictures are handed over is forgotten, queued or drawing.
        for (int frames : {0, 1}) {
            auto leaving = std::make_shared<Patterns::PatternPreset>();
            // Called by hand because this preset does not come from the asset database; it is what
            // puts the preset in the queue.
            leaving->OnLoaded();
            EXPECT_EQ(pictures.Pending(), 1u);
            // With 0 frames the preset is still queued when it goes; with 1 the worker can already
            // have begun, as the opening frames are long past.
            t.Step(frames);
            // This is the last owner, so the preset dies here. The service must not keep it alive,
            // and Pending must drop at once.
            leaving.reset();
            EXPECT_EQ(pictures.Pending(), 0u) << "forgotten when it goes";
            // Gives a drawing that was under way time to come back and find its preset gone.
            t.Step(2);
        }
    }
}

// The textures are drawn sample by sample as Covers answers, byte for byte, for each shape: as
// the shipped patterns are, turned, inverted, off centre and larger than the texture.
TEST(PatternMasks, TexturesHoldWhatCoversSaysAtEverySample) {
    using Patterns::MaskShape;
    struct Case {
        MaskShape shape;
        int count;
        float size, angle, amplitude;
        glm::vec2 center;
        bool invert;
    };
    const glm::vec2 mid{0.5f, 0.5f};
    const std::vector<Case> cases = {
        {MaskShape::Stripes, 6, 0.5f, 0.0f, 0.15f, mid, false},
        {MaskShape::Stripes, 4, 0.3f, 37.0f, 0.15f, mid, true},
        {MaskShape::Dots, 6, 0.6f, 0.0f, 0.15f, mid, false},
        {MaskShape::Checks, 6, 0.5f, 0.0f, 0.15f, mid, true},
        {MaskShape::Waves, 5, 0.45f, 0.0f, 0.2f, mid, false},
        {MaskShape::Star, 4, 0.7f, 0.0f, 0.15f, mid, false},
        {MaskShape::Star, 4, 1.9f, 0.0f, 0.15f, {0.2f, 0.7f}, true},
        {MaskShape::Heart, 4, 0.7f, 0.0f, 0.15f, mid, false},
        {MaskShape::Heart, 4, 1.6f, 0.0f, 0.15f, {0.5f, 0.9f}, false},
        {MaskShape::Bolt, 4, 0.75f, 0.0f, 0.15f, mid, true},
        {MaskShape::Bolt, 4, 2.5f, 0.0f, 0.15f, {0.8f, 0.3f}, false},
        {MaskShape::Smiley, 4, 0.7f, 0.0f, 0.15f, mid, false},
        {MaskShape::Smiley, 4, 1.2f, 0.0f, 0.15f, {0.1f, 0.1f}, true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const Case& c = cases[i];
        Patterns::PatternMaskDescription d;
        d.shape = c.shape;
        d.resolution = 96;
        d.count = c.count;
        d.size = c.size;
        d.angle = c.angle;
        d.amplitude = c.amplitude;
        d.center = c.center;
        d.invert = c.invert;
        // An alpha below 1 makes the picture's stored alpha differ from the raw cover, so the
        // scaling is tested as well.
        d.pictureColor = {0.2f, 0.4f, 0.6f, 0.8f};
        const auto mask = Patterns::MakeMaskTexture(d);
        const auto sprite = Patterns::MakeMaskSprite(d);
        for (const auto& [texture, isMask] : {std::pair{mask, true}, {sprite->texture, false}}) {
            // Read from each texture, because the picture need not have the mask's resolution.
            const int res = texture->Width();
            const float inv = 1.0f / static_cast<float>(res);
            const uint8_t* px = texture->Data();
            for (int y = 0; y < res; ++y)
                for (int x = 0; x < res; ++x) {
                    int hits = 0;
                    // Four samples at a quarter and three quarters of the pixel in each direction:
                    // s % 2 picks the column and s / 2 the row. For pixel 0 of 96 they lie at 0.25
                    // / 96 = 0.0026 and 0.75 / 96 = 0.0078.
                    for (int s = 0; s < 4; ++s)
                        hits += d.Covers({(static_cast<float>(x) + 0.25f +
                                           0.5f * static_cast<float>(s % 2)) *
                                              inv,
                                          (static_cast<float>(y) + 0.25f +
                                           0.5f * static_cast<float>(s / 2)) *
                                              inv})
                                    ? 1
                                    : 0;
                    // Integer division cuts down, so the possible covers are 0, 63, 127, 191 and
                    // 255.
                    const int cover = hits * 255 / 4;
                    // Rows follow each other without padding, four bytes to a pixel: x = 2, y = 1
                    // at width 96 starts at byte (96 + 2) x 4 = 392.
                    const uint8_t* p = px + (static_cast<size_t>(y) * res + x) * 4;
                    // The mask carries its cover in red, the picture in alpha, scaled by
                    // pictureColor's 0.8 and rounded to nearest: 127 gives 101.6 + 0.5, stored as
                    // 102.
                    if (isMask)
                        ASSERT_EQ(p[0], cover) << "mask pixel " << x << ", " << y;
                    else
                        ASSERT_EQ(p[3],
                                  static_cast<uint8_t>(static_cast<float>(cover) * 0.8f + 0.5f))
                            << "picture pixel " << x << ", " << y;
                }
        }
    }
}

TEST(PatternMasks, APresetWithAGivenMaskKeepsIt) {
    Patterns::PatternPreset preset;
    // A size of 4 x 4 makes this mask easy to tell from a drawn one.
    auto own = std::make_shared<Engine::Texture2D>(4, 4);
    preset.patternMask = own;
    preset.Prepare();
    EXPECT_EQ(preset.patternMask, own);
    ASSERT_NE(preset.patternSpriteUI, nullptr);
    // The missing picture is still made, at its own size of 128 rather than the 4 of the given
    // mask.
    EXPECT_EQ(preset.patternSpriteUI->texture->Width(), 128);
}

}  // namespace
