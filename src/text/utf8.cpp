/*
 * Decodes UTF-8 by hand, with one strict decoder behind the forward and backward lookups, the
 * repair of raw bytes and the escaping. Length 0 marks an ill-formed sequence, and each caller
 * decides what to do with it: valid_utf8 skips the consumed bytes, while the escaping passes a
 * single byte through. Counting does not decode; it counts the bytes that are not continuations.
 */
#include "text/utf8.hpp"

#include <algorithm>
#include <cstdint>

namespace vitrell::text {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

bool is_continuation(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

// Length of the well-formed sequence that starts at `at`, or 0 when none does; `consumed` is the
// length of the invalid prefix that one replacement character stands for.
CodePoint decode(std::string_view bytes, size_t at, size_t& consumed) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[at + i]); };
    const uint8_t lead = byte(0);
    // Even a byte that can start nothing counts as one, so the loop in valid_utf8 moves forward.
    consumed = 1;
    if (lead < 0x80) return {lead, 1};
    size_t length = 0;
    char32_t value = 0;
    uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return {};
    }
    for (size_t i = 1; i < length; ++i) {
        if (at + i >= bytes.size()) return {};
        const uint8_t next = byte(i);
        const bool fits = i == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
        if (!fits) return {};
        // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (next & 0x3F);
        // Raised only after the byte has fitted, so in E2 82 41 the replacement covers two bytes
        // and the 41 is decoded afresh as "A".
        consumed = i + 1;
    }
    return {value, length};
}

}  // namespace

CodePoint decode_utf8_at(std::string_view text, size_t at) {
    size_t consumed = 0;
    return decode(text, at, consumed);
}

CodePoint decode_last_utf8(std::string_view text) {
    if (text.empty()) return {};
    // Steps back over at most three continuation bytes, as a sequence has no more than four bytes.
    size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && is_continuation(text[start])) --start;
    const CodePoint last = decode_utf8_at(text, start);
    // The sequence must reach the very end: for "a" followed by a stray 0x80, decoding finds "a"
    // with length 1 where 2 is needed, so nothing is returned.
    return last.length == text.size() - start ? last : CodePoint{};
}

size_t code_point_count(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !is_continuation(c); }));
}

std::string valid_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    size_t at = 0;
    while (at < bytes.size()) {
        size_t consumed = 0;
        const CodePoint point = decode(bytes, at, consumed);
        if (point.length > 0) {
            text.append(bytes.substr(at, point.length));
            at += point.length;
        } else {
            text.append(REPLACEMENT);
            at += consumed;
        }
    }
    return text;
}

std::string escaped_control_characters(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const CodePoint point = decode_utf8_at(text, at);
        const size_t length = point.length > 0 ? point.length : 1;  // a stray byte passes as it is
        const char32_t c = point.value;
        // An ill-formed byte decodes to value 0, so without the length test it would be escaped as
        // a NUL.
        const bool control = point.length > 0 && (c < 0x20 || (c >= 0x7F && c <= 0x9F));
        if (!control) {
            escaped.append(text.substr(at, length));
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\t') {
            escaped += "\\t";
        } else {
            escaped += c < 0x80 ? "\\x" : "\\u00";
            escaped += HEX[c >> 4];
            escaped += HEX[c & 0xF];
        }
        at += length;
    }
    return escaped;
}

}  // namespace vitrell::text
