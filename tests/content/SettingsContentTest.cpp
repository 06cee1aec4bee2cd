// The settings panel of the shipped game drives what the player hears and feels: the sound switch
// mutes the mixer, the vibration switch stops the motors, and the mute key flips the sound switch
// and its label, so the panel never shows a state the game is not in.

#include <gtest/gtest.h>

#include <cmath>

#include <string>

#include "ShippedGame.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/player/PlayerTestSupport.h"
#include "game/save/SettingsManager.h"

namespace {

using ContentTest::DT;
using ContentTest::ShippedGame;
using Orvane::Save::SettingsManager;

TEST(Settings, TheSwitchesDriveTheSoundAndTheVibration) {
    ShippedGame game;
    PlayerTests::ScriptedInput input{game.world};
    input.Get().SetScreenSize({540, 960});
    auto& audio = game.world.GetService<Engine::AudioSystem>();
    game.Step(3, DT);
    SettingsManager* settings = SettingsManager::Instance.Get();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(settings->soundOn);
    EXPECT_FALSE(audio.Muted());
    EXPECT_TRUE(audio.VibrationEnabled());

    auto click = [&](const std::string& path) {
        input.At(0, [path](Engine::Input& in) { in.FeedClick(path); });
        game.Step(3, DT);
    };
    auto label = [&](const std::string& row) {
        Engine::GameObject* o = game.Find("Canvas/Settings/Panel/" + row + "/Value");
        return o ? o->GetComponent<Engine::Text>()->text : std::string("(no label)");
    };

    click("Canvas/Settings/Gear");
    ASSERT_TRUE(game.Find("Canvas/Settings/Panel")->ActiveInHierarchy());
    click("Canvas/Settings/Panel/Sound");
    EXPECT_FALSE(settings->soundOn);
    EXPECT_TRUE(audio.Muted()) << "sound off mutes the mixer";
    EXPECT_EQ(label("Sound"), "OFF");

    click("Canvas/Settings/Panel/Vibration");
    EXPECT_FALSE(settings->vibrationOn);
    EXPECT_FALSE(audio.VibrationEnabled()) << "vibration off stops the motors";
    EXPECT_EQ(label("Vibration"), "OFF");

    // OFF and ON read apart by colour too, not only by their letters.
    auto colour = [&](const std::string& row) {
        return game.Find("Canvas/Settings/Panel/" + row + "/Value")
            ->GetComponent<Engine::Text>()
            ->color;
    };
    const Engine::Color off = colour("Sound");
    EXPECT_EQ(colour("Vibration").r, off.r);
    click("Canvas/Settings/Panel/Vibration");
    ASSERT_EQ(label("Vibration"), "ON");
    const Engine::Color on = colour("Vibration");
    EXPECT_GT(std::abs(on.r - off.r) + std::abs(on.g - off.g) + std::abs(on.b - off.b), 0.5f)
        << "OFF shows in nearly the colour of ON";
    click("Canvas/Settings/Panel/Vibration");

    // The mute key turns the sound back on, and the panel says so.
    input.Tap(Engine::Key::M);
    game.Step(3, DT);
    EXPECT_FALSE(audio.Muted());
    EXPECT_TRUE(settings->soundOn);
    EXPECT_EQ(label("Sound"), "ON");
    input.Tap(Engine::Key::M);
    game.Step(3, DT);
    EXPECT_TRUE(audio.Muted());
    EXPECT_FALSE(settings->soundOn);
    EXPECT_EQ(label("Sound"), "OFF");

    click("Canvas/Settings/Panel/Sound");
    EXPECT_TRUE(settings->soundOn);
    EXPECT_FALSE(audio.Muted());
}

}  // namespace

// An open settings panel is a dialog: its panel hides the store under it, and a drag anywhere
// on the screen, inside the panel or beside it, walks nobody.
TEST(Settings, AnOpenPanelIsOpaqueAndKeepsDragsFromTheWorld) {
    ShippedGame game;
    PlayerTests::ScriptedInput input{game.world};
    input.Get().SetScreenSize({540, 960});
    game.Step(3, DT);
    input.At(0, [](Engine::Input& in) { in.FeedClick("Canvas/Settings/Gear"); });
    game.Step(3, DT);
    ASSERT_TRUE(game.Find("Canvas/Settings/Panel")->ActiveInHierarchy());
    EXPECT_EQ(game.Find("Canvas/Settings/Panel")->GetComponent<Engine::Image>()->color.a, 1.0f)
        << "see-through";

    Engine::GameObject* player = game.Find("Player");
    for (const glm::vec2 from : {glm::vec2(270, 920), glm::vec2(40, 150), glm::vec2(270, 480)}) {
        SCOPED_TRACE(testing::Message() << "a drag from " << from.x << ", " << from.y);
        const glm::vec3 before = player->GetTransform().Position();
        for (int f = 0; f <= 40; ++f) {
            const glm::vec2 at = from + glm::vec2(0, -4.0f * static_cast<float>(f));
            input.At(0, [at](Engine::Input& in) { in.FeedPointer(true, at); });
            game.Step(1, DT);
        }
        input.At(0, [from](Engine::Input& in) { in.FeedPointer(false, from); });
        game.Step(2, DT);
        const glm::vec3 after = player->GetTransform().Position();
        EXPECT_LT(glm::length(glm::vec2(after.x - before.x, after.z - before.z)), 0.05f)
            << "the player walked";
    }
}
