/*
 * Pins down how the texts of a run request become ProcessOptions, or a ValidationWarning whose
 * exact wording reaches the user. A WindowRequest goes through fields_of, which turns list labels
 * into choices, then read_options, then validate_run_request; other tests hand OptionFields
 * straight to read_options, as a caller without labels would. The small parsers for colours,
 * margins, canvases and qualities are also tested alone, since their messages turn up inside the
 * larger warnings. The last tests cover read_options_keeping, which falls back to earlier options
 * where a run would refuse. Each test builds its own request, so no state is shared and their
 * order doesn't matter.
 */
#include "batch/run_options.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "batch/option_texts.hpp"
#include "batch/output_texts.hpp"
#include "engine/codecs/format_table.hpp"

namespace vitrell::batch {
namespace {

using ::testing::ThrowsMessage;

// Hashes and digit case make no difference, and blanks are dropped at both ends. The ideographic
// blank takes three bytes in UTF-8, so trimming that looks at single bytes would miss it and the
// text would then fail on its length.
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

// Length is judged before digits, and it counts characters, not bytes: “红12345” is eight bytes in
// UTF-8 but six characters, so it must get the digit message. A blank after the hash is not
// trimmed, so "# FFCC00" leaves seven characters and gets the length message. The digit message
// quotes the text without its hash.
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
        // ThrowsMessage needs something it can call, hence the lambda. Given a plain string it
        // compares the whole message, so a changed character in the wording fails the row.
        EXPECT_THAT([&] { (void)parse_hex_color(c.text); }, ThrowsMessage<std::runtime_error>(c.message)) << c.text;
    }
}

// A run request as the window's fields hold it: the lists by their labels.
struct WindowRequest {
    // Tests fill these members by position, so their order matters. Just the number of files is
    // held, which is enough to tell an empty list from a filled one.
    size_t file_count = 0;
    std::string output_dir;
    std::string mode;
    std::string tolerance;
    std::string output_format;
    std::string custom_color;
    struct {
        // The custom choice is the default because the edge label and the two flags below count
        // under it alone. With another default, the tests that change those controls would see
        // them ignored.
        std::string choice{refine_choice_label(RefineChoice::custom)};
        std::string edges{edge_mode_label(EdgeMode::hard)};
        bool clear_holes = false;
        bool uneven_background = false;
    } refinements{};
};

// The lists become choices here, while tolerance and colour stay text for read_options to parse. A
// label that names nothing isn't rejected at this point; its text travels on in the choice, so
// that a later warning can quote it. The output fields are left at their defaults.
OptionFields fields_of(const WindowRequest& request) {
    return {mode_choice(request.mode), request.tolerance, output_format_choice(request.output_format),
            request.custom_color,
            {refine_choice_choice(request.refinements.choice), edge_mode_choice(request.refinements.edges),
             request.refinements.clear_holes, request.refinements.uneven_background}};
}

// read_options runs first, as an argument, so a bad colour or tolerance has already produced its
// warning by the time the file count and directory are looked at. validate_run_request must still
// let those two earlier checks win over the warning it is handed.
std::variant<ProcessOptions, ValidationWarning> validate(const WindowRequest& request) {
    return validate_run_request({request.file_count, request.output_dir, read_options(fields_of(request))});
}

// A request that passes all checks. Tests change the fields they are about, so a refusal can be
// put down to those fields and not to the rest.
WindowRequest valid_request() {
    return {3, "/out", "去白底", "20", "TIFF", "#ffcc00"};
}

// The first three rows also break fields checked later, so the expected message shows which check
// came first: files, directory, colour, then threshold. For instance, row three has both "#FFF"
// and "x" and must complain about the colour. The fourth row shows that a bad custom colour is
// refused even in a mode that removes black.
TEST(ValidateRunRequest, StopsAtTheFirstFailingCheckInOrder) {
    const std::string colour_prefix = "指定底色格式不正确：";
    const struct {
        const char* label;
        WindowRequest request;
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
        const auto result = validate(c.request);
        // ASSERT, not EXPECT: std::get on the wrong alternative throws, which would end the test
        // with an exception and without the row's label.
        ASSERT_TRUE(std::holds_alternative<ValidationWarning>(result)) << c.label;
        EXPECT_EQ(std::get<ValidationWarning>(result).message, c.warning) << c.label;
    }
}

// Out-of-range numbers are limited to 0..255, not refused. A fraction is cut off, so "12.9" gives
// 12 and not 13. The twenty-digit rows don't fit in 64 bits, so the reader must turn an overflow
// into the limit on the side of its sign: 255 for the positive one, 0 for the negative one.
TEST(ValidateRunRequest, BuildsTheOptionsWithTheToleranceLimited) {
    const struct {
        const char* tolerance;
        uint8_t used;
    } cases[] = {{"300", 255}, {"-5", 0}, {"12.9", 12}, {" 40 ", 40}, {"99999999999999999999", 255},
                 {"-99999999999999999999", 0}, {"0", 0}, {"255", 255}};
    for (const auto& c : cases) {
        WindowRequest request = valid_request();
        request.tolerance = c.tolerance;
        const auto result = validate(request);
        ASSERT_TRUE(std::holds_alternative<ProcessOptions>(result)) << c.tolerance;
        const ProcessOptions& options = std::get<ProcessOptions>(result);
        EXPECT_EQ(options.tolerance, Tolerance{c.used});
        EXPECT_EQ(options.mode, Mode::remove_white);
        EXPECT_EQ(options.output_format, OutputFormat::tiff);
        // The extra parentheses keep the macro from splitting the braces at their commas into
        // further arguments.
        EXPECT_EQ(options.custom_color, (Rgb{255, 204, 0}));
    }
}

// Both loops run over the program's own tables, so a newly added mode or format is covered here
// without touching the test. Pairing them also shows that neither choice disturbs the other.
TEST(ValidateRunRequest, MapsEveryLabelAndFormatNameOfTheWindowToItsOption) {
    for (const OptionText<Mode>& entry : MODE_LABELS) {
        for (const OutputFormat format : output_formats()) {
            WindowRequest request = valid_request();
            request.mode = entry.text;
            request.output_format = output_format_name(format);
            const auto result = validate(request);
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
    // The warning repeats the text exactly as given: the trailing blank of the second row stays,
    // and an empty text leaves the message ending at its colon. The last row has both names wrong
    // and expects the mode's message, so the mode is checked before the format.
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
        {"去白底", "GIF", "不支持的输出格式：GIF"},
        {"去白底", "", "不支持的输出格式："},
        {"no such mode", "png", "未知的处理模式：no such mode"},
    };
    for (const auto& c : cases) {
        WindowRequest request = valid_request();
        request.mode = c.mode;
        request.output_format = c.format;
        const auto result = validate(request);
        ASSERT_TRUE(std::holds_alternative<ValidationWarning>(result)) << c.mode << " / " << c.format;
        EXPECT_EQ(std::get<ValidationWarning>(result).message, c.warning);
    }
}

TEST(ValidateRunRequest, CarriesTheRefinementsIntoTheOptions) {
    // The base request carries the custom choice, hard edges and both flags off, so this equality
    // also fixes what a default MatteRefinements means. Should the request be refused, std::get
    // throws and the test fails.
    EXPECT_EQ(std::get<ProcessOptions>(validate(valid_request())).refinements, MatteRefinements{})
        << "a request that names no refinement runs with all of them off";
    // The rows where one flag is on and the other off matter most: they would catch the two
    // neighbouring bools being swapped on their way into the options.
    for (const OptionText<EdgeMode>& edges : EDGE_MODE_LABELS) {
        for (const bool clear_holes : {false, true}) {
            for (const bool uneven_background : {false, true}) {
                WindowRequest request = valid_request();
                request.refinements.edges = edges.text;
                request.refinements.clear_holes = clear_holes;
                request.refinements.uneven_background = uneven_background;
                const auto result = validate(request);
                ASSERT_TRUE(std::holds_alternative<ProcessOptions>(result)) << edges.text;
                EXPECT_EQ(std::get<ProcessOptions>(result).refinements,
                          (MatteRefinements{edges.value, clear_holes, uneven_background}))
                    << edges.text << " " << clear_holes << " " << uneven_background;
            }
        }
    }
}

// The controls count only for the user's own pick; "关闭" runs with none, "自动" leaves them to the
// program, and a label that names no choice is refused.
TEST(ValidateRunRequest, ReadsWhoPicksTheRefinements) {
    const struct {
        const char* choice;
        // Holds the refinements where the choice is accepted, or the warning text where it is
        // refused; the loop below picks its checks by which one is there.
        std::variant<MatteRefinements, std::string> expected;
    } cases[] = {
        {"关闭", MatteRefinements{}},
        {"自动", MatteRefinements{.automatic = true}},
        {"自定义", MatteRefinements{EdgeMode::soft, true, false}},
        {"auto", std::string("未知的优化方式：auto")},
    };
    for (const auto& c : cases) {
        WindowRequest request = valid_request();
        // The same soft edge and set flag go in with each choice. They must show up in the result
        // for the custom row and vanish for the off and automatic rows, which proves that the
        // controls are ignored there.
        request.refinements = {c.choice, std::string(edge_mode_label(EdgeMode::soft)), true, false};
        const auto result = validate(request);
        if (const auto* refinements = std::get_if<MatteRefinements>(&c.expected)) {
            ASSERT_TRUE(std::holds_alternative<ProcessOptions>(result)) << c.choice;
            EXPECT_EQ(std::get<ProcessOptions>(result).refinements, *refinements) << c.choice;
        } else {
            ASSERT_TRUE(std::holds_alternative<ValidationWarning>(result)) << c.choice;
            EXPECT_EQ(std::get<ValidationWarning>(result).message, std::get<std::string>(c.expected));
        }
    }
}

// The base request's custom choice is what makes the edge label count. An enumerator's name such
// as "soft" is not a label and is refused like any other stray text. In the last row mode and edge
// are both wrong, and the mode's message must win.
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
        WindowRequest request = valid_request();
        request.mode = c.mode;
        request.refinements.edges = c.edges;
        const auto result = validate(request);
        ASSERT_TRUE(std::holds_alternative<ValidationWarning>(result)) << c.edges;
        EXPECT_EQ(std::get<ValidationWarning>(result).message, c.warning);
    }
}

TEST(ValidateRunRequest, ChecksModeAndFormatAfterTheTolerance) {
    // Mode, tolerance and format are all bad here, and the tolerance is the one reported. Together
    // with the tests above this gives the order: files, directory, colour, tolerance, mode,
    // format.
    const WindowRequest request{1, "/out", "unknown", "abc", "unknown", "#FFFFFF"};
    const auto result = validate(request);
    ASSERT_TRUE(std::holds_alternative<ValidationWarning>(result));
    EXPECT_EQ(std::get<ValidationWarning>(result).message, "阈值必须是整数。");
}

// The command line's lists arrive as options; a choice that names none says so in the words the
// window's would.
TEST(ReadOptions, TakesTypedChoicesAsTheyAreAndNamesAChoiceThatNamesNone) {
    // Enumerators go in directly, with no label lookup, while the tolerance and colour are still
    // parsed from text.
    const OptionFields typed{Mode::remove_black, "7", OutputFormat::tiff, "#010203",
                             {RefineChoice::custom, EdgeMode::soft, true, false}};
    const auto read = read_options(typed);
    ASSERT_TRUE(std::holds_alternative<ProcessOptions>(read));
    const ProcessOptions& options = std::get<ProcessOptions>(read);
    EXPECT_EQ(options.mode, Mode::remove_black);
    EXPECT_EQ(options.tolerance, Tolerance{7});
    EXPECT_EQ(options.output_format, OutputFormat::tiff);
    EXPECT_EQ(options.custom_color, (Rgb{1, 2, 3}));
    EXPECT_EQ(options.refinements, (MatteRefinements{EdgeMode::soft, true, false}));

    const struct {
        // A std::string in the place of an enumerator is how a choice carries a text that names
        // nothing. Each row has one such text and is otherwise readable, so the warning can come
        // from that field alone.
        OptionFields fields;
        std::string warning;
    } cases[] = {
        {{std::string("旧模式"), "7", OutputFormat::png, "#010203"}, "未知的处理模式：旧模式"},
        {{Mode::automatic, "7", std::string("GIF"), "#010203"}, "不支持的输出格式：GIF"},
        {{Mode::automatic, "7", OutputFormat::png, "#010203", {RefineChoice::custom, std::string("round"), false, false}},
         "未知的边缘方式：round"},
    };
    for (const auto& c : cases) {
        const auto refused = read_options(c.fields);
        ASSERT_TRUE(std::holds_alternative<ValidationWarning>(refused)) << c.warning;
        EXPECT_EQ(std::get<ValidationWarning>(refused).message, c.warning);
    }
}

// The flag in a Margin tells percent from pixels: "5%" gives {5, true} and " 12 " gives {12,
// false}. A canvas may be written with x, X or ×, the last being two bytes in UTF-8, so the
// separator can't be matched as a single char.
TEST(OutputTexts, ReadMarginsCanvasesAndQualitiesAndWriteThemBack) {
    EXPECT_EQ(parse_margin(" 12 "), (Margin{12, false}));
    EXPECT_EQ(parse_margin("5%"), (Margin{5, true}));
    EXPECT_EQ(parse_margin("0"), (Margin{0, false}));
    EXPECT_EQ(parse_canvas_size("800x600"), (CanvasSize{800, 600}));
    EXPECT_EQ(parse_canvas_size(" 1200 X 300 "), (CanvasSize{1200, 300}));
    EXPECT_EQ(parse_canvas_size("640×480"), (CanvasSize{640, 480}));
    EXPECT_EQ(parse_quality("85"), 85);
    // An empty optional stands for automatic quality, and an empty text means the same.
    EXPECT_EQ(parse_quality(AUTOMATIC_QUALITY_TEXT), std::nullopt);
    EXPECT_EQ(parse_quality(""), std::nullopt);
    // The command line's word, in any case, as the window's.
    for (const char* automatic : {"auto", " AUTO ", "Auto"}) EXPECT_EQ(parse_quality(automatic), std::nullopt) << automatic;
    // What margin_text writes must read back as the same margin, percent flag included; otherwise
    // a value shown as text would change its meaning when read again.
    for (const Margin margin : {Margin{0, false}, Margin{37, false}, Margin{8, true}}) {
        EXPECT_EQ(parse_margin(margin_text(margin)), margin);
    }
    EXPECT_EQ(canvas_size_text({800, 600}), "800x600");
    EXPECT_EQ(quality_text(std::nullopt), AUTOMATIC_QUALITY_TEXT);

    // The limits sit just inside these rows: 10000 pixels and 100 percent are the largest margins,
    // so 10001 and 101% fail. Unlike the tolerance, a margin is neither limited to its range nor
    // cut to a whole number, so "1.5" is refused.
    for (const char* margin : {"", "-1", "10001", "101%", "5 %%", "ten", "1.5"}) {
        EXPECT_THROW((void)parse_margin(margin), std::runtime_error) << margin;
    }
    // Both sides must be between 1 and 20000. "0x10" is split at the x into a width of 0 and a
    // height of 10, not taken as a hexadecimal number, and fails on the zero.
    for (const char* canvas : {"", "800", "0x10", "10x0", "20001x5", "axb", "800x", "-5x5"}) {
        EXPECT_THROW((void)parse_canvas_size(canvas), std::runtime_error) << canvas;
    }
    // Quality runs from 1 to 100, so both neighbours are refused. "automatic" fails too, because
    // the word accepted is exactly "auto", whatever its case.
    for (const char* quality : {"0", "101", "high", "9.5", "automatic"}) {
        EXPECT_THROW((void)parse_quality(quality), std::runtime_error) << quality;
    }
}

// The output's fields make the layout and the quality; a text beside a box that is off is not read,
// nor a quality for a format that takes none.
TEST(ReadOptions, MakesTheLayoutAndQualityFromTheOutputFields) {
    // The first two flags switch on the margin and canvas texts beside them. The third is not a
    // switch for the quality after it: it passes into the layout as its own setting, between the
    // canvas and the background colour.
    const OutputFields all_on{BackgroundChoice::color, "#0000FF", true, "5%", true, "800x800", true, "85"};
    const auto read = read_options({Mode::automatic, "20", OutputFormat::jpeg, "#FFFFFF", {}, all_on});
    ASSERT_TRUE(std::holds_alternative<ProcessOptions>(read));
    const ProcessOptions& options = std::get<ProcessOptions>(read);
    EXPECT_EQ(options.layout, (OutputLayout{Margin{5, true}, CanvasSize{800, 800}, true, Rgb{0, 0, 255}}));
    EXPECT_EQ(options.quality, 85);

    // Each "junk" would be refused if it were parsed, so success shows that none of them was read.
    // The quality has no box of its own; it is skipped because PNG takes none.
    const OutputFields all_off{BackgroundChoice::transparent, "junk", false, "junk", false, "junk", false, "junk"};
    const auto plain = read_options({Mode::automatic, "20", OutputFormat::png, "#FFFFFF", {}, all_off});
    ASSERT_TRUE(std::holds_alternative<ProcessOptions>(plain));
    EXPECT_EQ(std::get<ProcessOptions>(plain).layout, OutputLayout{});
    EXPECT_EQ(std::get<ProcessOptions>(plain).quality, std::nullopt);

    // Each row spoils one field and leaves the others off or empty, and an empty quality reads as
    // automatic. The background colour reuses the message of parse_hex_color behind its own
    // prefix, so the user can tell it from the custom colour.
    const struct {
        OutputFields fields;
        std::string warning;
    } cases[] = {
        {{std::string("渐变"), "", false, "", false, "", false, ""}, "未知的背景：渐变"},
        {{BackgroundChoice::color, "#12", false, "", false, "", false, ""},
         "背景颜色格式不正确：颜色格式应为 6 位十六进制，例如 #FFFFFF"},
        {{BackgroundChoice::transparent, "", true, "x", false, "", false, ""},
         "边距应为 0 到 10000 的像素数，或 0% 到 100%，例如 10 或 5%"},
        {{BackgroundChoice::transparent, "", false, "", true, "800", false, ""},
         "画布尺寸应为 宽x高，每边 1 到 20000 像素，例如 800x800"},
        {{BackgroundChoice::transparent, "", false, "", false, "", false, "0"}, "质量应为 1 到 100 的整数，或“自动”（auto）"},
    };
    for (const auto& c : cases) {
        // WebP takes a quality, so the "0" in the last row is read and refused; with PNG that row
        // would pass.
        const auto refused = read_options({Mode::automatic, "20", OutputFormat::webp, "#FFFFFF", {}, c.fields});
        ASSERT_TRUE(std::holds_alternative<ValidationWarning>(refused)) << c.warning;
        EXPECT_EQ(std::get<ValidationWarning>(refused).message, c.warning);
    }
}

// The fields with these texts in the mode list, the tolerance field and the colour entry.
OptionFields fields_with(std::string_view mode, const char* tolerance, const char* colour) {
    // The remaining fields come from a readable request, so these three are the ones that can fall
    // back to the previous options.
    WindowRequest request = valid_request();
    request.mode = mode;
    request.tolerance = tolerance;
    request.custom_color = colour;
    return fields_of(request);
}

// Reading follows the run's rules: " 12.9 " becomes 12 and "999" is limited to 255, so neither
// counts as unreadable and neither falls back to the previous 20. Only a text that a run would
// refuse, such as an empty tolerance or "#12", keeps the earlier value.
TEST(ReadOptionsKeeping, ReadsTheFieldsAsARunDoesAndKeepsWhatARunWouldRefuse) {
    const ProcessOptions previous{.mode = Mode::automatic, .tolerance = Tolerance(20), .custom_color = {1, 2, 3}};
    const ProcessOptions read =
        read_options_keeping(fields_with(mode_label(Mode::remove_custom_color), " 12.9 ", "##a0B1c2"), previous);
    EXPECT_EQ(read.mode, Mode::remove_custom_color);
    EXPECT_EQ(read.tolerance.level(), 12);
    EXPECT_EQ(read.custom_color, (Rgb{0xA0, 0xB1, 0xC2}));
    const std::string_view automatic = mode_label(Mode::automatic);
    EXPECT_EQ(read_options_keeping(fields_with(automatic, "999", ""), previous).tolerance.level(), 255);
    const ProcessOptions kept = read_options_keeping(fields_with("旧模式", "", "#12"), previous);
    EXPECT_EQ(kept.mode, Mode::automatic) << "a label that names no mode keeps the last mode";
    EXPECT_EQ(kept.tolerance.level(), 20);
    EXPECT_EQ(kept.custom_color, (Rgb{1, 2, 3}));
}

// The fallback works field by field. In the third row "hard" is no label, so the previous soft
// edge stays, yet both flags come from the request. The last row turns off clear_holes although
// the previous options had it on, since a flag has no unreadable state.
TEST(ReadOptionsKeeping, ReadsTheRefinementsAndKeepsAnEdgeModeALabelDoesNotName) {
    const ProcessOptions previous{.refinements = {EdgeMode::soft, true, false}};
    const struct {
        std::string edges;
        bool clear_holes;
        bool uneven_background;
        MatteRefinements read;
    } cases[] = {
        {std::string(edge_mode_label(EdgeMode::hard)), false, true, {EdgeMode::hard, false, true}},
        {std::string(edge_mode_label(EdgeMode::soft)), false, false, {EdgeMode::soft, false, false}},
        {"hard", true, true, {EdgeMode::soft, true, true}},
        {"", false, false, {EdgeMode::soft, false, false}},
    };
    for (const auto& c : cases) {
        WindowRequest request = valid_request();
        request.mode = mode_label(Mode::automatic);
        request.refinements.edges = c.edges;
        request.refinements.clear_holes = c.clear_holes;
        request.refinements.uneven_background = c.uneven_background;
        EXPECT_EQ(read_options_keeping(fields_of(request), previous).refinements, c.read)
            << c.edges << " " << c.clear_holes << " " << c.uneven_background;
    }
}

// Fields that all read give the run's options, whatever the preview held before.
TEST(ReadOptionsKeeping, IsTheRunsReadingWhenEveryFieldReads) {
    // The tolerance, format, colour and refinements here all differ from what valid_request gives,
    // so a value leaking through from the previous options shows up as a mismatch. The mode is
    // told apart by looping over the labels.
    const ProcessOptions previous{.mode = Mode::keep_alpha,
                                  .tolerance = Tolerance(99),
                                  .output_format = OutputFormat::png,
                                  .custom_color = {9, 9, 9},
                                  .refinements = {EdgeMode::soft, true, true}};
    for (const OptionText<Mode>& mode : MODE_LABELS) {
        WindowRequest request = valid_request();
        request.mode = mode.text;
        // The expected values come from read_options itself, not from constants, so the two
        // readers are held to each other if the parsing rules change. std::get throws if a run
        // would refuse the label, which fails the test.
        const ProcessOptions run = std::get<ProcessOptions>(read_options(fields_of(request)));
        const ProcessOptions kept = read_options_keeping(fields_of(request), previous);
        EXPECT_EQ(kept.mode, run.mode) << mode.text;
        EXPECT_EQ(kept.tolerance, run.tolerance) << mode.text;
        EXPECT_EQ(kept.output_format, run.output_format) << mode.text;
        EXPECT_EQ(kept.custom_color, run.custom_color) << mode.text;
        EXPECT_EQ(kept.refinements, run.refinements) << mode.text;
    }
}

}  // namespace
}  // namespace vitrell::batch
