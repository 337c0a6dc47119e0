#include "engine/utf8_text.hpp"

#include <cstdint>

namespace vitrell {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Length of the well-formed sequence that starts at `at`, or 0 when none does; `*consumed` is the
// length of the invalid prefix that one replacement character stands for.
size_t sequence_length(std::string_view bytes, size_t at, size_t* consumed) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[at + i]); };
    const uint8_t lead = byte(0);
    *consumed = 1;
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if (at + i >= bytes.size()) return 0;
        const uint8_t next = byte(i);
        const bool fits = i == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
        if (!fits) return 0;
        *consumed = i + 1;
    }
    return length;
}

}  // namespace

std::string valid_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    size_t at = 0;
    while (at < bytes.size()) {
        size_t consumed = 0;
        const size_t length = sequence_length(bytes, at, &consumed);
        if (length > 0) {
            text.append(bytes.substr(at, length));
            at += length;
        } else {
            text.append(REPLACEMENT);
            at += consumed;
        }
    }
    return text;
}

}  // namespace vitrell
