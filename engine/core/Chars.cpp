#include "engine/core/Chars.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace Engine::detail {

namespace {

std::to_chars_result Put(char* first, char* last, const char* text, size_t length) {
    if (length > static_cast<size_t>(last - first)) return {last, std::errc::value_too_large};
    std::memcpy(first, text, length);
    return {first + length, std::errc()};
}

template <class T>
T ReadBack(const char* text) {
    if constexpr (std::is_same_v<T, float>)
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

// The shortest digits that read back as `v`, then the shorter of the fixed and the scientific
// way of writing them (fixed on a tie), as std::to_chars does without a format.
template <class T>
std::to_chars_result ShortestToChars(char* first, char* last, T v) {
    const bool negative = std::signbit(v);
    if (std::isnan(v)) return negative ? Put(first, last, "-nan", 4) : Put(first, last, "nan", 3);
    if (std::isinf(v)) return negative ? Put(first, last, "-inf", 4) : Put(first, last, "inf", 3);
    if (v == 0) return negative ? Put(first, last, "-0", 2) : Put(first, last, "0", 1);

    char sci[64];
    int digitsCount = 1;
    for (; digitsCount < std::numeric_limits<T>::max_digits10; ++digitsCount) {
        std::snprintf(sci, sizeof sci, "%.*e", digitsCount - 1, static_cast<double>(v));
        if (ReadBack<T>(sci) == v) break;
    }
    std::snprintf(sci, sizeof sci, "%.*e", digitsCount - 1, static_cast<double>(v));

    // sci is "[-]d[.ddd]e(+|-)XX": take the digits and the exponent apart.
    std::string digits;
    const char* p = sci + (negative ? 1 : 0);
    for (; *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    const int exponent = std::atoi(p + 1);

    std::string fixed = negative ? "-" : "";
    const int count = static_cast<int>(digits.size());
    if (exponent >= 0) {
        if (count <= exponent + 1) {
            // A whole number is written with all its digits, as printf's %.0f has them (not the
            // shortest digits padded with zeros).
            char whole[400];
            std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(v));
            fixed = whole;
        } else {
            fixed.append(digits, 0, static_cast<size_t>(exponent + 1));
            fixed += '.';
            fixed.append(digits, static_cast<size_t>(exponent + 1), std::string::npos);
        }
    } else {
        fixed += "0.";
        fixed.append(static_cast<size_t>(-exponent - 1), '0');
        fixed += digits;
    }
    const size_t sciLength = std::strlen(sci);
    if (fixed.size() <= sciLength) return Put(first, last, fixed.data(), fixed.size());
    return Put(first, last, sci, sciLength);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Case-insensitive match of `word` at [p, last).
bool Matches(const char* p, const char* last, const char* word) {
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(last - p) < n) return false;
    for (size_t i = 0; i < n; ++i)
        if ((p[i] | 0x20) != word[i]) return false;
    return true;
}

// Finds where the number's text ends (std::from_chars' general format): [-] then digits with an
// optional point and exponent, or inf, infinity, nan, nan(chars). Null when there is none.
const char* NumberEnd(const char* first, const char* last) {
    const char* p = first;
    if (p < last && *p == '-') ++p;
    if (Matches(p, last, "infinity")) return p + 8;
    if (Matches(p, last, "inf")) return p + 3;
    if (Matches(p, last, "nan")) {
        p += 3;
        if (p < last && *p == '(') {
            const char* q = p + 1;
            while (q < last &&
                   (IsDigit(*q) || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z') || *q == '_'))
                ++q;
            if (q < last && *q == ')') return q + 1;
        }
        return p;
    }
    int mantissaDigits = 0;
    while (p < last && IsDigit(*p)) ++p, ++mantissaDigits;
    if (p < last && *p == '.') {
        ++p;
        while (p < last && IsDigit(*p)) ++p, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return nullptr;
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        if (q < last && IsDigit(*q)) {
            while (q < last && IsDigit(*q)) ++q;
            p = q;
        }
    }
    return p;
}

template <class T>
std::from_chars_result PortableFrom(const char* first, const char* last, T& value) {
    const char* end = NumberEnd(first, last);
    if (!end) return {first, std::errc::invalid_argument};
    // strtod wants a terminated string, and reads no further than the text found above.
    char small[64];
    std::string large;
    const size_t length = static_cast<size_t>(end - first);
    const char* text = small;
    if (length < sizeof small) {
        std::memcpy(small, first, length);
        small[length] = '\0';
    } else {
        large.assign(first, end);
        text = large.c_str();
    }
    errno = 0;
    const T parsed = ReadBack<T>(text);
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0))
        return {end, std::errc::result_out_of_range};
    value = parsed;
    return {end, std::errc()};
}

}  // namespace

std::to_chars_result PortableToChars(char* first, char* last, float value) {
    return ShortestToChars(first, last, value);
}
std::to_chars_result PortableToChars(char* first, char* last, double value) {
    return ShortestToChars(first, last, value);
}
std::from_chars_result PortableFromChars(const char* first, const char* last, float& value) {
    return PortableFrom(first, last, value);
}
std::from_chars_result PortableFromChars(const char* first, const char* last, double& value) {
    return PortableFrom(first, last, value);
}

}  // namespace Engine::detail
