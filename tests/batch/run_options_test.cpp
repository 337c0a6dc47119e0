#include "batch/run_options.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "batch/option_texts.hpp"
#include "engine/codecs/format_table.hpp"

namespace vitrell::batch {
namespace {

using ::testing::ThrowsMessage;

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
        EXPECT_THAT([&] { (void)parse_hex_color(c.text); }, ThrowsMessage<std::runtime_error>(c.message)) << c.text;
    }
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
        uint8_t used;
    } cases[] = {{"300", 255}, {"-5", 0}, {"12.9", 12}, {" 40 ", 40}, {"99999999999999999999", 255},
                 {"-99999999999999999999", 0}, {"0", 0}, {"255", 255}};
    for (const auto& c : cases) {
        RunRequest request = valid_request();
        request.threshold_text = c.threshold;
        const auto result = validate_run_request(request);
        ASSERT_TRUE(std::holds_alternative<ProcessOptions>(result)) << c.threshold;
        const ProcessOptions& options = std::get<ProcessOptions>(result);
        EXPECT_EQ(options.tolerance, Tolerance{c.used});
        EXPECT_EQ(options.mode, Mode::remove_white);
        EXPECT_EQ(options.output_format, OutputFormat::tiff);
        EXPECT_EQ(options.custom_color, (Rgb{255, 204, 0}));
    }
}

TEST(ValidateRunRequest, MapsEveryLabelAndFormatNameOfTheWindowToItsOption) {
    for (const OptionText<Mode>& entry : MODE_LABELS) {
        for (const OutputFormat format : output_formats()) {
            RunRequest request = valid_request();
            request.mode = entry.text;
            request.output_format = output_format_name(format);
            const auto result = validate_run_request(request);
            ASSERT_TRUE(std::holds_alternative<ProcessOptions>(result)) << entry.text;
            EXPECT_EQ(std::get<ProcessOptions>(result).mode, entry.value) << entry.text;
            EXPECT_EQ(std::get<ProcessOptions>(result).output_format, format) << entry.text;
        }
    }
}

// Only the exact texts name a mode or a format: a near miss (half-width brackets, a blank around
// the label, another case) could only come from a hand-edited settings file, and is named back to
// the user instead of quietly running as something else.
TEST(ValidateRunRequest, RefusesAModeOrFormatThatNamesNone) {
    const struct {
        const char* mode;
        const char* format;
        std::string warning;
    } cases[] = {
        {"自动(优先保留原透明)", "PNG", "未知的处理模式：自动(优先保留原透明)"},
        {"去白底 ", "PNG", "未知的处理模式：去白底 "},
        {"", "PNG", "未知的处理模式："},
        {"auto", "PNG", "未知的处理模式：auto"},
        {"去白底", "png", "不支持的输出格式：png"},
        {"去白底", "JPEG", "不支持的输出格式：JPEG"},
        {"去白底", "", "不支持的输出格式："},
        {"no such mode", "png", "未知的处理模式：no such mode"},
    };
    for (const auto& c : cases) {
        RunRequest request = valid_request();
        request.mode = c.mode;
        request.output_format = c.format;
        const auto result = validate_run_request(request);
        ASSERT_TRUE(std::holds_alternative<ValidationWarning>(result)) << c.mode << " / " << c.format;
        EXPECT_EQ(std::get<ValidationWarning>(result).message, c.warning);
    }
}

TEST(ValidateRunRequest, CarriesTheRefinementsIntoTheOptions) {
    EXPECT_EQ(std::get<ProcessOptions>(validate_run_request(valid_request())).refinements, MatteRefinements{})
        << "a request that names no refinement runs with all of them off";
    for (const OptionText<EdgeMode>& edges : EDGE_MODE_LABELS) {
        for (const bool clear_holes : {false, true}) {
            for (const bool uneven_background : {false, true}) {
                RunRequest request = valid_request();
                request.refinements = {std::string(edges.text), clear_holes, uneven_background};
                const auto result = validate_run_request(request);
                ASSERT_TRUE(std::holds_alternative<ProcessOptions>(result)) << edges.text;
                EXPECT_EQ(std::get<ProcessOptions>(result).refinements,
                          (MatteRefinements{edges.value, clear_holes, uneven_background}))
                    << edges.text << " " << clear_holes << " " << uneven_background;
            }
        }
    }
}

TEST(ValidateRunRequest, RefusesAnEdgeLabelThatNamesNoneAfterEveryOtherCheck) {
    const struct {
        const char* mode;
        const char* edges;
        std::string warning;
    } cases[] = {
        {"去白底", "柔和(去色边)", "未知的边缘方式：柔和(去色边)"},
        {"去白底", "soft", "未知的边缘方式：soft"},
        {"去白底", "", "未知的边缘方式："},
        {"旧模式", "soft", "未知的处理模式：旧模式"},
    };
    for (const auto& c : cases) {
        RunRequest request = valid_request();
        request.mode = c.mode;
        request.refinements.edges = c.edges;
        const auto result = validate_run_request(request);
        ASSERT_TRUE(std::holds_alternative<ValidationWarning>(result)) << c.edges;
        EXPECT_EQ(std::get<ValidationWarning>(result).message, c.warning);
    }
}

TEST(ValidateRunRequest, ChecksModeAndFormatAfterTheThreshold) {
    const RunRequest request{1, "/out", "unknown", "abc", "unknown", "#FFFFFF"};
    const auto result = validate_run_request(request);
    ASSERT_TRUE(std::holds_alternative<ValidationWarning>(result));
    EXPECT_EQ(std::get<ValidationWarning>(result).message, "阈值必须是整数。");
}

}  // namespace
}  // namespace vitrell::batch
