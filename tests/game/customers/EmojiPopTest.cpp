// The short life of a reaction emoji (EmojiPop): its size over its life, where it goes when
// attached to a scaled point, its end, and wrong durations in scene data.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/data/Instantiate.h"
#include "engine/ui/WorldDisplay.h"
#include "game/customers/EmojiPop.h"
#include "support/TestScene.h"

namespace {

using TestSupport::TestWorld;
// Follows one emoji through its life in frames of a fiftieth of a second, and checks that bad
// durations are refused at load. The life test copies the inactive scene object, wakes the copy,
// attaches it to a scaled point and samples its size and alpha until it is destroyed. The load
// test builds small scenes from text and reads the errors that come back.
constexpr float DT = 1.0f / 50.0f;

// A template-like emoji kept inactive in the scene, and a point scaled by 2 to attach copies to.
const char* SCENE = R"({"objects": [
    {"name": "Point", "scale": [2, 2, 2], "position": [0, 3, 0]},
    {"name": "Emoji", "active": false, "components": [
        {"type": "SpriteRenderer", "color": [1, 0.8, 0.2, 1]},
        {"type": "EmojiPop", "popInDuration": 0.2, "holdDuration": 1.0, "popOutDuration": 0.4,
         "popInEase": "Linear", "popOutEase": "Linear", "rise": 0.5}]}]})";

TEST(EmojiPop, GrowsHoldsShrinksFadesAndIsDestroyedAtTheEndOfItsLife) {
    TestWorld t;
    t.LoadOk(SCENE);
    Engine::GameObject* source = t.Find("Emoji");
    Engine::Transform& point = t.Find("Point")->GetTransform();
    Engine::GameObject& copy = Engine::Instantiate(*source);
    copy.SetActive(true);
    // Placed in world space before it is attached, with SetParent told to keep the world
    // placement. The parent's scale of 2 must not show in the sizes checked below.
    copy.GetTransform().SetPosition(point.Position());
    copy.GetTransform().SetParent(&point, true);
    EXPECT_EQ(copy.GetTransform().LossyScale().x, 0.0f) << "nothing shows before the pop";
    Engine::Ref<Engine::GameObject> emoji = &copy;
    auto* sprite = copy.GetComponent<Engine::SpriteRenderer>();
    const glm::vec3 start = copy.GetTransform().Position();

    struct Sample {
        float at;     // seconds after waking
        float scale;  // world scale expected (its own scale of 1, wherever it is attached)
        float alpha;
    };
    // Pop-in ends at 0.2 s, the hold at 1.2 s and pop-out at 1.6 s. With linear easing, 0.1 s and
    // 1.4 s are each halfway through a phase, hence 0.5. A negative alpha means it is not
    // compared.
    const Sample samples[] = {{0.1f, 0.5f, 1.0f},
                              {0.2f, 1.0f, 1.0f},
                              {0.8f, 1.0f, 1.0f},
                              {1.2f, 1.0f, 1.0f},
                              {1.4f, 0.5f, -1.0f}};
    float time = 0.0f;
    for (const Sample& s : samples) {
        // Summed steps of 0.02 are not exact in binary; the small margin keeps rounding from
        // adding a frame.
        for (; time < s.at - 1e-4f; time += DT) t.Step(1, DT);
        ASSERT_TRUE(emoji) << "gone at " << s.at << " s";
        EXPECT_NEAR(copy.GetTransform().LossyScale().x, s.scale, 0.03f) << s.at << " s";
        if (s.alpha < 0.0f) continue;
        EXPECT_NEAR(sprite->color.a, s.alpha, 1e-3f) << s.at << " s";
    }
    EXPECT_LT(sprite->color.a, 1.0f) << "fading on the way out";
    EXPECT_GT(copy.GetTransform().Position().y, start.y + 0.2f) << "floats up";
    for (; time < 1.6f - 1e-4f; time += DT) t.Step(1, DT);
    // One frame beyond the 1.6 s leaves room for the destruction to take effect.
    t.Step(1, DT);
    EXPECT_FALSE(emoji) << "still there after its 1.6 s";
}

TEST(EmojiPop, WrongDurationsStopTheLoad) {
    struct Case {
        const char* fields;
        const char* pointer;
        const char* message;
    };
    // The first value is out of range. In the second case each duration is allowed alone, but
    // together they add up to no life at all, which is reported at holdDuration.
    const Case cases[] = {
        {R"("holdDuration": -1)", "holdDuration", "expected a value from 0 to 60"},
        {R"("popInDuration": 0, "holdDuration": 0, "popOutDuration": 0)", "holdDuration",
         "needs some life"},
    };
    for (const Case& c : cases) {
        TestWorld t;
        auto errors = t.Load(
            std::string(R"({"objects": [{"name": "E", "components": [{"type": "EmojiPop", )") +
            c.fields + "}]}]}");
        // Exactly one error, so a single wrong field must not set off others.
        ASSERT_EQ(errors.size(), 1u) << c.fields;
        EXPECT_NE(errors[0].ToString().find(c.message), std::string::npos) << errors[0].ToString();
        EXPECT_NE(errors[0].ToString().find(c.pointer), std::string::npos) << errors[0].ToString();
    }
}

}  // namespace
