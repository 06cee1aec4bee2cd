#pragma once
// Numbers to and from text, locale-free, with std::to_chars / std::from_chars' contract for
// every standard library the engine is built with. Some (libc++ 14) have only the integer
// overloads; for floating point those get the portable versions below, which give the same
// results: the shortest text that reads back as the same value, and the same accepted syntax.

#include <charconv>
#include <system_error>
#include <type_traits>

namespace Engine {

namespace detail {
// The portable floating-point versions (used where the library has none; tested everywhere).
std::to_chars_result PortableToChars(char* first, char* last, float value);
std::to_chars_result PortableToChars(char* first, char* last, double value);
std::from_chars_result PortableFromChars(const char* first, const char* last, float& value);
std::from_chars_result PortableFromChars(const char* first, const char* last, double& value);
}  // namespace detail

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
inline constexpr bool STD_FLOAT_CHARS = true;
#else
inline constexpr bool STD_FLOAT_CHARS = false;
#endif

// Shortest round-trip text of a float or double; integers as std::to_chars writes them.
template <class T>
std::to_chars_result ToChars(char* first, char* last, T value) {
    if constexpr (std::is_floating_point_v<T>) {
        if constexpr (STD_FLOAT_CHARS)
            return std::to_chars(first, last, value);
        else
            return detail::PortableToChars(first, last, value);
    } else {
        return std::to_chars(first, last, value);
    }
}

// Reads a number as std::from_chars does (no leading space or '+', no hexadecimal floats).
template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
    if constexpr (std::is_floating_point_v<T>) {
        if constexpr (STD_FLOAT_CHARS)
            return std::from_chars(first, last, value);
        else
            return detail::PortableFromChars(first, last, value);
    } else {
        return std::from_chars(first, last, value);
    }
}

}  // namespace Engine
