// vitrell-cli's command line as it is parsed: the matte refinements' options.

#include "app/cli_arguments.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vitrell::cli {
namespace {

// Hands argument lists straight to the command-line parser, without starting the program, and
// checks which side of the returned variant comes back: a CliRequest with the options read, or a
// UsageError with its message. The helper works on its own copy of the list and puts "a.png" at
// the end, so a case need not name an input and an option's value never stands last. The tests
// assert the side before std::get, which would throw on the wrong one. Output options go one step
// further, through batch::read_options, and the help text is read directly from its functions.
ParsedArguments parsed(std::vector<std::string> arguments) {
    arguments.push_back("a.png");
    return parse_arguments(arguments);
}

TEST(CliArguments, ReadTheRefinementsWhereverTheyStand) {
    // With no option the expected refinements are hard edges and both switches off. A repeated
    // option takes its last value: `--edges=soft --edges hard` ends as hard, and `--refine off
    // --refine auto` as automatic. The rows that name only `.automatic` leave the other fields at
    // MatteRefinements' own defaults.
    const struct {
        std::vector<std::string> arguments;
        MatteRefinements expected;
    } cases[] = {
        {{}, {EdgeMode::hard, false, false}},
        {{"--edges", "soft"}, {EdgeMode::soft, false, false}},
        {{"--edges=soft", "--edges", "hard"}, {EdgeMode::hard, false, false}},
        {{"--holes"}, {EdgeMode::hard, true, false}},
        {{"--uneven"}, {EdgeMode::hard, false, true}},
        {{"--uneven", "--mode", "white", "--edges=soft", "--holes"}, {EdgeMode::soft, true, true}},
        {{"--", "--holes"}, {EdgeMode::hard, false, false}},  // a path after the options' end
        {{"--refine", "auto"}, {.automatic = true}},
        {{"--refine=off"}, {EdgeMode::hard, false, false}},
        {{"--refine", "off", "--refine", "auto"}, {.automatic = true}},
    };
    for (const auto& c : cases) {
        const ParsedArguments result = parsed(c.arguments);
        ASSERT_TRUE(std::holds_alternative<CliRequest>(result)) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(std::get<CliRequest>(result).refinements, c.expected) << ::testing::PrintToString(c.arguments);
    }
}

// The output's options as the run reads them from the request's fields.
TEST(CliArguments, ReadTheOutputsLayoutQualityAndCompression) {
    // Rows that leave the compression out expect smallest, from the member's default. In the third
    // row the later `Transparent` undoes the green before it, in spite of its capital, so the
    // layout is the default one again. `5%` becomes Margin{5, true} and `12` becomes Margin{12,
    // false}: the flag marks the percent form.
    const struct {
        std::vector<std::string> arguments;
        OutputLayout layout;
        std::optional<int> quality;
        Compression compression = Compression::smallest;
    } cases[] = {
        {{}, {}, std::nullopt},
        {{"--background", "#00ff00"}, {.background = Rgb{0, 255, 0}}, std::nullopt},
        {{"--background=#00FF00", "--background", "Transparent"}, {}, std::nullopt},
        {{"--trim", "12", "--quality=70"}, {.trim = Margin{12, false}}, 70},
        {{"--canvas", "800x800", "--trim=5%", "--enlarge"},
         {.trim = Margin{5, true}, .canvas = CanvasSize{800, 800}, .enlarge_to_canvas = true}, std::nullopt},
        {{"--compression", "fast"}, {}, std::nullopt, Compression::fast},
        {{"--compression=fast", "--compression=smallest"}, {}, std::nullopt, Compression::smallest},
    };
    for (const auto& c : cases) {
        const ParsedArguments result = parsed(c.arguments);
        ASSERT_TRUE(std::holds_alternative<CliRequest>(result)) << ::testing::PrintToString(c.arguments);
        // Everything but the output field is a fixed value, the same for each row, so a difference
        // between rows can come only from the parsed output options. The format is set here to
        // WebP and not taken from the request.
        const auto options = batch::read_options(
            {.tolerance = "20", .output_format = OutputFormat::webp, .custom_color = "#FFFFFF",
             .output = std::get<CliRequest>(result).output});
        ASSERT_TRUE(std::holds_alternative<ProcessOptions>(options)) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(std::get<ProcessOptions>(options).layout, c.layout) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(std::get<ProcessOptions>(options).quality, c.quality) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(std::get<ProcessOptions>(options).compression, c.compression)
            << ::testing::PrintToString(c.arguments);
    }
}

TEST(CliArguments, KeepFoldersOnlyWhenAsked) {
    const struct {
        std::vector<std::string> arguments;
        bool keep_folders;
    } cases[] = {
        {{}, false},
        {{"--keep-folders"}, true},
        {{"--mode", "white", "--keep-folders", "-q"}, true},
        {{"--", "--keep-folders"}, false},  // a path after the options' end
    };
    for (const auto& c : cases) {
        const ParsedArguments result = parsed(c.arguments);
        ASSERT_TRUE(std::holds_alternative<CliRequest>(result)) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(std::get<CliRequest>(result).output.keep_folders, c.keep_folders) << ::testing::PrintToString(c.arguments);
    }
    // A switch takes no value: `--keep-folders=yes` is refused as an unknown option, and the
    // message leaves the `=yes` off.
    const ParsedArguments with_value = parsed({"--keep-folders=yes"});
    ASSERT_TRUE(std::holds_alternative<UsageError>(with_value));
    EXPECT_EQ(std::get<UsageError>(with_value).message, "未知选项：--keep-folders");
}

TEST(CliArguments, RefuseAnEdgeOrCompressionWordThatNamesNone) {
    // The words are matched exactly, capitals included, unlike those of --format. The empty word
    // is a value too: with "a.png" after it, it reaches the check and is quoted as nothing between
    // the colon and the bracket, rather than being reported as missing.
    for (const char* word : {"Soft", "smooth", "", "柔和（去色边）"}) {
        const ParsedArguments result = parsed({"--edges", word});
        ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << word;
        EXPECT_EQ(std::get<UsageError>(result).message, "未知的边缘方式：" + std::string(word) + "（可选 hard、soft）");
    }
    for (const char* word : {"Auto", "custom", "", "自动"}) {
        const ParsedArguments result = parsed({"--refine", word});
        ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << word;
        EXPECT_EQ(std::get<UsageError>(result).message, "未知的优化方式：" + std::string(word) + "（可选 off、auto）");
    }
    for (const char* word : {"Fast", "9", "", "速度优先"}) {
        const ParsedArguments result = parsed({"--compression", word});
        ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << word;
        EXPECT_EQ(std::get<UsageError>(result).message,
                  "未知的压缩方式：" + std::string(word) + "（可选 smallest、fast）");
    }
}

// The three controls are the user's own pick: an automatic or no choice beside them contradicts them.
TEST(CliArguments, RefuseTheRefinementChoiceBesideTheControls) {
    // The choice stands before the control in one row and after it in two, with its value apart or
    // joined by `=`, so the refusal cannot hang on the order. The three rows expect the same
    // message.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--refine", "auto", "--edges", "soft"},
                                               {"--holes", "--refine", "off"},
                                               {"--uneven", "--refine=auto"}}) {
        const ParsedArguments result = parsed(arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << ::testing::PrintToString(arguments);
        EXPECT_EQ(std::get<UsageError>(result).message, "--refine 不能与 --edges、--holes、--uneven 同时使用");
    }
}

TEST(CliArguments, TakeAnOutputFormatNamedInAnyCase) {
    const std::pair<const char*, OutputFormat> cases[] = {{"PNG", OutputFormat::png},
                                                          {"png", OutputFormat::png},
                                                          {"Tiff", OutputFormat::tiff},
                                                          {"TIFF", OutputFormat::tiff},
                                                          {"webp", OutputFormat::webp},
                                                          {"JPEG", OutputFormat::jpeg}};
    for (const auto& [word, format] : cases) {
        const ParsedArguments result = parsed({"--format", word});
        ASSERT_TRUE(std::holds_alternative<CliRequest>(result)) << word;
        EXPECT_EQ(std::get<CliRequest>(result).output_format, format) << word;
    }
}

// Formats the program only reads, and words near a name, are no choice; the refusal lists the ones
// there are.
TEST(CliArguments, RefuseAFormatThatIsNoOutputFormatNamingTheChoices) {
    // `tif` is a file suffix, not the name of the format, and `PNG ` keeps its trailing space, so
    // the word is not trimmed before it is looked up. The `=` form below carries the empty word
    // inside one argument.
    for (const char* word : {"GIF", "bmp", "WebPP", "tif", "PNG ", ""}) {
        const ParsedArguments result = parsed({"--format=" + std::string(word)});
        ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << word;
        EXPECT_EQ(std::get<UsageError>(result).message, "不支持的输出格式：" + std::string(word) + "（可选 PNG、TIFF、WebP、JPEG）");
    }
}

// The parts of the help that the format table fills in read as they always have.
TEST(CliArguments, HelpNamesTheOutputFormatsAndTheSuffixesItFinds) {
    const std::string help = help_text();
    // Each text starts and ends with a newline, so the match covers whole lines of the help and
    // also fails when the wrapping moves.
    for (const char* line : {"\n把图片批量导出为透明背景的 PNG、TIFF、WebP 或 JPEG。路径可以是图片文件，也可以是文件夹：文件夹会逐层\n",
                             "\n查找 .bmp .jpg .jpeg .webp .png .tif .tiff 文件（不区分大小写）。每个结果以源文件的主名\n",
                             "\n  --format 格式      输出格式：PNG（默认）、TIFF、WebP 或 JPEG。\n"}) {
        EXPECT_NE(help.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(image_suffixes_text(), ".bmp .jpg .jpeg .webp .png .tif .tiff");
}

}  // namespace
}  // namespace vitrell::cli
