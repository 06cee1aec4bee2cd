// The settings panel of the shipped game drives what the player hears and feels: the sound switch
// mutes the mixer, the vibration switch stops the motors, and the mute key flips the sound switch
// and its label, so the panel never shows a state the game is not in.

#include <gtest/gtest.h>

#include <string>

#include "ShippedGame.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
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
