// Sounds as data: recipes render the same samples every time, from their own noise generator;
// envelopes start and end in silence; bad fields name the file and the pointer; every shipped
// recipe loads and sounds; the Audio component plays sounds named in event lists; a run's mix is
// written to a WAV file.

#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Sound.h"
#include "engine/core/Log.h"
#include "engine/data/Codecs.h"
#include "support/TestScene.h"

using namespace Engine;
using TestSupport::TestWorld;

namespace {

// A component with an event list, as game components have.
class TestBell : public Component {
    ENGINE_TYPE(TestBell)
public:
    EventList onRing;
};

}  // namespace

ENGINE_REGISTER(TestBell) {
    // The string is the JSON key: scene data in the tests below fills the list through "onRing",
    // and error pointers spell it the same way.
    t.Field("onRing", &TestBell::onRing);
}

namespace {

// The baseline the tests vary. Its envelope is 0.01 + 0.02 + 0.05 = 0.08 s and its volume 0.5, and
// the length and peak checks below count on those numbers, so changing them here means changing
// the expectations too.
Sound Recipe(const std::string& wave, float noise = 0.0f, int seed = 1) {
    Sound s;
    s.wave = wave;
    s.frequency = 500;
    s.attack = 0.01f;
    s.sustain = 0.02f;
    s.decay = 0.05f;
    s.noise = noise;
    s.seed = seed;
    s.volume = 0.5f;
    return s;
}

// Gives null both when loading fails and when the asset is of another type, as the cast then finds
// no Sound. Reasons for a failed load are added to `errors`.
std::shared_ptr<Sound> LoadSound(TestWorld& w, const std::string& path,
                                 std::vector<LoadError>& errors) {
    return std::dynamic_pointer_cast<Sound>(w.assets.LoadAsset(path, errors));
}

std::vector<std::string> ShippedSounds() {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(TestSupport::AssetsDir() / "sounds"))
        if (e.path().extension() == ".json")
            names.push_back("sounds/" + e.path().filename().string());
    // Directory order is unspecified. Sorting makes failures, and which of two equal sounds is
    // named as the duplicate, the same on every machine.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(Sound, RendersTheSameSamplesEveryTimeAndNeverDrawsTheGamesRandomNumbers) {
    World world(5);
    for (const char* wave : {"sine", "square", "triangle", "saw", "noise"}) {
        // With noise mixed into each shape, equal hashes also show that the noise generator starts
        // again from the seed on every render.
        const Sound s = Recipe(wave, 0.3f);
        const uint64_t first = s.Render().Hash();
        // A snapshot of the world's generator. The world then draws ten numbers and a recipe is
        // rendered; replaying the same ten draws on the copy must bring both to the same state.
        const RandomGenerator before = world.GetRandom();
        for (int i = 0; i < 10; ++i) world.GetRandom().Range(0.0f, 1.0f);
        EXPECT_EQ(Recipe(wave, 0.3f).Render().Hash(), first) << wave;
        // Rendering leaves the game's generator where it was.
        RandomGenerator copy = before;
        for (int i = 0; i < 10; ++i) copy.Range(0.0f, 1.0f);
        // The eleventh draw from each generator. Had the render between taken even one number from
        // the world's, the two sequences would be out of step here.
        EXPECT_EQ(copy.Range(0, 1000000), world.GetRandom().Range(0, 1000000)) << wave;
    }
    // The seed drives the noise and nothing else.
    EXPECT_NE(Recipe("sine", 0.3f, 1).Render().Hash(), Recipe("sine", 0.3f, 2).Render().Hash());
    EXPECT_EQ(Recipe("sine", 0.0f, 1).Render().Hash(), Recipe("sine", 0.0f, 2).Render().Hash());
    // Different shapes are different sounds.
    std::set<uint64_t> hashes;
    // Noise is left at 0, so the recipes differ in nothing but the wave. The set drops equal
    // hashes, so a size of 5 means no two shapes came out alike.
    for (const char* wave : {"sine", "square", "triangle", "saw", "noise"})
        hashes.insert(Recipe(wave).Render().Hash());
    EXPECT_EQ(hashes.size(), 5u);
}

TEST(Sound, EnvelopesStartAndEndInSilenceAndPeakAtTheVolume) {
    struct Case {
        const char* name;
        float attack, sustain, decay;
    };
    // The zero cases matter most: with no attack or no decay the envelope itself gives no ramp,
    // yet the first and last samples must still be close to silence.
    const Case cases[] = {{"plain", 0.01f, 0.02f, 0.05f},
                          {"no attack", 0.0f, 0.02f, 0.05f},
                          {"no decay", 0.01f, 0.02f, 0.0f}};
    for (const Case& c : cases)
        for (const char* wave : {"sine", "square", "saw", "noise"}) {
            Sound s = Recipe(wave);
            s.attack = c.attack;
            s.sustain = c.sustain;
            s.decay = c.decay;
            const SoundBuffer b = s.Render();
            // Stops the test before front(), back() and the first twenty samples are read from a
            // buffer that may be too short.
            ASSERT_GT(b.samples.size(), 100u);
            EXPECT_NEAR(b.Peak(), 0.5f, 1e-4f) << c.name << " " << wave;
            EXPECT_LT(std::abs(b.samples.front()), 0.01f) << c.name << " " << wave;
            EXPECT_LT(std::abs(b.samples.back()), 0.01f) << c.name << " " << wave;
            // No jump between neighbours bigger than the wave itself makes (no clicks at the ends).
            for (size_t i = 0; i < 20; ++i)
                EXPECT_LT(std::abs(b.samples[i]), 0.5f * (i + 1) / 20.0f + 0.05f);
        }
}

TEST(Sound, LengthFollowsTheEnvelopeTheNotesAndTheRepeats) {
    struct Case {
        const char* name;
        std::vector<float> notes;
        float noteLength;
        int repeat;
        float gap;
        bool loop;
        // Notes start noteLength apart and the last one rings for its whole envelope: three notes
        // give 0.05 * 2 + 0.08 = 0.18 s. Repeats add the gap between rounds but not after the
        // last: 2 * (0.08 + 0.1) + 0.08 = 0.44 s. A loop lasts notes * noteLength * repeat, 2 *
        // 0.25 * 2 = 1 s, with its closing rest kept so the beat holds when it comes round.
        double seconds;
    };
    // The envelope lasts 0.08 s.
    const Case cases[] = {
        {"one note", {}, 0.0f, 1, 0.0f, false, 0.08},
        {"three notes", {0, 4, 7}, 0.05f, 1, 0.0f, false, 0.05 * 2 + 0.08},
        {"repeated with a gap", {}, 0.0f, 3, 0.1f, false, 2 * 0.18 + 0.08},
        {"a loop keeps its whole cycle", {0, Sound::REST}, 0.25f, 2, 0.0f, true, 1.0}};
    for (const Case& c : cases) {
        Sound s = Recipe("sine");
        s.notes = c.notes;
        s.noteLength = c.noteLength;
        s.repeat = c.repeat;
        s.repeatGap = c.gap;
        s.loop = c.loop;
        // The tolerance is one and a half samples, enough for rounding to a whole number of
        // samples and no more.
        EXPECT_NEAR(s.Render().Seconds(), c.seconds, 1.5 / Sound::RENDER_RATE) << c.name;
    }
    // A higher note is a higher frequency: count zero crossings.
    auto crossings = [](const SoundBuffer& b) {
        int n = 0;
        // Counts sign changes between neighbours, with zero taken as positive. A 500 Hz sine over
        // 0.08 s makes about 40 cycles, so about 80 crossings.
        for (size_t i = 1; i < b.samples.size(); ++i)
            n += (b.samples[i - 1] < 0) != (b.samples[i] < 0);
        return n;
    };
    Sound low = Recipe("sine"), octave = Recipe("sine");
    // Notes are semitone offsets from the recipe's frequency, so 12 is an octave up and should
    // double the crossings, to about 160.
    octave.notes = {12};
    EXPECT_NEAR(crossings(octave.Render()), 2.0 * crossings(low.Render()), 4.0);
}

TEST(Sound, BadFieldsNameTheFileAndThePointer) {
    struct Case {
        const char* fields;
        // A JSON pointer to the field at fault. It is empty, meaning the whole document, when the
        // limit is broken by several fields together, as with a total length.
        const char* pointer;
        const char* says;
    };
// Neighbouring string literals join at compile time, so these macros build a list of 256 notes.
// With 64 repeats that is 16384 notes whose starts span only about 57 s, but at 30 s of envelope
// each they come to 491520 s of rendering, far over the 120 s limit.
#define NOTES16 "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0"
#define NOTES64 NOTES16 ", " NOTES16 ", " NOTES16 ", " NOTES16
#define NOTES256 NOTES64 ", " NOTES64 ", " NOTES64 ", " NOTES64
    const Case cases[] = {
        {R"("wave": "bump")", "/wave", "expected wave"},
        {R"("frequency": 5)", "/frequency", "frequency from 20"},
        {R"("volume": 1.5)", "/volume", "volume from 0 to 1"},
        {R"("attack": 0, "sustain": 0, "decay": 0)", "/sustain", "needs some length"},
        {R"("notes": [0, 60])", "/notes/1", "semitone offset"},
        {R"("repeat": 0)", "/repeat", "repeat from 1"},
        {R"("bus": "voice")", "/bus", "bus"},
        {R"("lowPass": 5)", "/lowPass", "or 0 for off"},
        {R"("volume": "loud")", "/volume", "expected a number"},
        {R"("pitch": 2)", "/pitch", "unknown field"},
        {R"("sustain": 9, "repeat": 10)", "", "at most 60 s"},
        // Short notes that each render a long envelope: under a minute to hear, hours to render.
        {R"("noteLength": 0.0035, "attack": 10, "sustain": 10, "decay": 10, "repeat": 64, "notes": [)" NOTES256
         "]",
         "", "s of notes to render; at most 120 s"},
    };
    for (const Case& c : cases) {
        TestWorld w;
        w.temp.Write("sounds/bad.json", std::string(R"({"type": "Sound", )") + c.fields + "}");
        std::vector<LoadError> errors;
        EXPECT_EQ(LoadSound(w, "sounds/bad.json", errors), nullptr) << c.fields;
        ASSERT_FALSE(errors.empty()) << c.fields;
        EXPECT_EQ(errors[0].file, "sounds/bad.json");
        EXPECT_EQ(errors[0].pointer, c.pointer) << c.fields;
        // Only the first error is compared, and only for a part of its text, so the wording around
        // that part can change freely.
        EXPECT_NE(errors[0].message.find(c.says), std::string::npos)
            << c.fields << ": " << errors[0].message;
    }
}

TEST(Sound, EveryShippedRecipeLoadsAndSoundsCleanly) {
    TestWorld w;
    const auto names = ShippedSounds();
    // Without a lower bound, an empty or misplaced folder would let the loop below pass without
    // checking a single sound.
    ASSERT_GE(names.size(), 15u);
    // Maps the hash of a buffer to the first recipe that made it. When emplace finds the hash
    // taken it keeps the old entry, so the message can name the earlier sound.
    std::map<uint64_t, std::string> seen;
    for (const auto& name : names) {
        std::vector<LoadError> errors;
        auto sound = LoadSound(w, name, errors);
        for (auto& e : errors) ADD_FAILURE() << e.ToString();
        ASSERT_TRUE(sound && sound->Buffer()) << name;
        const SoundBuffer& b = *sound->Buffer();
        EXPECT_EQ(b.name, name);
        EXPECT_GT(b.Peak(), 0.05f) << name << " is silent";
        EXPECT_LE(b.Peak(), 0.5f) << name << " is louder than a casual game's sounds should be";
        EXPECT_LT(std::abs(b.samples.front()), 0.02f) << name << " starts with a click";
        EXPECT_LT(std::abs(b.samples.back()), 0.02f) << name << " ends with a click";
        // Loops are exempt from the length limit, since music has to run longer than an effect.
        if (!b.loop) {
            EXPECT_LT(b.Seconds(), 1.5) << name << " is long for an effect";
        }
        // Loaded samples are the recipe's: rendering again gives the same hash.
        EXPECT_EQ(sound->Render().Hash(), b.Hash()) << name;
        EXPECT_TRUE(seen.emplace(b.Hash(), name).second)
            << name << " sounds the same as " << seen[b.Hash()];
    }
}

TEST(AudioComponent, EventListsPlaySoundAssetsAndCheckTheirType) {
    TestWorld w;
    w.LoadOk(R"({"objects": [{"id": "a", "name": "A", "components": [
        {"type": "Audio", "volume": 0.5},
        {"type": "TestBell", "onRing": [{"target": "#a:Audio", "call": "Play", "args": ["asset:sounds/sale.json"]},
                                        {"target": "#a:Audio", "call": "Vibrate", "args": [0.1]}]}]}]})");
    auto& audio = w.world.GetService<AudioSystem>();
    std::vector<std::string> played;
    std::vector<float> volumes;
    audio.AddPlayListener([&](const std::string& s, float v, float) {
        played.push_back(s);
        volumes.push_back(v);
    });
    int vibrations = 0;
    audio.AddVibrationListener([&](float, float seconds) {
        EXPECT_FLOAT_EQ(seconds, 0.1f);
        ++vibrations;
    });
    auto* bell = w.Find("A")->GetComponent<TestBell>();
    bell->onRing.Invoke();
    EXPECT_EQ(played, std::vector<std::string>{"sounds/sale.json"});
    // The listener is told 0.5, the volume set on the Audio component in the scene, so the
    // component's own setting reaches the play.
    EXPECT_EQ(volumes, std::vector<float>{0.5f});
    EXPECT_EQ(vibrations, 1);
    audio.SetVibrationEnabled(false);
    // The same list is run again with vibration off: its Play entry still counts, while its
    // Vibrate entry no longer reaches the listener.
    bell->onRing.Invoke();
    EXPECT_EQ(played.size(), 2u);
    EXPECT_EQ(vibrations, 1) << "vibration switched off";

    struct Case {
        const char* args;
        const char* says;
    };
    // In order: an asset of another type, a plain string without the "asset:" prefix, no argument
    // at all, and a file that does not exist. Each must be refused while the scene loads, before
    // any event is invoked.
    const Case cases[] = {{R"(["asset:data/shirt_default_material.json"])", "takes a Sound asset"},
                          {R"(["sounds/sale.json"])", "one data asset argument"},
                          {R"([])", "one data asset argument"},
                          {R"(["asset:sounds/none.json"])", "could not be loaded"}};
    for (const Case& c : cases) {
        TestWorld bad;
        auto errors = bad.Load(
            std::string(R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Audio"},
            {"type": "TestBell", "onRing": [{"target": "#a:Audio", "call": "Play", "args": )") +
            c.args + "}]}]}]}");
        ASSERT_FALSE(errors.empty()) << c.args;
        // Any of the errors may be the match, but text and place must agree in the same one. rfind
        // with position 0 tests for a prefix, so a pointer that goes deeper, to a single argument,
        // counts too. The bell is component 1 because Audio comes before it.
        bool found = false;
        for (auto& e : errors)
            found |= e.message.find(c.says) != std::string::npos &&
                     e.pointer.rfind("/objects/0/components/1/onRing/0/args", 0) == 0;
        EXPECT_TRUE(found) << c.args << ": " << errors[0].ToString();
    }
}

TEST(Sound, ABufferMadeOnFirstUseIsTheOneLoadingWouldMake) {
    Sound tune;
    tune.wave = "triangle";
    tune.notes = {0, 4, 7, Sound::REST};
    tune.noteLength = 0.1f;
    tune.loop = true;
    ASSERT_FALSE(tune.Rendered());
    // Taken from a separate render before Buffer() is first called, so the kept buffer is compared
    // with an independent result.
    const uint64_t expected = tune.Render().Hash();
    ASSERT_TRUE(tune.Buffer());
    EXPECT_TRUE(tune.Rendered());
    EXPECT_EQ(tune.Buffer()->Hash(), expected);
    EXPECT_TRUE(tune.Buffer()->loop);
}

// A page opens its sound device after the first frame; the tune played before it is counted at
// once but rendered and started only then, under the id its play returned.
TEST(AudioSystem, ATuneStartedBeforeTheFirstFrameStartsAfterItUnderItsId) {
    // No device here: the mix then follows game time on every machine.
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Sound tune;
    tune.notes = {0, 7};
    tune.noteLength = 0.1f;
    tune.loop = true;
    Sound pop;
    // Long enough to outlast the first step: a step is 1/60 s, so the pop is still in the mixer
    // when it is checked.
    pop.sustain = 0.2f;
    struct Case {
        const char* what;
        bool stopBefore;
    };
    for (const Case c : {Case{"left playing", false}, Case{"stopped before the frame", true}}) {
        TestWorld w;
        auto& audio = w.world.GetService<AudioSystem>();
        // A fresh copy for each case; a buffer rendered in the first case would otherwise carry
        // over and the tune would have nothing to wait for.
        Sound copy = tune;  // not rendered yet
        audio.OpenDeviceAfterFirstFrame();
        const uint32_t id = audio.Play(copy, 0.5f);
        const uint32_t popId = audio.Play(pop);
        ASSERT_NE(id, 0u) << c.what;
        EXPECT_EQ(audio.Plays(), 2u) << c.what;
        EXPECT_FALSE(copy.Rendered()) << c.what << ": the tune waits";
        EXPECT_TRUE(pop.Rendered()) << c.what << ": a short sound starts at once";
        // Stops a play that has an id but is not in the mixer yet. The stop must be remembered, or
        // the tune would start after the frame all the same.
        if (c.stopBefore) audio.Stop(id);
        w.Step(1);
        EXPECT_FALSE(audio.GetMixer().IsPlaying(id)) << c.what;
        EXPECT_TRUE(audio.GetMixer().IsPlaying(popId)) << c.what;
        // By now the first frame is over, so the waiting tune is in the mixer under its old id,
        // unless it was stopped first.
        w.Step(2);
        EXPECT_EQ(audio.GetMixer().IsPlaying(id), !c.stopBefore) << c.what;
        EXPECT_EQ(audio.Plays(), 2u) << c.what << ": counted once";
        audio.Stop(id);
        w.Step(1);
        EXPECT_FALSE(audio.GetMixer().IsPlaying(id)) << c.what;
    }
    ::unsetenv("SDL_AUDIODRIVER");
}

TEST(AudioSystem, RecordsTheMixFromGameTimeIntoAWavFile) {
    TestWorld w;
    auto& audio = w.world.GetService<AudioSystem>();
    const auto file = w.temp.Path() / "run.wav";
    std::string why;
    // Recording starts before the scene loads, so the music is in the file from the start and the
    // sample count covers just the 60 steps that follow.
    ASSERT_TRUE(audio.StartRecording(file.string(), 22050, why)) << why;
    w.LoadOk(
        R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Audio", "music": "asset:sounds/music.json"}]}]})");
    std::vector<LoadError> errors;
    auto sale = LoadSound(w, "sounds/sale.json", errors);
    ASSERT_TRUE(sale);
    w.Step(30);  // half a second of music
    audio.Play(*sale);
    w.Step(30);
    ASSERT_TRUE(audio.StopRecording());

    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    // 44 bytes is the size of the header read below; the fixed offsets are out of range in
    // anything shorter.
    ASSERT_GE(bytes.size(), 44u);
    auto u32 = [&](size_t at) {
        // WAV numbers are little-endian. The top byte is widened to unsigned first, because
        // shifting a byte of 128 or more by 24 would reach the sign bit of an int.
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
    };
    auto u16 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u16(22), 1);  // mono
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(u16(34), 16);
    const uint32_t samples = u32(40) / 2;
    // The RIFF size leaves out its own first 8 bytes, so it is 36 header bytes plus the data. For
    // 22050 samples the data is 44100 bytes, this field 44136 and the file 44144.
    EXPECT_EQ(u32(4), 36 + u32(40));
    EXPECT_EQ(bytes.size(), 44u + u32(40));
    EXPECT_NEAR(samples, 22050, 2) << "one second of game time";
    // The music plays in the first half; the coin joins it in the second, louder.
    auto peak = [&](uint32_t from, uint32_t to) {
        int p = 0;
        // Samples start after the header, two bytes each. u16 gives 0 to 65535, and the cast to
        // int16_t brings the sign back: 65535 becomes -1. Widening to int before abs keeps -32768
        // in range.
        for (uint32_t i = from; i < to; ++i)
            p = std::max(p, std::abs(int(int16_t(u16(44 + 2 * i)))));
        return p;
    };
    EXPECT_GT(peak(0, samples / 2), 1000);
    EXPECT_GT(peak(samples / 2, samples), peak(0, samples / 2) + 3000);

    // A muted recording is silent.
    TestWorld quiet;
    auto& muted = quiet.world.GetService<AudioSystem>();
    const auto silentFile = quiet.temp.Path() / "muted.wav";
    ASSERT_TRUE(muted.StartRecording(silentFile.string(), 22050, why));
    muted.SetMuted(true);
    quiet.LoadOk(
        R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Audio", "music": "asset:sounds/music.json"}]}]})");
    quiet.Step(30);
    ASSERT_TRUE(muted.StopRecording());
    std::ifstream in2(silentFile, std::ios::binary);
    std::vector<unsigned char> silent((std::istreambuf_iterator<char>(in2)), {});
    // Half a second at 22050 Hz is about 22050 bytes of data. Muting must write zeros and not skip
    // writing, otherwise the loop below would have nothing to check.
    ASSERT_GT(silent.size(), 44u + 20000u);
    for (size_t i = 44; i < silent.size(); ++i) ASSERT_EQ(silent[i], 0) << "byte " << i;
}

TEST(AudioSystem, AMissingDeviceIsOneNoticeAndASilentGameThatStillRuns) {
    struct Case {
        const char* driver;
        bool opens;
    };
    // SDL's dummy driver takes the callback path without hardware; an unknown driver is a
    // machine without sound.
    const Case cases[] = {{"no-such-driver", false}, {"dummy", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        ::setenv("SDL_AUDIODRIVER", c.driver, 1);
        std::vector<std::string> lines;
        // The sink writes into `lines`, so the old one has to be back before `lines` goes out of
        // scope. The inner block ends first, so the world is gone by then and can log nothing
        // through a dead reference.
        auto old = Log::SetSink([&](LogLevel, std::string_view l) { lines.emplace_back(l); });
        {
            TestWorld w;
            auto& audio = w.world.GetService<AudioSystem>();
            EXPECT_EQ(audio.OpenDevice(), c.opens);
            EXPECT_EQ(audio.DeviceOpen(), c.opens);
            // Failing to open is reported once and only once; opening the dummy driver logs
            // nothing.
            EXPECT_EQ(lines.size(), c.opens ? 0u : 1u);
            if (!lines.empty()) {
                EXPECT_NE(lines[0].find("plays silent"), std::string::npos) << lines[0];
            }
            std::vector<LoadError> errors;
            auto pop = LoadSound(w, "sounds/button.json", errors);
            ASSERT_TRUE(pop);
            EXPECT_NE(audio.Play(*pop), 0u);
            // The sound ends whichever side mixes it: the device's thread or game time.
            bool ended = false;
            // The limit of 240 frames is 4 s of game time. With a device the callback runs in real
            // time, so each frame also waits 5 ms, giving its thread at least 1.2 s to play the
            // sound out.
            for (int frame = 0; frame < 240 && !ended; ++frame) {
                w.Step();
                if (c.opens) SDL_Delay(5);
                // The first frame is not trusted to show the end, so a voice count of zero there
                // does not pass for a finished sound.
                ended = frame > 0 && audio.GetMixer().PlayingVoices() == 0;
            }
            EXPECT_TRUE(ended);
        }
        Log::SetSink(old);
        ::unsetenv("SDL_AUDIODRIVER");
    }
}
