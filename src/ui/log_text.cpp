#include "ui/log_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vitrell::ui {

namespace {

// Every code point that Unicode counts as white space (plus the ASCII information separators,
// which Tcl and most string libraries treat the same way).
bool is_space(char32_t c) {
    static constexpr std::array<char32_t, 13> others = {0x85,   0xA0,   0x1680, 0x2028, 0x2029,
                                                        0x202F, 0x205F, 0x3000, 0x1C,   0x1D,
                                                        0x1E,   0x1F,   0x20};
    if (c >= 0x09 && c <= 0x0D) return true;
    if (c >= 0x2000 && c <= 0x200A) return true;
    return std::find(others.begin(), others.end(), c) != others.end();
}

size_t sequence_length(uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;  // a continuation byte or an invalid lead
}

// The last code point of `text` and its length in bytes; {U+FFFD, 1} for a stray byte.
std::pair<char32_t, size_t> last_code_point(std::string_view text) {
    size_t start = text.size() - 1;
    size_t steps = 0;
    while (start > 0 && steps < 3 && (static_cast<uint8_t>(text[start]) & 0xC0) == 0x80) {
        --start;
        ++steps;
    }
    const auto lead = static_cast<uint8_t>(text[start]);
    const size_t length = text.size() - start;
    if (sequence_length(lead) != length) return {0xFFFD, 1};
    if (length == 1) return {lead, 1};
    char32_t value = lead & (0x7F >> length);
    for (size_t i = start + 1; i < text.size(); ++i) {
        value = (value << 6) | (static_cast<uint8_t>(text[i]) & 0x3F);
    }
    return {value, length};
}

}  // namespace

std::string_view strip_trailing_whitespace(std::string_view text) {
    while (!text.empty()) {
        const auto [code_point, length] = last_code_point(text);
        if (!is_space(code_point)) break;
        text.remove_suffix(length);
    }
    return text;
}

}  // namespace vitrell::ui
