#include "text/whole_number.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "text/white_space.hpp"

namespace vitrell::text {

namespace {

// Magnitudes saturate at 2^63, which is enough for either sign of a long long.
constexpr uint64_t MAGNITUDE_CAP = uint64_t{1} << 63;

uint64_t push_digit(uint64_t value, int base, int digit) {
    const uint64_t b = static_cast<uint64_t>(base);
    const uint64_t d = static_cast<uint64_t>(digit);
    if (value > (MAGNITUDE_CAP - d) / b) return MAGNITUDE_CAP;
    return value * b + d;
}

// At least one digit of `base`, and nothing else.
std::optional<uint64_t> read_magnitude(std::string_view digits, int base) {
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    for (const char c : digits) {
        const int digit = digit_value(c);
        if (digit < 0 || digit >= base) return std::nullopt;
        value = push_digit(value, base, digit);
    }
    return value;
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
    return read_magnitude(text, base);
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
        const int digit = i < static_cast<long long>(digits.size()) ? digits[static_cast<size_t>(i)] - '0' : 0;
        value = push_digit(value, 10, digit);
    }
    return value;
}

// Blanks around and a sign in front taken off `text`; true for a minus sign.
bool take_sign(std::string_view& text) {
    text = trim_ascii_white_space(text);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || negative)) text.remove_prefix(1);
    return negative;
}

long long signed_value(uint64_t magnitude, bool negative) {
    if (negative) return magnitude >= MAGNITUDE_CAP ? LLONG_MIN : -static_cast<long long>(magnitude);
    return magnitude >= MAGNITUDE_CAP ? LLONG_MAX : static_cast<long long>(magnitude);
}

}  // namespace

std::string_view take_decimal_digits(std::string_view& rest) {
    size_t n = 0;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
    const std::string_view digits = rest.substr(0, n);
    rest.remove_prefix(n);
    return digits;
}

std::optional<long long> read_whole_number(std::string_view text) {
    const bool negative = take_sign(text);
    std::optional<uint64_t> magnitude = read_integer_magnitude(text);
    if (!magnitude) magnitude = read_truncated_decimal_magnitude(text);
    if (!magnitude) return std::nullopt;
    return signed_value(*magnitude, negative);
}

std::optional<long long> read_decimal_integer(std::string_view text) {
    const bool negative = take_sign(text);
    const std::optional<uint64_t> magnitude = read_magnitude(text, 10);
    if (!magnitude) return std::nullopt;
    return signed_value(*magnitude, negative);
}

}  // namespace vitrell::text
