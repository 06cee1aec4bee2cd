// The portable float text conversions against the standard library's (which this build has):
// the same text out, the same values, ends and errors in.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Chars.h"

namespace {

// Runs the engine's portable number-to-text and text-to-number routines beside the standard
// library's and demands identical results. PortableText and StdText each write one value into a
// local buffer, and ExpectSameText compares the two over the list from Values. ExpectSameReading
// goes the other way for one text and is fed both hand-picked strings and StdText's output. The
// last test leaves the detail functions and checks that the engine's own ToChars and FromChars
// agree with each other.
template <class T>
std::string PortableText(T v) {
    char buf[64];
    auto [end, ec] = Engine::detail::PortableToChars(buf, buf + sizeof buf, v);
    EXPECT_EQ(ec, std::errc());
    return std::string(buf, end);
}

template <class T>
std::string StdText(T v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    EXPECT_EQ(ec, std::errc());
    return std::string(buf, end);
}

template <class T>
std::vector<T> Values() {
    // The whole numbers here are constants that float holds exactly, up to 16777216 = 2^24; the
    // braced list needs that, since an int constant that float can't hold exactly is a narrowing
    // error. For double, an entry such as 0.1f widens to the float's value, not to 0.1, and so
    // gives a long text.
    std::vector<T> v = {0,
                        -0.0f,
                        1,
                        -1,
                        0.1f,
                        0.5f,
                        1.0f / 3.0f,
                        2.5f,
                        100,
                        1e20f,
                        1e-5f,
                        0.0001f,
                        123456,
                        1234567,
                        1e7f,
                        16777216,
                        3.14159f,
                        -2.75f,
                        60,
                        1.0f / 60.0f,
                        std::numeric_limits<T>::max(),
                        std::numeric_limits<T>::min(),
                        std::numeric_limits<T>::lowest(),
                        std::numeric_limits<T>::denorm_min(),
                        std::numeric_limits<T>::infinity(),
                        -std::numeric_limits<T>::infinity()};
    // The fixed seed repeats the same values on each run of a build, so a failure can be
    // reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    // These powers keep each product finite and normal: a float stays below 1e31, far under its
    // limit of about 3.4e38, and a double stays near 1e200 at most. The extremes come from the
    // limits listed above.
    std::uniform_int_distribution<int> exponent(std::is_same_v<T, float> ? -30 : -200,
                                                std::is_same_v<T, float> ? 30 : 200);
    for (int i = 0; i < 3000; ++i)
        v.push_back(
            static_cast<T>(mantissa(rng) * std::pow(10.0, exponent(rng)) * (i % 2 ? -1 : 1)));
    return v;
}

template <class T>
void ExpectSameText() {
    // Comparing text also tells -0 from 0, which == on the values would not.
    for (T v : Values<T>()) EXPECT_EQ(PortableText(v), StdText(v)) << "value " << StdText(v);
}

TEST(Chars, PortableToCharsWritesWhatTheStandardWrites) {
    ExpectSameText<float>();
    ExpectSameText<double>();
    // NaN stays out of Values because the read-back test compares its entries with ==, which a NaN
    // fails even against itself.
    EXPECT_EQ(PortableText(std::numeric_limits<float>::quiet_NaN()), "nan");
}

// The shortest text, "0.125", takes five characters and the buffer has three. As with
// std::to_chars, the returned end must then be the end of the buffer, not the place where writing
// stopped.
TEST(Chars, PortableToCharsReportsATooSmallBuffer) {
    char buf[3];
    auto [end, ec] = Engine::detail::PortableToChars(buf, buf + sizeof buf, 0.125f);
    EXPECT_EQ(ec, std::errc::value_too_large);
    EXPECT_EQ(end, buf + sizeof buf);
}

template <class T>
void ExpectSameReading(const std::string& text) {
    // Both outputs start from the same -7, so if one reader stores a value on a failed read and
    // the other leaves its output alone, the final comparison catches it.
    T ours = T(-7), theirs = T(-7);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto a = Engine::detail::PortableFromChars(first, last, ours);
    auto b = std::from_chars(first, last, theirs);
    EXPECT_EQ(a.ec, b.ec) << '"' << text << '"';
    // Offsets from the start show how much text was consumed. For "2.5ex" the number ends at
    // offset 3, because an exponent without digits is not part of it.
    EXPECT_EQ(a.ptr - first, b.ptr - first) << '"' << text << '"';
    // NaN is never equal to itself, so it needs its own check.
    if (std::isnan(theirs))
        EXPECT_TRUE(std::isnan(ours)) << '"' << text << '"';
    else
        EXPECT_EQ(ours, theirs) << '"' << text << '"';
}

TEST(Chars, PortableFromCharsReadsWhatTheStandardReads) {
    // Besides plain numbers the list holds unfinished exponents, a leading space and plus sign,
    // which std::from_chars does not accept, special names in mixed case and cut short, and
    // magnitudes out of range. "3.4028236e38" lies just past the largest float but fits a double,
    // so the two types must answer differently.
    const std::vector<std::string> texts = {"0",
                                            "-0",
                                            "1",
                                            "-1",
                                            "0.5",
                                            ".5",
                                            "5.",
                                            "1e3",
                                            "1E3",
                                            "1e+3",
                                            "1e-3",
                                            "2.5e",
                                            "2.5e+",
                                            "2.5ex",
                                            "1x",
                                            "0x1p3",
                                            "  1",
                                            "+1",
                                            "-",
                                            "",
                                            ".",
                                            "e5",
                                            "inf",
                                            "-inf",
                                            "INF",
                                            "infinity",
                                            "Infinity",
                                            "infin",
                                            "nan",
                                            "NaN",
                                            "nan(123)",
                                            "nan(",
                                            "1e400",
                                            "-1e400",
                                            "1e-400",
                                            "3.4028236e38",
                                            "123456789012345678901234567890",
                                            "0.1000000000000000055511151231257827",
                                            "1,5",
                                            "7 8",
                                            "00012",
                                            "1.5.5",
                                            "-.5e-2"};
    for (const std::string& t : texts) {
        ExpectSameReading<float>(t);
        ExpectSameReading<double>(t);
    }
    // The texts come from the standard writer, so a mistake in the portable writer can't cancel
    // out one in the portable reader.
    for (float v : Values<float>()) ExpectSameReading<float>(StdText(v));
    for (double v : Values<double>()) ExpectSameReading<double>(StdText(v));
}

TEST(Chars, TheEngineCallsReadBackWhatTheyWrite) {
    for (float v : Values<float>()) {
        char buf[64];
        auto [end, ec] = Engine::ToChars(buf, buf + sizeof buf, v);
        ASSERT_EQ(ec, std::errc());
        float back = 0.0f;
        auto r = Engine::FromChars(buf, end, back);
        EXPECT_EQ(r.ec, std::errc());
        // The reader must consume the whole text; stopping early could still give a plausible
        // value.
        EXPECT_EQ(r.ptr, end);
        EXPECT_EQ(back, v);
    }
    int n = 0;
    const char text[] = "-42";
    // The length of 3 leaves out the terminating null, so the integer reader sees just the sign
    // and the digits.
    EXPECT_EQ(Engine::FromChars(text, text + 3, n).ec, std::errc());
    EXPECT_EQ(n, -42);
}

}  // namespace
