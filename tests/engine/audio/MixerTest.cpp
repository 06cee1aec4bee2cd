// The mixer: voices sum and stay within -1..1, pitch sets a sound's length, the quietest oldest
// voice gives way when the pool is full, volumes and mute, and a full command queue.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/Mixer.h"

using namespace Engine;

namespace {

constexpr int RATE = 48000;

// With all samples equal, reading between samples gives the same value, so the tests can work out
// the expected output from gains alone.
SoundBuffer Constant(float value, size_t length, int rate = RATE, AudioBus bus = AudioBus::Effects, bool loop = false) {
    SoundBuffer b;
    b.samples.assign(length, value);
    b.sampleRate = rate;
    b.bus = bus;
    b.loop = loop;
    return b;
}

std::vector<float> MixFrames(Mixer& m, int frames) {
    std::vector<float> out(static_cast<size_t>(frames));
    m.Mix(out.data(), frames);
    return out;
}

// Frames until the mixer has no voice playing, mixing one frame at a time.
int FramesUntilSilent(Mixer& m, int limit) {
    float sample;
    for (int f = 1; f <= limit; ++f) {
        m.Mix(&sample, 1);
        if (m.PlayingVoices() == 0) return f;
    }
    // Returned when a voice is still playing after the limit. The pitch test subtracts one and
    // gets -2, which matches none of its cases.
    return -1;
}

}  // namespace

TEST(Mixer, VoicesSumBelowTheKneeAndNeverLeaveTheUnitRange) {
    Mixer m(RATE);
    SoundBuffer a = Constant(0.2f, 100), b = Constant(0.3f, 100);
    m.Play(a);
    m.Play(b, 0.5f);
    auto out = MixFrames(m, 10);
    // The second voice adds 0.3 * 0.5 = 0.15, and the sum of 0.35 is below the limiter's knee, so
    // it must come out unchanged. Ten frames stay well inside the 100-sample buffers.
    for (float s : out) EXPECT_FLOAT_EQ(s, 0.2f + 0.15f);

    // Every voice at full scale in phase: a plain sum would reach 32.
    SoundBuffer loud = Constant(1.0f, 1000), low = Constant(-1.0f, 1000);
    Mixer full(RATE);
    for (int i = 0; i < Mixer::VOICES; ++i) full.Play(loud);
    out = MixFrames(full, 100);
    for (float s : out) {
        EXPECT_LE(s, 1.0f);
        // The lower bound shows that the overload is pressed up against full scale, not wrapped
        // round or cut to something quieter.
        EXPECT_GT(s, 0.99f);
    }
    Mixer negative(RATE);
    for (int i = 0; i < Mixer::VOICES; ++i) negative.Play(low);
    for (float s : MixFrames(negative, 100)) EXPECT_GE(s, -1.0f);
}

TEST(Mixer, TheLimiterIsContinuousMonotonicAndUntouchedBelowItsKnee) {
    const float untouched[] = {0.0f, 0.1f, -0.4f, 0.75f, -0.75f};
    for (float x : untouched) EXPECT_EQ(Mixer::Limit(x), x) << x;
    float previous = Mixer::Limit(-40.0f);
    for (float x = -40.0f; x <= 40.0f; x += 0.01f) {
        const float y = Mixer::Limit(x);
        EXPECT_GE(y, previous) << x;
        EXPECT_LE(std::abs(y), 1.0f) << x;
        // Inputs are 0.01 apart, so a slope of at most one raises the output by about 0.01 per
        // step. The extra 0.001 leaves room for float rounding.
        EXPECT_LT(y - previous, 0.011f) << "a jump at " << x;
        previous = y;
    }
    // NaN has to become silence, since one such sample would otherwise spoil the whole sum it
    // enters.
    EXPECT_EQ(Mixer::Limit(std::nanf("")), 0.0f);
}

TEST(Mixer, PitchAndTheBuffersRateSetHowLongASoundPlays) {
    struct Case {
        float pitch;
        int bufferRate;
        int expectedFrames;  // output frames for a 4800-sample buffer at 48 kHz output
    };
    // The length is samples * output rate / (buffer rate * pitch). Pitch 1.5 gives 4800 / 1.5 =
    // 3200 frames, while a buffer at half the output rate takes two frames per sample and lasts
    // 9600.
    const Case cases[] = {{1.0f, RATE, 4800}, {2.0f, RATE, 2400}, {0.5f, RATE, 9600},
                          {1.0f, RATE / 2, 9600}, {1.5f, RATE, 3200}};
    for (const Case& c : cases) {
        Mixer m(RATE);
        SoundBuffer b = Constant(0.1f, 4800, c.bufferRate);
        m.Play(b, 1.0f, c.pitch);
        // The voice is found gone in the call after its last sounding frame, so a 4800-frame sound
        // returns 4801 and one is taken off. The limit of 20000 leaves room for the longest case,
        // 9600.
        EXPECT_EQ(FramesUntilSilent(m, 20000) - 1, c.expectedFrames) << "pitch " << c.pitch << " rate " << c.bufferRate;
    }
}

TEST(Mixer, AdvanceEndsVoicesWhereMixingWould) {
    SoundBuffer b = Constant(0.1f, 4800);
    Mixer m(RATE);
    m.Play(b, 1.0f, 2.0f);
    // At pitch 2 the 4800 samples last 2400 frames, so the voice must survive 2399 and end on the
    // next one.
    m.Advance(2399);
    EXPECT_EQ(m.PlayingVoices(), 1);
    m.Advance(1);
    EXPECT_EQ(m.PlayingVoices(), 0);
}

TEST(Mixer, AFullPoolStealsTheQuietestVoiceAndTheOldestAmongEquals) {
    struct Case {
        const char* name;
        std::vector<int> quiet;  // slots (by play order) played at 0.2 instead of 0.5
        int stolen;              // the play-order index that gives way to the 33rd sound
    };
    // In the last case the slots are listed as 12 then 5, yet 5 must go because it was played
    // earlier.
    const Case cases[] = {{"all equal: the oldest", {}, 0},
                          {"one quiet voice", {9}, 9},
                          {"two quiet voices: the older", {12, 5}, 5}};
    SoundBuffer b = Constant(0.01f, 10000);
    for (const Case& c : cases) {
        Mixer m(RATE);
        std::vector<uint32_t> ids;
        for (int i = 0; i < Mixer::VOICES; ++i) {
            const bool quiet = std::find(c.quiet.begin(), c.quiet.end(), i) != c.quiet.end();
            ids.push_back(m.Play(b, quiet ? 0.2f : 0.5f));
        }
        // Plays wait in the queue until a mix takes them, so this fills the pool before the
        // newcomer arrives.
        MixFrames(m, 4);
        const uint32_t newcomer = m.Play(b, 0.5f);
        MixFrames(m, 4);
        EXPECT_EQ(m.StolenVoices(), 1u) << c.name;
        EXPECT_TRUE(m.IsPlaying(newcomer)) << c.name;
        // All the other voices must still be playing, so the newcomer costs exactly one.
        for (int i = 0; i < Mixer::VOICES; ++i) EXPECT_EQ(m.IsPlaying(ids[i]), i != c.stolen) << c.name << ": voice " << i;
    }
}

TEST(Mixer, LoopingMusicIsStolenOnlyWhenNothingElseCanGo) {
    SoundBuffer music = Constant(0.01f, 100, RATE, AudioBus::Music, true), effect = Constant(0.01f, 10000);
    Mixer m(RATE);
    const uint32_t tune = m.Play(music, 0.05f);  // the quietest and the oldest
    for (int i = 1; i < Mixer::VOICES; ++i) m.Play(effect, 0.5f);
    MixFrames(m, 4);
    m.Play(effect, 0.5f);
    // The 10000-sample effects are still running after this, so the music has to outlast several
    // wraps while the pool stays full.
    MixFrames(m, 500);  // the music wraps around its 100 samples
    EXPECT_TRUE(m.IsPlaying(tune));
}

TEST(Mixer, NothingSoundsWhileMutedAndVolumesScaleTheirBus) {
    SoundBuffer effect = Constant(0.4f, 1000), music = Constant(0.2f, 1000, RATE, AudioBus::Music, true);
    Mixer m(RATE);
    m.SetMuted(true);
    m.Play(effect);
    m.Play(music);
    for (float s : MixFrames(m, 200)) EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(m.PlayingVoices(), 2) << "muted voices still run, so unmuting resumes them";
    m.SetMuted(false);
    // 0.4 from the effect plus 0.2 from the music. The 200 muted frames used up part of the
    // 1000-frame effect, and the later mixes stay within what is left.
    for (float s : MixFrames(m, 10)) EXPECT_FLOAT_EQ(s, 0.6f);
    m.SetMusicVolume(0.0f);
    for (float s : MixFrames(m, 10)) EXPECT_FLOAT_EQ(s, 0.4f);
    m.SetEffectsVolume(0.5f);
    m.SetMusicVolume(1.0f);
    // The effect at half volume gives 0.2 and the music at full volume 0.2. The total equals the
    // previous step's 0.4, but both buses now contribute.
    for (float s : MixFrames(m, 10)) EXPECT_FLOAT_EQ(s, 0.4f);
    m.SetMasterVolume(0.5f);
    for (float s : MixFrames(m, 10)) EXPECT_FLOAT_EQ(s, 0.2f);
}

TEST(Mixer, StopsAndAFullQueueNeverBlockTheGameThread) {
    SoundBuffer b = Constant(0.1f, 100000);
    Mixer m(RATE);
    int heard = 0;
    m.SetPlayListener([&](const SoundBuffer&, float, float) { ++heard; });
    const uint32_t first = m.Play(b);
    const uint32_t second = m.Play(b);
    // Requests take effect when a mix reads the queue, so a one-frame mix comes before the voices
    // are checked.
    MixFrames(m, 1);
    m.Stop(first);
    MixFrames(m, 1);
    EXPECT_FALSE(m.IsPlaying(first));
    EXPECT_TRUE(m.IsPlaying(second));
    m.StopAll();
    MixFrames(m, 1);
    EXPECT_EQ(m.PlayingVoices(), 0);

    // Without a mix in between, the queue fills; the rest are dropped and counted, not waited for.
    int accepted = 0;
    // Play returns 0 when the queue has no room, so the sum counts the accepted plays. Of QUEUE +
    // 50 attempts, the last 50 are dropped.
    for (int i = 0; i < Mixer::QUEUE + 50; ++i) accepted += m.Play(b) != 0;
    EXPECT_EQ(accepted, Mixer::QUEUE);
    EXPECT_EQ(m.DroppedCommands(), 50u);
    // The listener is told of dropped plays too: the two early ones, the QUEUE accepted and the 50
    // refused.
    EXPECT_EQ(heard, 2 + Mixer::QUEUE + 50);
    MixFrames(m, 1);
    // One mix takes in the whole queue, but the pool caps what plays at VOICES.
    EXPECT_EQ(m.PlayingVoices(), Mixer::VOICES);
    EXPECT_NE(m.Play(b), 0u) << "a mix empties the queue";
}
