#pragma once
// ASCII case conversion: every name the program compares without regard to case (file suffixes,
// format names, colour digits) is ASCII, and other bytes must pass through untouched.

#include <algorithm>
#include <string>
#include <string_view>

namespace vitrell::text {

[[nodiscard]] constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
[[nodiscard]] constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

[[nodiscard]] inline std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = ascii_lower(c);
    return lower;
}

[[nodiscard]] inline std::string ascii_upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = ascii_upper(c);
    return upper;
}

// Equal once ASCII letters are lower-cased; compares without making a copy of either text.
[[nodiscard]] constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace vitrell::text
