#pragma once
// Whole numbers read from text, saturating at the ends of long long instead of failing.

#include <optional>
#include <string_view>

namespace vitrell::text {

// The value of a digit in any base up to 16 (either case of letter), or -1 for any other character.
[[nodiscard]] constexpr int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The run of decimal digits at the front of `rest`, taken off it; empty when there is none.
[[nodiscard]] std::string_view take_decimal_digits(std::string_view& rest);

// Reads text the way a Tk integer variable does: a whole number (decimal, 0x, 0o or 0b), or a
// decimal number truncated toward zero, with a sign and ASCII blanks around it allowed; nothing
// for anything else (an empty text included).
[[nodiscard]] std::optional<long long> read_whole_number(std::string_view text);

// Only decimal digits with an optional sign, ASCII blanks around them allowed; nothing otherwise.
[[nodiscard]] std::optional<long long> read_decimal_integer(std::string_view text);

}  // namespace vitrell::text
