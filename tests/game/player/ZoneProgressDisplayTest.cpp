// The dwell ring: the arc follows the zone's progress in whole degrees, empties when the player
// leaves or the zone acts, and shows nothing for a zero-duration zone.

#include <gtest/gtest.h>

#include <string>

#include "PlayerTestSupport.h"
#include "engine/render/Renderer.h"
#include "game/zones/TestZone.h"
#include "game/zones/ZoneProgressDisplay.h"

using namespace Engine;
using Orvane::Zones::ZoneProgressDisplay;
using TestSupport::TestWorld;

namespace {

// An exact binary fraction, so the dwell adds up without rounding error: 32 frames are exactly 4
// s.
constexpr float DT = 0.125f;

// The ring is a child of the zone and names no zone itself, so it has to find one through its
// parents. The player starts at x = -6, well outside a volume that reaches only 1 m from the
// origin.
std::string RingScene(float duration) {
    return R"({"objects": [
      {"id": "zone", "name": "Zone", "layer": "Zones", "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2], "center": [0, 1, 0]},
        {"type": "TestZone", "duration": )" +
           std::to_string(duration) + R"(}],
       "children": [{"id": "ring", "name": "Ring", "position": [0, 0.02, 0], "components": [
         {"type": "MeshRenderer", "mesh": {"shape": "plane", "size": [2, 1, 2]}, "material": {"type": "Material", "shader": "Arc"}},
         {"type": "ZoneProgressDisplay", "fill": "#ring:MeshRenderer"}]}]},
      {"name": "Player", "tag": "Player", "layer": "Player", "position": [-6, 0, 0],
       "components": [{"type": "CharacterBody", "center": [0, 0.9, 0], "radius": 0.4, "height": 1.8}]}]})";
}

// Load() must run before the other helpers, which use the pointers it fills. `log` is declared
// ahead of `w` so that it is listening before the world exists and outlives it.
class RingTest : public testing::Test {
protected:
    void Load(float duration) {
        w.LoadOk(RingScene(duration));
        // One frame lets the components start before a test reads the ring.
        w.Step(1, DT);
        ring = w.Find("Zone/Ring")->GetComponent<ZoneProgressDisplay>();
        renderer = w.Find("Zone/Ring")->GetComponent<MeshRenderer>();
    }
    // Reads the value handed to the shader, not the display's own number, so a ring that computes
    // but does not write its arc fails.
    int Arc() { return renderer->GetMaterial().GetInt("_Arc1"); }
    void Player(glm::vec3 at) { w.Find("Player")->GetTransform().SetPosition(at); }
    PlayerTests::LogCapture log;
    TestWorld w;
    ZoneProgressDisplay* ring = nullptr;
    MeshRenderer* renderer = nullptr;
};

TEST_F(RingTest, FillsWithTheDwellAndEmptiesOnLeavingOrActing) {
    Load(4);
    EXPECT_EQ(Arc(), 0);
    EXPECT_NE(renderer->GetMaterial().GetTexture("_MainTex"), nullptr)
        << "a ring mask on its own material";
    Player({0, 0, 0});
    // Each frame adds 0.125 / 4 * 360 = 11.25 degrees. The second gives 22.5, shown as 23, so
    // halves round up. The first already shows 11, so the frame of entry counts.
    const int expected[] = {11, 23, 34, 45,
                            56, 68, 79, 90};  // 0.125 s steps of 4 s, rounded degrees
    for (int want : expected) {
        w.Step(1, DT);
        EXPECT_EQ(Arc(), want);
    }
    w.Step(8, DT);
    EXPECT_EQ(Arc(), 180) << "half the dwell, half the ring";
    Player({-6, 0, 0});
    w.Step(1, DT);
    EXPECT_EQ(Arc(), 0);
    Player({0, 0, 0});
    // 31 frames are 3.875 s, or 348.75 degrees, shown as 349. The next frame completes the dwell
    // and empties the ring, so a full 360 is not seen.
    w.Step(31, DT);
    EXPECT_EQ(Arc(), 349);
    w.Step(1, DT);
    EXPECT_EQ(log.Count("Zone Loaded."), 1);
    EXPECT_EQ(Arc(), 0) << "empty again once the zone has acted";
}

// Progress here is 0 / 0 while idle, which is not a number; the ring must turn that into 0 degrees
// both before and after the zone acts.
TEST_F(RingTest, AZeroDurationZoneShowsAnEmptyRing) {
    Load(0);
    w.Step(3, DT);
    EXPECT_EQ(Arc(), 0);
    EXPECT_EQ(ring->ShownDegrees(), 0);
    Player({0, 0, 0});
    w.Step(3, DT);
    EXPECT_EQ(log.Count("Zone Loaded."), 1);
    EXPECT_EQ(Arc(), 0);
}

// 0 lies inside the declared range of 0 to 1 but would leave no band, so it needs a check of its
// own. Either message is accepted because the cases are refused at different stages.
TEST(RingSetUp, ABandWidthOutsideZeroToOneStopsTheLoad) {
    for (const char* thickness : {"0", "-0.2", "1.5"}) {
        TestWorld w;
        auto errors = w.Load(std::string(R"({"objects": [{"id": "r", "name": "Ring", "components": [
            {"type": "MeshRenderer", "mesh": {"shape": "plane"}},
            {"type": "ZoneProgressDisplay", "fill": "#r:MeshRenderer", "ringThickness": )") +
                             thickness + "}]}]}");
        ASSERT_EQ(errors.size(), 1u) << thickness;
        // Below 0 the declared range refuses it, at 0 the set-up check.
        const std::string text = errors[0].ToString();
        EXPECT_TRUE(text.find("ringThickness is a fraction") != std::string::npos ||
                    text.find("expected a value from 0 to 1 for \"ringThickness\"") !=
                        std::string::npos)
            << text;
    }
}

TEST(RingSetUp, ARingOutsideAnyZoneSaysSoWhenItStarts) {
    PlayerTests::LogCapture log;
    TestWorld w;
    w.LoadOk(R"({"objects": [{"id": "r", "name": "Loose", "components": [
        {"type": "MeshRenderer", "mesh": {"shape": "plane"}, "material": {"type": "Material", "shader": "Arc"}},
        {"type": "ZoneProgressDisplay", "fill": "#r:MeshRenderer"}]}]})");
    // Three frames but one line expected: the message comes at the start and is not repeated every
    // frame.
    w.Step(3, DT);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("\"Loose\": no zone set and none on this object or its parents"),
              std::string::npos)
        << log.lines[0];
    EXPECT_EQ(w.Find("Loose")->GetComponent<MeshRenderer>()->GetMaterial().GetInt("_Arc1"), 0);
}

}  // namespace
