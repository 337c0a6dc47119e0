/*
 * Covers two readers of whole numbers with different strictness. One takes fractions, exponents
 * and base prefixes and cuts the result to an integer, the other takes plain signed decimal
 * digits. Both allow ASCII blanks around the number, return nothing for other text, and clamp to
 * the range of long long.
 */
#include "text/whole_number.hpp"

#include <gtest/gtest.h>

#include <climits>

namespace vitrell::text {
namespace {

TEST(ReadWholeNumber, ReadsWhatATkIntegerVariableReads) {
    // Fractions are cut toward zero, so -3.7 gives -3. A long run of nines after 12 must still
    // give 12, though a double would round it to 13. A leading zero does not mean octal: "020" is
    // 20, while "0o17" is 8 + 7 = 15.
    const struct {
        const char* text;
        std::optional<long long> value;
    } cases[] = {
        {"12", 12},         {"12.9", 12},       {"-5", -5},           {" 7 ", 7},
        {"-3.7", -3},       {"1e2", 100},       {"0x10", 16},         {"-0X1f", -31},
        {"0o17", 15},       {"0b101", 5},       {"+8", 8},            {"020", 20},
        {".5", 0},          {"5.", 5},          {"2.5e1", 25},        {"12.99999999999999999999", 12},
        {"1e-5", 0},        {"", std::nullopt}, {"   ", std::nullopt}, {"abc", std::nullopt},
        {"12abc", std::nullopt}, {"0x", std::nullopt}, {"0b2", std::nullopt},
        {"1e", std::nullopt},    {"- 5", std::nullopt}, {".", std::nullopt},
        {"inf", std::nullopt},   {"nan", std::nullopt}, {"1,5", std::nullopt},
        {"\u3000" "5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(read_whole_number(c.text), c.value) << '"' << c.text << '"';
}

TEST(ReadWholeNumber, SaturatesNumbersBeyondItsRange) {
    // The magnitude of LLONG_MIN is one more than LLONG_MAX, so it cannot be read as a positive
    // long long and then negated.
    const struct {
        const char* text;
        long long value;
    } cases[] = {
        {"99999999999999999999999", LLONG_MAX},
        {"-99999999999999999999999", LLONG_MIN},
        {"9223372036854775807", LLONG_MAX},
        {"-9223372036854775808", LLONG_MIN},
        {"0xFFFFFFFFFFFFFFFFFFFF", LLONG_MAX},
        {"1e300", LLONG_MAX},
        {"-1e99999999999999", LLONG_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(read_whole_number(c.text), c.value) << c.text;
}

TEST(ReadDecimalInteger, TakesOnlySignedDecimalDigitsWithBlanksAround) {
    // Too many digits still clamp, whereas a fraction, prefix or exponent gives nothing.
    const struct {
        const char* text;
        std::optional<long long> value;
    } cases[] = {
        {"25", 25},          {" -3 ", -3},          {"+7", 7},              {"\t020\n", 20},
        {"-0", 0},           {"", std::nullopt},    {"  ", std::nullopt},  {"2.5", std::nullopt},
        {"0x10", std::nullopt}, {"1e2", std::nullopt}, {"+-5", std::nullopt}, {"- 5", std::nullopt},
        {"abc", std::nullopt},  {"\u3000" "5", std::nullopt},
        {"99999999999999999999", LLONG_MAX}, {"-99999999999999999999", LLONG_MIN},
        {"9223372036854775807", LLONG_MAX},  {"-9223372036854775808", LLONG_MIN},
        {"9223372036854775808", LLONG_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(read_decimal_integer(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace vitrell::text
