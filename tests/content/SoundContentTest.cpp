// The shipped game's sounds and vibrations: played by the bot through a stretch of real play, each
// wired sound sounds once for each time its event happens, the pick-up rises with the stack, the
// tune starts once, and vibration follows sales, upgrades and filled zones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/autoplay/AutoplayBot.h"
#include "content/ShippedGame.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "game/core/GameManager.h"
#include "game/customers/CustomerAppearance.h"
#include "game/goals/DailyGift.h"
#include "game/goals/Milestones.h"
#include "game/goals/OrderBoard.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/print/PainterMovementController.h"
#include "game/print/PaintingManager.h"
#include "game/print/PatternColorSelectionManager.h"
#include "game/print/PatternSelectionManager.h"
#include "game/print/PrintingMachineTurnManager.h"
#include "game/save/SettingsManager.h"
#include "game/store/printers/PrinterController.h"
#include "game/store/stack/Carrier.h"
#include "game/upgrades/UpgradesManager.h"
#include "game/zones/PaySpot.h"
#include "game/zones/ZoneBase.h"

using namespace ContentTest;

namespace {

// Counts how often each event happened, by listening to the event lists themselves.
struct EventCounts {
    std::map<std::string, int> n;
    void Listen(Engine::EventList& list, const std::string& name) {
        list.AddListener([this, name] { ++n[name]; });
    }
};

}  // namespace

TEST(ShippedSounds, EachWiredSoundPlaysOnceForEachTimeItsEventHappens) {
    ShippedGame game(3);
    auto& audio = game.world.GetService<Engine::AudioSystem>();
    EXPECT_EQ(audio.Plays(), 1u) << "the tune starts with the scene";
    Orvane::GameManager& manager = *AllOf<Orvane::GameManager>(game.world).at(0);
    // Enough money for the bot to buy upgrades (a second pattern turns the machine) from the start.
    manager.money = 5000;
    // No helpers: they would take the player's work (their sounds are checked with them).
    for (auto* spot : AllOf<Orvane::Zones::PaySpot>(game.world)) spot->price = 2'000'000'000;

    std::map<std::string, int> plays;
    int pickUpPitchFaults = 0;
    auto* carrier = game.Find("Player")->GetComponent<Orvane::StoreSystem::StackSystem::Carrier>();
    ASSERT_NE(carrier, nullptr);
    audio.AddPlayListener([&](const std::string& sound, float, float pitch) {
        ++plays[sound];
        if (sound == "sounds/pickup.json") {
            // The shirt just joined: the pitch rises a semitone for each shirt below it.
            const float expected =
                std::exp2(std::min(carrier->CurrentCarriage() - 1.0f, 12.0f) / 12.0f);
            if (std::abs(pitch - expected) > 1e-4f) ++pickUpPitchFaults;
        }
    });
    int vibrations = 0;
    audio.AddVibrationListener([&](float, float) { ++vibrations; });

    EventCounts events;
    events.Listen(manager.onItemSold, "sale");
    events.Listen(manager.moveToPrintingTransition.onStart, "fade");
    events.Listen(manager.moveToIdleTransition.onStart, "fade");
    for (auto* u : AllOf<Orvane::UpgradeSystem::UpgradesManager>(game.world))
        events.Listen(u->onUpgradeBought, "upgrade");
    for (auto* p : AllOf<Orvane::StoreSystem::Printers::PrinterController>(game.world))
        events.Listen(p->onShirtLanded, "land");
    for (auto* z : AllOf<Orvane::Zones::ZoneBase>(game.world))
        events.Listen(z->onZoneFilled, "zone");
    for (auto* s : AllOf<Orvane::Zones::PaySpot>(game.world)) events.Listen(s->onPaid, "paid");
    for (auto* b : AllOf<Orvane::Goals::OrderBoard>(game.world)) {
        events.Listen(b->onOrderFilled, "order");
        events.Listen(b->onOrderFilled, "filled");  // the one that also vibrates
    }
    for (auto* b : AllOf<Orvane::Goals::DailyGift>(game.world))
        events.Listen(b->onClaimed, "order");
    for (auto* b : AllOf<Orvane::Goals::Milestones>(game.world))
        events.Listen(b->onReached, "order");
    events.Listen(carrier->onShirtPickedUp, "pickup");
    events.Listen(carrier->onShirtShelved, "shelve");
    events.Listen(carrier->onStackFull, "full");
    for (auto* m : AllOf<Orvane::PrintSystem::PrintingMachineTurnManager>(game.world)) {
        events.Listen(m->onTurn, "turn");
        events.Listen(m->goToPatternSelection.onStart, "fade");
    }
    for (auto* m : AllOf<Orvane::PrintSystem::Painting::PainterMovementController>(game.world))
        events.Listen(m->onSweep, "sweep");
    for (auto* m : AllOf<Orvane::PrintSystem::Patterns::PatternSelectionManager>(game.world)) {
        events.Listen(m->onPieceSlideIn, "piece");
        events.Listen(m->moveToColorSelectionTransition.onStart, "fade");
    }
    for (auto* m : AllOf<Orvane::PrintSystem::Selections::MerchandiseSelectionManager>(game.world))
        events.Listen(m->moveToPrintingTransition.onStart, "fade");
    for (auto* m : AllOf<Orvane::PrintSystem::Painting::PaintingManager>(game.world))
        events.Listen(m->goToMachineTurning.onStart, "fade");
    for (auto* m : AllOf<Orvane::PrintSystem::Patterns::PatternColorSelectionManager>(game.world))
        events.Listen(m->fadeToPainting.onStart, "fade");

    // Customers and buttons made during play are listened to as they appear. Known ones are
    // held by handle: a newcomer may take the memory of one deleted since, and is new all the same.
    std::vector<Engine::Ref<Orvane::CustomerSystem::CustomerEmojisController>> knownEmojis;
    std::vector<Engine::Ref<Engine::Button>> knownButtons;
    auto known = [](auto& list, auto* c) {
        std::erase_if(list, [](const auto& r) { return !r; });
        for (const auto& r : list)
            if (r.Get() == c) return true;
        list.emplace_back(c);
        return false;
    };
    auto listenToNewcomers = [&] {
        for (auto* c : AllOf<Orvane::CustomerSystem::CustomerEmojisController>(game.world))
            if (!known(knownEmojis, c)) {
                events.Listen(c->onHappy, "happy");
                events.Listen(c->onAngry, "angry");
            }
        for (auto* b : AllOf<Engine::Button>(game.world))
            if (b->clickSound && !known(knownButtons, b)) events.Listen(b->onClick, "click");
    };

    App::Autoplay::AutoplayBot bot(game.world);
    game.world.GetService<Engine::Input>().SetFeeder([&](Engine::Input& in) { bot.Feed(in); });
    for (int f = 0; f < static_cast<int>(240.0f / DT); ++f) {
        listenToNewcomers();
        game.Step(1, DT);
    }

    const std::pair<const char*, const char*> wiring[] = {
        {"sounds/sale.json", "sale"},
        {"sounds/upgrade.json", "upgrade"},
        {"sounds/land.json", "land"},
        {"sounds/pickup.json", "pickup"},
        {"sounds/shelve.json", "shelve"},
        {"sounds/stack_full.json", "full"},
        {"sounds/zone_filled.json", "zone"},
        {"sounds/whoosh.json", "fade"},
        {"sounds/machine_turn.json", "turn"},
        {"sounds/painter_sweep.json", "sweep"},
        {"sounds/piece_slide.json", "piece"},
        {"sounds/button.json", "click"},
        {"sounds/customer_happy.json", "happy"},
        {"sounds/customer_angry.json", "angry"},
        {"sounds/hire.json", "paid"},
        {"sounds/order_filled.json", "order"},
    };
    for (const auto& [sound, event] : wiring) {
        EXPECT_EQ(plays[sound], events.n[event]) << sound << " against the " << event << " events";
        plays.erase(sound);
    }
    // Every event but an angry customer comes up in four minutes of the bot's play.
    for (const char* event : {"sale", "upgrade", "land", "pickup", "shelve", "full", "zone", "fade",
                              "turn", "sweep", "piece", "click", "happy"})
        EXPECT_GT(events.n[event], 0) << event;
    EXPECT_EQ(pickUpPitchFaults, 0);
    EXPECT_TRUE(plays.empty()) << "an unexpected sound: " << plays.begin()->first;
    EXPECT_EQ(vibrations, events.n["sale"] + events.n["upgrade"] + events.n["zone"] +
                              events.n["paid"] + events.n["filled"]);
    EXPECT_GT(audio.GetMixer().PlayingVoices(), 0) << "the tune loops on";
}

TEST(ShippedSounds, MutingAndTheVibrationSwitchSilenceTheGameWithoutChangingIt) {
    // The same seeded stretch with and without sound ends in the same place; the settings'
    // switches are what the player has.
    auto run = [](bool quiet) {
        ShippedGame game(5);
        auto& audio = game.world.GetService<Engine::AudioSystem>();
        game.Step(1, DT);  // the settings take over the sound when they start
        auto* settings = Orvane::Save::SettingsManager::Instance.Get();
        settings->SetSoundOn(!quiet);
        settings->SetVibrationOn(!quiet);
        EXPECT_EQ(audio.Muted(), quiet);
        EXPECT_EQ(audio.VibrationEnabled(), !quiet);
        int vibrations = 0;
        audio.AddVibrationListener([&](float, float) { ++vibrations; });
        App::Autoplay::AutoplayBot bot(game.world);
        game.world.GetService<Engine::Input>().SetFeeder([&](Engine::Input& in) { bot.Feed(in); });
        game.Step(static_cast<int>(90.0f / DT), DT);
        return std::make_pair(bot.Summary(), vibrations);
    };
    const auto loud = run(false), quiet = run(true);
    EXPECT_EQ(loud.first, quiet.first);
    EXPECT_GT(loud.second, 0);
    EXPECT_EQ(quiet.second, 0);
}

namespace {

// The 16-bit samples of a mono PCM WAV file (its "data" chunk), empty when there is none.
std::vector<int16_t> ReadWavSamples(const std::filesystem::path& path, int& rate) {
    const std::string bytes = ReadText(path);
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
        return v;
    };
    std::vector<int16_t> out;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return out;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = u32(at + 4);
        if (bytes.compare(at, 4, "fmt ") == 0) rate = static_cast<int>(u32(at + 12));
        if (bytes.compare(at, 4, "data") == 0) {
            const size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 2;
            out.resize(n);
            for (size_t i = 0; i < n; ++i)
                out[i] =
                    static_cast<int16_t>(static_cast<unsigned char>(bytes[at + 8 + 2 * i]) |
                                         (static_cast<unsigned char>(bytes[at + 9 + 2 * i]) << 8));
            break;
        }
        at += 8 + size + (size & 1);
    }
    return out;
}

}  // namespace

// The late game at its loudest: every upgrade bought, every printer printing six patterns a
// cycle into its floor, customers paying. Its recorded mix never reaches full scale: no sample
// at the top code and the peak a full decibel below it.
TEST(ShippedSounds, TheLateGameMixNeverClipsAndKeepsADecibelOfHeadroom) {
    TestSupport::TempDir dir;
    const auto wav = dir.Path() / "late.wav";
    ShippedGame game(505);
    auto& audio = game.world.GetService<Engine::AudioSystem>();
    std::string why;
    ASSERT_TRUE(audio.StartRecording(wav.string(), 22050, why)) << why;
    AllOf<Orvane::GameManager>(game.world).at(0)->money =
        700000;  // every level of every upgrade, the geometric ones too
    int landings = 0;
    for (auto* p : AllOf<Orvane::StoreSystem::Printers::PrinterController>(game.world))
        p->onShirtLanded.AddListener([&] { ++landings; });

    App::Autoplay::AutoplayBot bot(game.world);
    game.world.GetService<Engine::Input>().SetFeeder([&](Engine::Input& in) { bot.Feed(in); });
    // Eleven minutes: the helpers are hired and their levels bought, the second room too, then five
    // six-pattern designs are made.
    constexpr int SECONDS = 660;
    game.Step(static_cast<int>(SECONDS / DT), DT);
    ASSERT_TRUE(audio.StopRecording());

    for (auto* u : AllOf<Orvane::UpgradeSystem::UpgradesManager>(game.world))
        for (const auto& ref : u->upgrades)
            EXPECT_TRUE(ref.Get() && ref.Get()->Maxed()) << "an upgrade left to buy";
    for (auto* p : AllOf<Orvane::StoreSystem::Printers::PrinterController>(game.world))
        EXPECT_TRUE(p->merchandisePreset || !p->GetGameObject().ActiveInHierarchy())
            << p->GetGameObject().Path() << " never printed";
    EXPECT_GT(landings, 400) << "the printers were not busy enough to test the mix";

    int rate = 0;
    const std::vector<int16_t> samples = ReadWavSamples(wav, rate);
    ASSERT_EQ(rate, 22050);
    // The whole run, to within two frames of samples (recording starts and stops between frames).
    ASSERT_NEAR(static_cast<double>(samples.size()), SECONDS * 22050.0, 22050.0 / 30.0);
    int peak = 0, clipped = 0;
    for (int16_t s : samples) {
        const int a = std::abs(static_cast<int>(s));
        peak = std::max(peak, a);
        clipped += a >= 32767;
    }
    const double dbfs = 20.0 * std::log10(std::max(peak, 1) / 32767.0);
    EXPECT_EQ(clipped, 0);
    EXPECT_LE(dbfs, -1.0);
    EXPECT_GT(dbfs, -12.0) << "so quiet that the check says nothing";
}

// The looping tune is a small piece, not one phrase over and over: phrases of 8 s (two bars at
// its tempo), an A part that comes back varied, and a B part unlike it.
TEST(ShippedSounds, TheTuneHasAnAPartThatReturnsVariedAndABPart) {
    const nlohmann::json tune =
        nlohmann::json::parse(ReadText(TestSupport::AssetsDir() / "sounds" / "music.json"));
    ASSERT_TRUE(tune.value("loop", false));
    const auto notes = tune.at("notes").get<std::vector<float>>();
    const auto perPhrase =
        static_cast<size_t>(std::lround(8.0 / tune.at("noteLength").get<double>()));
    ASSERT_GT(perPhrase, 0u);
    ASSERT_EQ(notes.size() % perPhrase, 0u) << "the tune ends in the middle of a phrase";
    std::vector<std::vector<float>> phrases;
    for (size_t at = 0; at < notes.size(); at += perPhrase)
        phrases.emplace_back(notes.begin() + static_cast<long>(at),
                             notes.begin() + static_cast<long>(at + perPhrase));
    ASSERT_GE(phrases.size(), 4u);
    auto alike = [&](const std::vector<float>& a, const std::vector<float>& b) {
        size_t same = 0;
        for (size_t i = 0; i < perPhrase; ++i) same += a[i] == b[i];
        return static_cast<double>(same) / static_cast<double>(perPhrase);
    };
    int returns = 0, contrasts = 0;
    for (size_t p = 1; p < phrases.size(); ++p) {
        const double share = alike(phrases[0], phrases[p]);
        returns += share >= 0.6 && share < 1.0;  // A again, with something changed
        contrasts += share < 0.4;
    }
    EXPECT_GE(returns, 1) << "the A part never comes back varied";
    EXPECT_GE(contrasts, 1) << "no B part";
}
