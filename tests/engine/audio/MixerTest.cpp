// The mixer: voices sum with headroom and the limiter holds them under its ceiling, copies of one
// sound that start together merge, pitch sets a sound's length, the quietest oldest voice gives
// way when the pool is full, volumes and mute, and a full command queue.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/Mixer.h"

#include <random>

using namespace Engine;

namespace {

constexpr int RATE = 48000;

SoundBuffer Constant(float value, size_t length, int rate = RATE, AudioBus bus = AudioBus::Effects,
                     bool loop = false) {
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

// `count` sounds that differ (so none merges with another), each a constant `value`.
std::vector<SoundBuffer> Distinct(int count, float value, size_t length,
                                  AudioBus bus = AudioBus::Effects) {
    std::vector<SoundBuffer> out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out.push_back(Constant(value, length, RATE, bus));
    return out;
}

constexpr float H = Mixer::HEADROOM;

}  // namespace

TEST(Mixer, VoicesSumWithHeadroomAndNeverPassTheCeiling) {
    Mixer m(RATE);
    SoundBuffer a = Constant(0.2f, 100), b = Constant(0.3f, 100);
    m.Play(a);
    m.Play(b, 0.5f);
    for (float s : MixFrames(m, 10)) EXPECT_FLOAT_EQ(s, (0.2f + 0.15f) * H);

    // Every voice at full scale in phase: a plain sum would reach 32 x the headroom.
    for (float sign : {1.0f, -1.0f}) {
        std::vector<SoundBuffer> loud = Distinct(Mixer::VOICES, sign, 1000);
        Mixer full(RATE);
        for (const SoundBuffer& l : loud) full.Play(l);
        for (float s : MixFrames(full, 100)) {
            EXPECT_LE(std::abs(s), Limiter::CEILING) << sign;
            EXPECT_GT(std::abs(s), Limiter::CEILING - 1e-4f) << "held at the ceiling, not below it";
        }
    }
}

TEST(Limiter, HoldsEveryPeakUnderTheCeilingAndRecoversAfterIt) {
    constexpr int R = 22050;
    // Quiet signals pass untouched.
    {
        Limiter l(R);
        for (float x : {0.0f, 0.1f, -0.4f, 0.84f, -0.84f}) EXPECT_EQ(l.Process(x), x) << x;
        EXPECT_EQ(l.Gain(), 1.0f);
    }
    // A burst far above the ceiling: no sample passes it, and the burst's shape is kept (scaled,
    // not squared off) once the gain has settled.
    {
        Limiter l(R);
        float peak = 0.0f;
        for (int i = 0; i < R / 10; ++i) {
            const float x = 6.0f * std::sin(static_cast<float>(i) * 0.05f);
            const float y = l.Process(x);
            peak = std::max(peak, std::abs(y));
            EXPECT_LE(std::abs(y), Limiter::CEILING) << i;
        }
        EXPECT_GT(peak, Limiter::CEILING - 0.01f);
        EXPECT_LT(l.Gain(), 0.2f) << "about the ceiling over the burst's peak of 6";
        // Silence after it: the gain comes back up over the release time, not at once.
        for (int i = 0; i < static_cast<int>(Limiter::RELEASE_SECONDS * R * 0.5f); ++i)
            l.Process(0.0f);
        EXPECT_LT(l.Gain(), 0.7f) << "recovered too fast: the mix would pump";
        for (int i = 0; i < static_cast<int>(Limiter::RELEASE_SECONDS * R * 5.0f); ++i)
            l.Process(0.0f);
        EXPECT_GT(l.Gain(), 0.99f) << "never recovered";
    }
    // Random input over a huge range, with NaN and infinities among it.
    {
        Limiter l(R);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> level(-40.0f, 40.0f);
        for (int i = 0; i < 200000; ++i) {
            float x = level(rng) * (i % 7 == 0 ? 1.0f : 0.01f);
            if (i % 997 == 0) x = std::nanf("");
            if (i % 1009 == 0) x = -INFINITY;
            const float y = l.Process(x);
            ASSERT_LE(std::abs(y), Limiter::CEILING) << i << ": " << x;
            if (!std::isfinite(x)) {
                ASSERT_EQ(y, 0.0f);
            }
        }
    }
}

TEST(Mixer, CopiesOfOneSoundThatStartTogetherMergeIntoAFullerOne) {
    struct Case {
        const char* name;
        int plays;            // of one sound in the same mix
        int expectedVoices;   // voices sounding
        float expectedLevel;  // of the mix, before headroom, for a sound of 0.1 at volume 0.5
    };
    const float v = 0.5f, x = 0.1f;
    const Case cases[] = {
        {"one copy", 1, 1, x * v},
        {"two copies play as two", Mixer::MAX_TOGETHER, 2, 2 * x * v},
        {"a third joins the youngest, a little louder", 3, 2,
         x * v + x * v * (1 + Mixer::MERGE_STEP)},
        {"many join, up to the cap", 30, 2, x * v + x * v * Mixer::MERGE_CAP},
    };
    for (const Case& c : cases) {
        Mixer m(RATE);
        SoundBuffer b = Constant(x, 10000);
        for (int i = 0; i < c.plays; ++i) m.Play(b, v);
        const auto out = MixFrames(m, 4);
        EXPECT_EQ(m.PlayingVoices(), c.expectedVoices) << c.name;
        EXPECT_EQ(m.MergedPlays(), static_cast<uint64_t>(c.plays - c.expectedVoices)) << c.name;
        EXPECT_NEAR(out[0], c.expectedLevel * H, 1e-6f) << c.name;
    }
    // Plays a little apart are copies of their own; so are two different sounds at once.
    Mixer m(RATE);
    SoundBuffer b = Constant(x, 100000), other = Constant(x, 100000);
    for (int i = 0; i < 3; ++i) {
        m.Play(b, v);
        MixFrames(m, static_cast<int>(Mixer::TOGETHER_SECONDS * RATE) + 1);
    }
    for (int i = 0; i < 3; ++i) m.Play(other, v);
    MixFrames(m, 1);
    EXPECT_EQ(m.PlayingVoices(), 3 + Mixer::MAX_TOGETHER);
    EXPECT_EQ(m.MergedPlays(), 1u);
}

TEST(Mixer, PitchAndTheBuffersRateSetHowLongASoundPlays) {
    struct Case {
        float pitch;
        int bufferRate;
        int expectedFrames;  // output frames for a 4800-sample buffer at 48 kHz output
    };
    const Case cases[] = {{1.0f, RATE, 4800},
                          {2.0f, RATE, 2400},
                          {0.5f, RATE, 9600},
                          {1.0f, RATE / 2, 9600},
                          {1.5f, RATE, 3200}};
    for (const Case& c : cases) {
        Mixer m(RATE);
        SoundBuffer b = Constant(0.1f, 4800, c.bufferRate);
        m.Play(b, 1.0f, c.pitch);
        EXPECT_EQ(FramesUntilSilent(m, 20000) - 1, c.expectedFrames)
            << "pitch " << c.pitch << " rate " << c.bufferRate;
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
    const Case cases[] = {{"all equal: the oldest", {}, 0},
                          {"one quiet voice", {9}, 9},
                          {"two quiet voices: the older", {12, 5}, 5}};
    std::vector<SoundBuffer> b = Distinct(Mixer::VOICES + 1, 0.01f, 10000);
    for (const Case& c : cases) {
        Mixer m(RATE);
        std::vector<uint32_t> ids;
        for (int i = 0; i < Mixer::VOICES; ++i) {
            const bool quiet = std::find(c.quiet.begin(), c.quiet.end(), i) != c.quiet.end();
            ids.push_back(m.Play(b[i], quiet ? 0.2f : 0.5f));
        }
        MixFrames(m, 4);
        const uint32_t newcomer = m.Play(b[Mixer::VOICES], 0.5f);
        MixFrames(m, 4);
        EXPECT_EQ(m.StolenVoices(), 1u) << c.name;
        EXPECT_TRUE(m.IsPlaying(newcomer)) << c.name;
        for (int i = 0; i < Mixer::VOICES; ++i)
            EXPECT_EQ(m.IsPlaying(ids[i]), i != c.stolen) << c.name << ": voice " << i;
    }
}

TEST(Mixer, LoopingMusicIsStolenOnlyWhenNothingElseCanGo) {
    SoundBuffer music = Constant(0.01f, 100, RATE, AudioBus::Music, true);
    std::vector<SoundBuffer> effect = Distinct(Mixer::VOICES, 0.01f, 10000);
    Mixer m(RATE);
    const uint32_t tune = m.Play(music, 0.05f);  // the quietest and the oldest
    for (int i = 1; i < Mixer::VOICES; ++i) m.Play(effect[i], 0.5f);
    MixFrames(m, 4);
    m.Play(effect[0], 0.5f);
    MixFrames(m, 500);  // the music wraps around its 100 samples
    EXPECT_TRUE(m.IsPlaying(tune));
}

TEST(Mixer, NothingSoundsWhileMutedAndVolumesScaleTheirBus) {
    SoundBuffer effect = Constant(0.4f, 1000),
                music = Constant(0.2f, 1000, RATE, AudioBus::Music, true);
    Mixer m(RATE);
    m.SetMuted(true);
    m.Play(effect);
    m.Play(music);
    for (float s : MixFrames(m, 200)) EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(m.PlayingVoices(), 2) << "muted voices still run, so unmuting resumes them";
    m.SetMuted(false);
    for (float s : MixFrames(m, 10)) EXPECT_FLOAT_EQ(s, 0.6f * H);
    m.SetMusicVolume(0.0f);
    for (float s : MixFrames(m, 10)) EXPECT_FLOAT_EQ(s, 0.4f * H);
    m.SetEffectsVolume(0.5f);
    m.SetMusicVolume(1.0f);
    for (float s : MixFrames(m, 10)) EXPECT_FLOAT_EQ(s, 0.4f * H);
    m.SetMasterVolume(0.5f);
    for (float s : MixFrames(m, 10)) EXPECT_FLOAT_EQ(s, 0.2f * H);
}

TEST(Mixer, StopsAndAFullQueueNeverBlockTheGameThread) {
    SoundBuffer b = Constant(0.1f, 100000);
    Mixer m(RATE);
    int heard = 0;
    m.SetPlayListener([&](const SoundBuffer&, float, float) { ++heard; });
    const uint32_t first = m.Play(b);
    const uint32_t second = m.Play(b);
    MixFrames(m, 1);
    m.Stop(first);
    MixFrames(m, 1);
    EXPECT_FALSE(m.IsPlaying(first));
    EXPECT_TRUE(m.IsPlaying(second));
    m.StopAll();
    MixFrames(m, 1);
    EXPECT_EQ(m.PlayingVoices(), 0);

    // Without a mix in between, the queue fills; the rest are dropped and counted, not waited for.
    std::vector<SoundBuffer> many = Distinct(Mixer::QUEUE + 50, 0.001f, 1000);
    int accepted = 0;
    for (const SoundBuffer& one : many) accepted += m.Play(one) != 0;
    EXPECT_EQ(accepted, Mixer::QUEUE);
    EXPECT_EQ(m.DroppedCommands(), 50u);
    EXPECT_EQ(heard, 2 + Mixer::QUEUE + 50);
    MixFrames(m, 1);
    EXPECT_EQ(m.PlayingVoices(), Mixer::VOICES);
    EXPECT_NE(m.Play(b), 0u) << "a mix empties the queue";
}
