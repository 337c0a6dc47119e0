#include "batch/run_options.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>

namespace vitrell::batch {

namespace {

struct CodePoint {
    char32_t value = 0;
    size_t length = 0;  // 0 when the bytes are not a well-formed UTF-8 sequence
};

CodePoint decode_utf8_at(std::string_view text, size_t pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) return {lead, 1};
    if ((lead & 0xE0) == 0xC0) { length = 2; value = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; value = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; value = lead & 0x07; }
    else return {};
    if (pos + length > text.size()) return {};
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return {};
        value = (value << 6) | (byte(pos + i) & 0x3F);
    }
    return {value, length};
}

// The characters that count as white space around a typed value, ASCII and Unicode alike (a
// Chinese input method readily types U+3000).
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

size_t code_point_count(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Magnitudes saturate at 2^63, which is enough for either sign of a long long.
constexpr uint64_t MAGNITUDE_CAP = uint64_t{1} << 63;

uint64_t push_digit(uint64_t value, int base, int digit) {
    const uint64_t b = static_cast<uint64_t>(base);
    const uint64_t d = static_cast<uint64_t>(digit);
    if (value > (MAGNITUDE_CAP - d) / b) return MAGNITUDE_CAP;
    return value * b + d;
}

// Digits of one base, at least one: 0x1f, 0o17, 0b101 or plain decimal.
std::optional<uint64_t> read_integer_magnitude(std::string_view text) {
    int base = 10;
    if (text.size() >= 2 && text[0] == '0') {
        switch (text[1]) {
            case 'x': case 'X': base = 16; break;
            case 'o': case 'O': base = 8; break;
            case 'b': case 'B': base = 2; break;
            default: break;
        }
        if (base != 10) text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        const int digit = digit_value(c);
        if (digit < 0 || digit >= base) return std::nullopt;
        value = push_digit(value, base, digit);
    }
    return value;
}

std::string_view take_decimal_digits(std::string_view& text) {
    size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
    const std::string_view digits = text.substr(0, n);
    text.remove_prefix(n);
    return digits;
}

// A decimal number such as 12.9, .5, 5. or 1e2, truncated toward zero. Worked out on the
// digits themselves, so no rounding of a binary fraction can push 12.9999 up to 13.
std::optional<uint64_t> read_truncated_decimal_magnitude(std::string_view text) {
    const std::string_view whole = take_decimal_digits(text);
    std::string_view fraction;
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        fraction = take_decimal_digits(text);
    }
    if (whole.empty() && fraction.empty()) return std::nullopt;
    long long exponent = 0;
    if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
        text.remove_prefix(1);
        bool negative = false;
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            negative = text.front() == '-';
            text.remove_prefix(1);
        }
        const std::string_view digits = take_decimal_digits(text);
        if (digits.empty()) return std::nullopt;
        for (const char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000LL);
        if (negative) exponent = -exponent;
    }
    if (!text.empty()) return std::nullopt;

    // The whole part is the first (whole digits + exponent) digits of all the digits.
    const std::string digits = std::string(whole) + std::string(fraction);
    const long long whole_length = static_cast<long long>(whole.size()) + exponent;
    uint64_t value = 0;
    for (long long i = 0; i < whole_length && value < MAGNITUDE_CAP; ++i) {
        const int digit = i < static_cast<long long>(digits.size()) ? digits[i] - '0' : 0;
        value = push_digit(value, 10, digit);
    }
    return value;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const CodePoint first = decode_utf8_at(text, 0);
        if (first.length == 0 || !is_white_space(first.value)) break;
        text.remove_prefix(first.length);
    }
    while (!text.empty()) {
        size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 4 &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        const CodePoint last = decode_utf8_at(text, start);
        if (last.length != text.size() - start || !is_white_space(last.value)) break;
        text.remove_suffix(last.length);
    }
    return text;
}

Rgb parse_hex_color(std::string_view text) {
    std::string_view digits = trim_white_space(text);
    while (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
    if (code_point_count(digits) != 6) {
        throw std::runtime_error("颜色格式应为 6 位十六进制，例如 #FFFFFF");
    }
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return digit_value(c) >= 0; })) {
        throw std::runtime_error("“" + std::string(digits) + "” 不是有效的十六进制颜色值");
    }
    const auto channel = [&](size_t i) {
        return static_cast<uint8_t>(digit_value(digits[i]) * 16 + digit_value(digits[i + 1]));
    };
    return {channel(0), channel(2), channel(4)};
}

std::optional<long long> read_whole_number(std::string_view text) {
    while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::optional<uint64_t> magnitude = read_integer_magnitude(text);
    if (!magnitude) magnitude = read_truncated_decimal_magnitude(text);
    if (!magnitude) return std::nullopt;
    if (negative) return *magnitude >= MAGNITUDE_CAP ? LLONG_MIN : -static_cast<long long>(*magnitude);
    return *magnitude >= MAGNITUDE_CAP ? LLONG_MAX : static_cast<long long>(*magnitude);
}

int clamp_threshold(long long value) { return static_cast<int>(std::clamp(value, 0LL, 255LL)); }

std::variant<ProcessOptions, ValidationWarning> validate_run_request(const RunRequest& request) {
    if (request.file_count == 0) return ValidationWarning{"请先添加要处理的图片。"};
    if (trim_white_space(request.output_dir).empty()) return ValidationWarning{"请先确认输出目录。"};
    ProcessOptions options;
    try {
        options.custom_color = parse_hex_color(request.custom_color);
    } catch (const std::runtime_error& error) {
        return ValidationWarning{std::string("指定底色格式不正确：") + error.what()};
    }
    const std::optional<long long> threshold = read_whole_number(request.threshold_text);
    if (!threshold) return ValidationWarning{"阈值必须是整数。"};
    options.threshold = clamp_threshold(*threshold);
    options.mode = request.mode;
    options.output_format = request.output_format;
    return options;
}

}  // namespace vitrell::batch
