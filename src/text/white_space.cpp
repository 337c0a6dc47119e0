/*
 * Trims by narrowing a view, so nothing is copied and the result lives only as long as the
 * caller's text. The Unicode versions decode one character per step, from the front or the back.
 */
#include "text/white_space.hpp"

#include "text/utf8.hpp"

namespace vitrell::text {

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const CodePoint first = decode_utf8_at(text, 0);
        if (first.length == 0 || !is_white_space(first.value)) break;
        // Removes the character whole, three bytes for U+3000.
        text.remove_prefix(first.length);
    }
    return trim_trailing_white_space(text);
}

std::string_view trim_trailing_white_space(std::string_view text) {
    while (!text.empty()) {
        const CodePoint last = decode_last_utf8(text);
        if (last.length == 0 || !is_white_space(last.value)) break;
        text.remove_suffix(last.length);
    }
    return text;
}

// Testing single bytes is enough, because the bytes of a longer UTF-8 character are all 0x80 or
// above and never match a blank.
std::string_view trim_ascii_white_space(std::string_view text) {
    while (!text.empty() && is_ascii_white_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_ascii_white_space(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace vitrell::text
