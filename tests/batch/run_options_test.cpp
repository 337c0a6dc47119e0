#include "batch/run_options.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

namespace vitrell::batch {
namespace {

TEST(ParseHexColor, ReadsSixDigitsAfterBlanksAndHashes) {
    const struct {
        const char* text;
        Rgb color;
    } cases[] = {
        {"##ffcc00", {255, 204, 0}},
        {" #FFCC00 ", {255, 204, 0}},
        {"\t#00ff7F\n", {0, 255, 127}},
        {"\u3000#123456\u3000", {0x12, 0x34, 0x56}},  // ideographic blanks of a Chinese IME
        {"abcdef", {0xAB, 0xCD, 0xEF}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_hex_color(c.text), c.color) << c.text;
}

TEST(ParseHexColor, NamesWhatIsWrong) {
    const std::string six_digits = "颜色格式应为 6 位十六进制，例如 #FFFFFF";
    const struct {
        const char* text;
        std::string message;
    } cases[] = {
        {"#FFF", six_digits},
        {"", six_digits},
        {"#FFCC001", six_digits},
        {"# FFCC00", six_digits},
        {"#GGHHII", "“GGHHII” 不是有效的十六进制颜色值"},
        {"#12 456", "“12 456” 不是有效的十六进制颜色值"},
        {"#红12345", "“红12345” 不是有效的十六进制颜色值"},  // six characters, one not a digit
    };
    for (const auto& c : cases) {
        try {
            parse_hex_color(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.message) << c.text;
        }
    }
}

TEST(ReadWholeNumber, ReadsWhatATkIntegerVariableReads) {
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

TEST(ClampThreshold, LimitsToTheByteRange) {
    const struct {
        long long value;
        int clamped;
    } cases[] = {{300, 255}, {-5, 0}, {0, 0}, {255, 255}, {20, 20}, {LLONG_MAX, 255}, {LLONG_MIN, 0}};
    for (const auto& c : cases) EXPECT_EQ(clamp_threshold(c.value), c.clamped) << c.value;
}

TEST(TrimWhiteSpace, RemovesAsciiAndUnicodeBlanksAroundOnly) {
    EXPECT_EQ(trim_white_space(" \t/out dir\u3000\u00a0\n"), "/out dir");
    EXPECT_EQ(trim_white_space("\u3000\u2003"), "");
    EXPECT_EQ(trim_white_space("输出"), "输出");
    EXPECT_EQ(trim_white_space("a\xe3\x80"), "a\xe3\x80");  // a cut-off sequence is kept as it is
}

RunRequest valid_request() {
    return {3, "/out", "去白底", "20", "TIFF", "#ffcc00"};
}

TEST(ValidateRunRequest, StopsAtTheFirstFailingCheckInOrder) {
    const std::string colour_prefix = "指定底色格式不正确：";
    const struct {
        const char* label;
        RunRequest request;
        std::string warning;
    } cases[] = {
        {"empty list before everything", {0, "", "去白底", "x", "PNG", "bad"}, "请先添加要处理的图片。"},
        {"blank output before colour", {1, " \u3000 ", "去白底", "x", "PNG", "bad"}, "请先确认输出目录。"},
        {"colour before threshold", {1, "/out", "去白底", "x", "PNG", "#FFF"},
         colour_prefix + "颜色格式应为 6 位十六进制，例如 #FFFFFF"},
        {"colour checked in any mode", {1, "/out", "去黑底", "20", "PNG", "#GGHHII"},
         colour_prefix + "“GGHHII” 不是有效的十六进制颜色值"},
        {"empty threshold", {1, "/out", "去白底", "", "PNG", "#FFFFFF"}, "阈值必须是整数。"},
        {"text threshold", {1, "/out", "去白底", "abc", "PNG", "#FFFFFF"}, "阈值必须是整数。"},
    };
    for (const auto& c : cases) {
        const auto result = validate_run_request(c.request);
        ASSERT_TRUE(std::holds_alternative<ValidationWarning>(result)) << c.label;
        EXPECT_EQ(std::get<ValidationWarning>(result).message, c.warning) << c.label;
    }
}

TEST(ValidateRunRequest, BuildsTheOptionsWithTheThresholdLimited) {
    const struct {
        const char* threshold;
        int used;
    } cases[] = {{"300", 255}, {"-5", 0}, {"12.9", 12}, {" 40 ", 40}};
    for (const auto& c : cases) {
        RunRequest request = valid_request();
        request.threshold_text = c.threshold;
        const auto result = validate_run_request(request);
        ASSERT_TRUE(std::holds_alternative<ProcessOptions>(result)) << c.threshold;
        const ProcessOptions& options = std::get<ProcessOptions>(result);
        EXPECT_EQ(options.threshold, c.used);
        EXPECT_EQ(options.mode, "去白底");
        EXPECT_EQ(options.output_format, "TIFF");
        EXPECT_EQ(options.custom_color, (Rgb{255, 204, 0}));
    }
}

}  // namespace
}  // namespace vitrell::batch
