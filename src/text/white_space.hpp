#pragma once
// White space around typed values: ASCII blanks, and the Unicode ones a Chinese input method
// readily types (U+3000).

#include <string_view>

namespace vitrell::text {

[[nodiscard]] constexpr bool is_ascii_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The characters that count as white space, ASCII and Unicode alike.
[[nodiscard]] constexpr bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// `text` without the white space around it (ASCII and Unicode blanks); a sequence that is not
// well-formed UTF-8 stops the trimming and is kept as it is.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

// `text` without the white space at its end, the same way.
[[nodiscard]] std::string_view trim_trailing_white_space(std::string_view text);

// `text` without the ASCII blanks (space, \t \n \v \f \r) around it.
[[nodiscard]] std::string_view trim_ascii_white_space(std::string_view text);

}  // namespace vitrell::text
