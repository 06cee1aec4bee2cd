/*
 * Describes the fields of a sound recipe, checks their values and renders the recipe to samples.
 * Render adds every note that is not a rest into one buffer, filters the sum and then scales it to
 * the recipe's volume; RenderNow keeps the result in m_buffer for later plays. Check works out
 * length and rendering cost with the same timing formulas as Render, so a change to the timing in
 * one must be made in the other.
 */
#include "engine/audio/Sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include <cstdio>

#include "engine/data/Codecs.h"

namespace Engine {

ENGINE_REGISTER(Sound) {
    t.Field("wave", &Sound::wave);
    t.Field("frequency", &Sound::frequency);
    t.Field("frequencySlide", &Sound::frequencySlide);
    t.Field("dutyCycle", &Sound::dutyCycle);
    t.Field("attack", &Sound::attack);
    t.Field("sustain", &Sound::sustain);
    t.Field("punch", &Sound::punch);
    t.Field("decay", &Sound::decay);
    t.Field("vibratoDepth", &Sound::vibratoDepth);
    t.Field("vibratoSpeed", &Sound::vibratoSpeed);
    t.Field("noise", &Sound::noise);
    t.Field("lowPass", &Sound::lowPass);
    t.Field("highPass", &Sound::highPass);
    t.Field("notes", &Sound::notes);
    t.Field("noteLength", &Sound::noteLength);
    t.Field("repeat", &Sound::repeat);
    t.Field("repeatGap", &Sound::repeatGap);
    t.Field("volume", &Sound::volume);
    t.Field("seed", &Sound::seed);
    t.Field("loop", &Sound::loop);
    t.Field("bus", &Sound::bus);
    t.Validate(&Sound::Check);
}

// Gives 0 for an empty or silent buffer, which Render tests for before dividing.
float SoundBuffer::Peak() const {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    return peak;
}

uint64_t SoundBuffer::Hash() const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint8_t byte) {
        h ^= byte;
        h *= 1099511628211ull;
    };
    for (float s : samples) {
        // Clamped first, since a larger value would not fit 16 bits. 0.5 becomes 16384 (0x4000)
        // and feeds in 0x00, then 0x40; the shifts keep that order on every platform.
        const auto q = static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        mix(static_cast<uint8_t>(q & 0xff));
        mix(static_cast<uint8_t>((q >> 8) & 0xff));
    }
    return h;
}

namespace {

std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

void Range(ValidationReport& r, const char* field, float value, float lo, float hi,
           const char* unit = "") {
    // Negated so that NaN, which fails both comparisons, is reported too.
    if (!(value >= lo && value <= hi))
        r.Error(field, "expected " + std::string(field) + " from " + Num(lo) + " to " + Num(hi) +
                           unit + ", got " + Num(value));
}

// Render takes any name it does not match for noise, so a new wave must be added there as well.
bool KnownWave(const std::string& w) {
    return w == "sine" || w == "square" || w == "triangle" || w == "saw" || w == "noise";
}

// The noise generator of a recipe: its own sequence from its own seed (xorshift32).
struct NoiseSource {
    uint32_t state;
    explicit NoiseSource(int seed)
        : state(static_cast<uint32_t>(seed) * 2654435761u + 0x9e3779b9u) {
        // Shifts and xors leave 0 at 0, so a zero state would give the same value for ever.
        if (state == 0) state = 1;
    }
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // state runs from 1 to 2^32 - 1, so the result lies between -1 and 1.
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// The shortest ramps an envelope gets, so that every sound starts and ends without a click.
constexpr float MIN_ATTACK = 0.002f;
// Render divides by both ramps, so neither minimum may be 0.
constexpr float MIN_DECAY = 0.005f;
// Seconds of note envelopes one recipe may render in all (overlapping notes count each).
constexpr double MAX_RENDERED_SECONDS = 120.0;

}  // namespace

// No test returns early, so one pass can report several problems; the cost estimate at the end
// therefore has to guard itself against values rejected further up.
void Sound::Check(const Sound& s, ValidationReport& r) {
    if (!KnownWave(s.wave))
        r.Error("wave",
                "expected wave \"sine\", \"square\", \"triangle\", \"saw\" or \"noise\", got \"" +
                    s.wave + "\"");
    Range(r, "frequency", s.frequency, 20.0f, 12000.0f, " Hz");
    Range(r, "frequencySlide", s.frequencySlide, -20.0f, 20.0f, " octaves per second");
    Range(r, "dutyCycle", s.dutyCycle, 0.05f, 0.95f);
    Range(r, "attack", s.attack, 0.0f, 10.0f, " s");
    Range(r, "sustain", s.sustain, 0.0f, 10.0f, " s");
    Range(r, "punch", s.punch, 0.0f, 1.0f);
    Range(r, "decay", s.decay, 0.0f, 10.0f, " s");
    // Tested on the raw values: the minimum ramps would still turn three zeros into 7 ms of sound.
    if (s.attack + s.sustain + s.decay <= 0.0f)
        r.Error("sustain", "a sound needs some length: attack, sustain and decay are all 0");
    Range(r, "vibratoDepth", s.vibratoDepth, 0.0f, 12.0f, " semitones");
    Range(r, "vibratoSpeed", s.vibratoSpeed, 0.0f, 50.0f, " Hz");
    Range(r, "noise", s.noise, 0.0f, 1.0f);
    if (s.lowPass != 0.0f) Range(r, "lowPass", s.lowPass, 20.0f, 20000.0f, " Hz (or 0 for off)");
    if (s.highPass != 0.0f) Range(r, "highPass", s.highPass, 20.0f, 20000.0f, " Hz (or 0 for off)");
    if (s.notes.size() > 256)
        r.Error("notes", "expected at most 256 notes, got " + std::to_string(s.notes.size()));
    // Anything at or below REST is a rest and passes. -60 lies above REST but below -48, so it is
    // an error.
    for (size_t i = 0; i < s.notes.size(); ++i)
        if (s.notes[i] > REST && !(s.notes[i] >= -48.0f && s.notes[i] <= 48.0f))
            r.Error("notes/" + std::to_string(i),
                    "expected a semitone offset from -48 to 48 (or -100 for a rest), got " +
                        Num(s.notes[i]));
    Range(r, "noteLength", s.noteLength, 0.0f, 10.0f, " s");
    if (s.repeat < 1 || s.repeat > 64)
        r.Error("repeat", "expected repeat from 1 to 64, got " + std::to_string(s.repeat));
    Range(r, "repeatGap", s.repeatGap, 0.0f, 10.0f, " s");
    Range(r, "volume", s.volume, 0.0f, 1.0f);
    if (s.bus != "effects" && s.bus != "music")
        r.Error("bus", "expected bus \"effects\" or \"music\", got \"" + s.bus + "\"");
    // A long sound is almost always a typing slip (seconds for milliseconds).
    const float noteSeconds = s.noteLength > 0 ? s.noteLength : s.attack + s.sustain + s.decay;
    // The gap counts after the last repeat too: 4 notes of 0.25 s and a 0.5 s gap, played twice,
    // give 2 * (1 + 0.5) = 3 s.
    const float total =
        s.repeat * (std::max<size_t>(1, s.notes.size()) * noteSeconds + s.repeatGap);
    if (total > 60.0f) r.Error("", "the sound lasts " + Num(total) + " s; at most 60 s");
    // What rendering costs is every note's whole envelope, however soon the next note starts: a
    // short sound of many long notes can take minutes to make. Counted as Render counts it.
    if (total <= 60.0f && s.repeat >= 1 && s.repeat <= 64 && s.notes.size() <= 256) {
        const double envelope = std::max(s.attack, MIN_ATTACK) + std::max(s.sustain, 0.0f) +
                                std::max(s.decay, MIN_DECAY);
        const double step = s.noteLength > 0 ? s.noteLength : envelope;
        const size_t count = std::max<size_t>(1, s.notes.size());
        const double cycle = count * step + s.repeatGap;
        const double length =
            s.loop ? s.repeat * cycle : (s.repeat - 1) * cycle + (count - 1) * step + envelope;
        double rendered = 0.0;
        // The guard above keeps this to 64 * 256 = 16384 rounds. Four 1 s envelopes 0.25 s apart
        // cost 4 s; as a loop of 1 s they are cut at its end and cost 1 + 0.75 + 0.5 + 0.25 = 2.5
        // s.
        for (int k = 0; k < s.repeat; ++k)
            for (size_t n = 0; n < count; ++n)
                if (s.notes.empty() || s.notes[n] > REST)
                    rendered += std::clamp(length - (k * cycle + n * step), 0.0, envelope);
        if (rendered > MAX_RENDERED_SECONDS)
            r.Error("", "the notes overlap into " + Num(rendered) +
                            " s of notes to render; at most " + Num(MAX_RENDERED_SECONDS) +
                            " s (shorter envelopes or fewer notes)");
    }
}

SoundBuffer Sound::Render(int sampleRate) const {
    SoundBuffer out;
    out.name = AssetPath();
    out.sampleRate = sampleRate;
    out.loop = loop;
    out.bus = bus == "music" ? AudioBus::Music : AudioBus::Effects;

    const double rate = sampleRate;
    const double att = std::max(attack, MIN_ATTACK), sus = std::max(sustain, 0.0f),
                 dec = std::max(decay, MIN_DECAY);
    const double envelope = att + sus + dec;
    const double step = noteLength > 0 ? noteLength : envelope;
    // No notes means one at offset 0, the plain frequency.
    const std::vector<float> sequence = notes.empty() ? std::vector<float>{0.0f} : notes;
    const double cycle = sequence.size() * step + repeatGap;
    // A looping sound keeps its whole cycle (so the loop keeps time); others stop after the last
    // note.
    const double lastStart = (repeat - 1) * cycle + (sequence.size() - 1) * step;
    // Two notes 0.1 s apart with a 0.15 s envelope last 0.25 s, or 0.2 s as a loop; there the last
    // tail is cut off, not wrapped to the start.
    const double length = loop ? repeat * cycle : lastStart + envelope;
    out.samples.assign(static_cast<size_t>(std::ceil(length * rate)), 0.0f);

    enum class Wave { Sine, Square, Triangle, Saw, Noise };
    const Wave shape = wave == "sine"       ? Wave::Sine
                       : wave == "square"   ? Wave::Square
                       : wave == "triangle" ? Wave::Triangle
                       : wave == "saw"      ? Wave::Saw
                                            : Wave::Noise;
    // One generator serves all notes in turn, so adding or removing a draw changes the noise of
    // everything after it.
    NoiseSource noiseSource(seed);
    constexpr double TAU = 2.0 * std::numbers::pi;
    for (int r = 0; r < repeat; ++r)
        for (size_t n = 0; n < sequence.size(); ++n) {
            if (sequence[n] <= REST) continue;
            const double start = r * cycle + n * step;
            // 12 semitones double the frequency: 440 Hz at -12 gives 220 Hz.
            const double base = frequency * std::exp2(sequence[n] / 12.0);
            const auto first = static_cast<size_t>(std::llround(start * rate));
            const auto count = static_cast<size_t>(envelope * rate);
            double phase = 0.0;
            float held = noiseSource.Next();  // the noise wave's sample-and-hold value
            for (size_t i = 0; i < count && first + i < out.samples.size(); ++i) {
                const double t = i / rate;
                // Most recipes hold their pitch: no power of two per sample for them.
                double f = frequencySlide != 0.0f ? base * std::exp2(frequencySlide * t) : base;
                if (vibratoDepth > 0)
                    f *= std::exp2(vibratoDepth * std::sin(TAU * vibratoSpeed * t) / 12.0);
                // A slide or vibrato can push the pitch beyond what the sample rate can carry; the
                // cap stays below half the rate, at 19845 Hz for 44100.
                f = std::clamp(f, 20.0, rate * 0.45);
                double value = 0.0;
                switch (shape) {
                    case Wave::Sine:
                        value = std::sin(TAU * phase);
                        break;
                    case Wave::Square:
                        value = phase < dutyCycle ? 1.0 : -1.0;
                        break;
                    case Wave::Triangle:
                        value = 1.0 - 4.0 * std::abs(phase - 0.5);
                        break;
                    case Wave::Saw:
                        value = 2.0 * phase - 1.0;
                        break;
                    case Wave::Noise:
                        value = held;
                        break;
                }
                if (noise > 0) value = (1.0 - noise) * value + noise * noiseSource.Next();
                double level;
                // Punch 0.5 starts the sustain at level 1.5 and fades to 1 by its end. With no
                // sustain the middle branch is never taken, and punch has no effect.
                if (t < att)
                    level = t / att;
                else if (t < att + sus)
                    level = 1.0 + punch * (1.0 - (t - att) / std::max(sus, 1e-9));
                else
                    level = std::max(0.0, 1.0 - (t - att - sus) / dec);
                out.samples[first + i] += static_cast<float>(value * level);
                // The phase is summed step by step, not computed from t, so a changing pitch bends
                // the wave without a jump.
                phase += f / rate;
                if (phase >= 1.0) {
                    phase -= std::floor(phase);
                    // The noise wave takes a new value once per period, so the frequency sets how
                    // coarse it is: at 441 Hz and 44100 about every 100 samples.
                    held = noiseSource.Next();
                }
            }
        }

    // One-pole filters over the whole sound.
    if (lowPass > 0) {
        // The share of the distance to the input that y covers per sample: about 0.133 for 1000 Hz
        // at 44100.
        const float a = static_cast<float>(
            1.0 - std::exp(-TAU * std::min<double>(lowPass, rate * 0.45) / rate));
        float y = 0.0f;
        for (float& s : out.samples) s = y += a * (s - y);
    }
    if (highPass > 0) {
        const float a = static_cast<float>(
            1.0 - std::exp(-TAU * std::min<double>(highPass, rate * 0.45) / rate));
        float low = 0.0f;
        for (float& s : out.samples) {
            // Follows the input as the low-pass does; subtracting it leaves the highs.
            low += a * (s - low);
            s -= low;
        }
    }
    // Scale to the recipe's volume: its loudest sample is `volume` (punch and overlapping notes
    // included).
    const float peak = out.Peak();
    // A sequence of rests alone leaves every sample at 0, with nothing to divide by. A peak of 1.6
    // and volume 0.4 give k = 0.25.
    if (peak > 0.0f) {
        const float k = volume / peak;
        for (float& s : out.samples) s *= k;
    }
    return out;
}

// Another call lets go of the old buffer, which then lives only while someone else shares it.
// Mixer voices hold plain pointers, so it must be kept alive as long as one still plays it.
void Sound::RenderNow() const {
    m_buffer = std::make_shared<const SoundBuffer>(Render(RENDER_RATE));
}

}  // namespace Engine
