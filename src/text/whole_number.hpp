#pragma once
// Whole numbers read from text, saturating at the ends of long long instead of failing.

#include <optional>
#include <string_view>

namespace vitrell::text {

// Reads text the way a Tk integer variable does: a whole number (decimal, 0x, 0o or 0b), or a
// decimal number truncated toward zero, with a sign and ASCII blanks around it allowed; nothing
// for anything else (an empty text included).
[[nodiscard]] std::optional<long long> read_whole_number(std::string_view text);

// Only decimal digits with an optional sign, ASCII blanks around them allowed; nothing otherwise.
[[nodiscard]] std::optional<long long> read_decimal_integer(std::string_view text);

}  // namespace vitrell::text
