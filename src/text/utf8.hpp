#pragma once
// UTF-8 as the program meets it: decoding one character, counting characters, and making raw
// bytes (another program's output) safe to show.

#include <cstddef>
#include <string>
#include <string_view>

namespace vitrell::text {

struct CodePoint {
    char32_t value = 0;
    size_t length = 0;  // 0 when no well-formed UTF-8 sequence starts there
};

// The character whose well-formed sequence starts at `at` (< text.size()): no overlong forms, no
// surrogates, nothing above U+10FFFF.
[[nodiscard]] CodePoint decode_utf8_at(std::string_view text, size_t at);

// The character whose well-formed sequence ends the text; length 0 when none does.
[[nodiscard]] CodePoint decode_last_utf8(std::string_view text);

// Characters of well-formed text; each byte that starts no sequence counts as one.
[[nodiscard]] size_t code_point_count(std::string_view text);

// The text with every control character (C0, DEL, C1) written out as an escape: "\n", "\r", "\t",
// "\x1B" or "\u0085". A file name shown this way cannot break a log line or pose as another.
[[nodiscard]] std::string escaped_control_characters(std::string_view text);

// Copies valid UTF-8 unchanged and replaces each maximal invalid subsequence with U+FFFD, the way
// browsers decode: a truncated sequence gives one replacement, a stray byte one each.
[[nodiscard]] std::string valid_utf8(std::string_view bytes);

}  // namespace vitrell::text
