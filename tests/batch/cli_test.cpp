// vitrell-cli end to end: the built program run on small generated images.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "engine/codecs/image_readers.hpp"
#include "engine/output/visible_bounds.hpp"
#include "platform/system/file_names.hpp"
#include "platform/system_failure.hpp"
#include "platform/utf8_path.hpp"
#include "support/cli_run.hpp"
#include "support/file_contents.hpp"
#include "support/file_system_limits.hpp"
#include "support/fixtures.hpp"
#include "support/pixel_comparison.hpp"
#include "support/system_texts.hpp"
#include "support/temp_dir.hpp"

// Prepares small inputs in a temporary folder, runs the program there through run_cli, and
// compares the exit code, both output streams and the files left on disk. The CliTest fixture owns
// the folder and spells paths below it the way the log does. Exit code 2 means a refused command
// line, 1 a run with something failed or unusable, and 0 the rest, results marked for review
// included. Many tests index the log by its shape: a start line, the settings, a done line for a
// file with its notes, the tally and a closing line. Results are decoded again to check their
// pixels.
extern char** environ;

namespace vitrell {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using testing::run_cli;
#ifndef _WIN32
using testing::run_cli_within_memory;
#endif
using testing::TempDir;
using testing::write_file;

// A 4x4 image with a white border around a red middle.
void write_test_png(const fs::path& file) {
    // The loops cover 1 and 2 on both axes, so a 2x2 red square lies inside a one-pixel white
    // frame. White mode makes pixel (0,0) transparent, which several tests read back.
    RgbaImage image = testing::solid_rgba(4, 4, {255, 255, 255});
    for (uint32_t y = 1; y < 3; ++y) {
        for (uint32_t x = 1; x < 3; ++x) testing::set_pixel(image, x, y, {255, 0, 0});
    }
    write_file(file, testing::make_png(image));
}

// GoogleTest builds a new fixture for each TEST_F, so each test starts in a folder of its own and
// can reuse names like `in` and `out` freely.
class CliTest : public ::testing::Test {
protected:
    // Gives a path below the test's folder in the spelling the log uses, so that one string serves
    // both as an argument and inside an expected message.
    std::string text(std::string_view relative) { return testing::system_spelling(path_to_utf8(dir / relative)); }
    TempDir dir;
};

TEST_F(CliTest, RefusesBadUsageWithExitCodeTwo) {
    // The file holds no image. A run that got as far as decoding it would end as a failed file
    // with exit code 1, so code 2 shows that the options are judged first.
    write_file(dir / "a.png", "checked before it is read");
    const std::string image = text("a.png");
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{}, "请指定要处理的图片文件或文件夹。"},
        {{"--bogus", image}, "未知选项：--bogus"},
        {{image, "--mode"}, "选项 --mode 缺少取值"},
        {{image, "-o"}, "选项 -o 缺少取值"},
        {{"-x", image}, "未知选项：-x"},
        {{"--mode", "purple", image}, "未知的处理模式：purple"},
        {{"--format=GIF", image}, "不支持的输出格式：GIF"},
        {{"--color", "#FFF", image}, "指定底色格式不正确：颜色格式应为 6 位十六进制，例如 #FFFFFF"},
        {{"--color", "#GGHHII", image}, "指定底色格式不正确：“GGHHII” 不是有效的十六进制颜色值"},
        {{"--threshold", "abc", image}, "阈值必须是整数。"},
        {{"--threshold=", image}, "阈值必须是整数。"},
        {{"--output", " ", image}, "请先确认输出目录。"},
        {{"--shard", "4/4", image}, "分片序号超出范围：4/4（K 从 0 数起，共 4 片时应在 0 到 3 之间）"},
        {{"--shard=1of4", image}, "分片格式不正确：“1of4” 应写成 K/N"},
        {{image, "--files-from"}, "选项 --files-from 缺少取值"},
        {{"--edges", "smooth", image}, "未知的边缘方式：smooth（可选 hard、soft）"},
        {{"--edges=硬边", image}, "未知的边缘方式：硬边（可选 hard、soft）"},
        {{image, "--edges"}, "选项 --edges 缺少取值"},
        {{"--holes=yes", image}, "未知选项：--holes"},
        // A quality that is none is refused whatever the format, as a typo is one either way.
        {{"--quality", "0", image}, "质量应为 1 到 100 的整数，或“自动”（auto）"},
        {{"--format=webp", "--quality=high", image}, "质量应为 1 到 100 的整数，或“自动”（auto）"},
    };
    for (const auto& c : cases) {
        const CliResult result = run_cli(c.arguments, dir.path());
        EXPECT_EQ(result.exit_code, 2) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "") << c.message;
    }
    EXPECT_FALSE(fs::exists(dir / "透明输出"));
}

TEST_F(CliTest, HelpExplainsEveryOption) {
    const CliResult result = run_cli({"--help"}, dir.path());
    EXPECT_EQ(result.exit_code, 0);
    for (const char* option : {"--mode", "auto", "keep", "white", "black", "color", "--threshold",
                               "--format", "PNG", "TIFF", "--color", "-o, --output", "透明输出", "-q, --quiet",
                               "--version", "--files-from", "--shard K/N", "--edges", "hard", "soft", "--holes",
                               "--uneven", "--keep-folders", "--background", "--trim", "--canvas", "--enlarge",
                               "--quality", "WebP", "JPEG", "--edits", "Ctrl+C"}) {
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(result.err, "");
}

TEST_F(CliTest, WritesEveryFileIntoTheFolderBesideTheFirstByDefault) {
    write_test_png(dir / "图 片/b.png");
    write_test_png(dir / "图 片/a/x.png");

    const CliResult result = run_cli({text("图 片"), "--mode", "keep"}, dir.path());
    // The folder's contents are taken as `a/x.png`, then `b.png`, so the first file lies in `a`
    // and the default output folder goes there, not beside `b.png`. A change to the gathering
    // order would also move this folder.
    const std::string out_dir = text("图 片/a/透明输出");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out_lines(), (std::vector<std::string>{
                                      "开始处理。",
                                      "本次设置：仅保留原透明，阈值 20，输出 PNG，输出目录 " + out_dir,
                                      "[1/2] 完成：" + testing::system_spelling("a/x.png") + " -> x.png",
                                      "[2/2] 完成：b.png -> b.png",
                                      "处理结束：共 2 个，成功 2 个，失败 0 个。",
                                      "输出目录：" + out_dir,
                                  }));
    const DecodedImage written = read_image_file(path_from_utf8(out_dir) / "b.png");
    ASSERT_EQ(written.rgba.width(), 4u);
    ASSERT_EQ(written.rgba.height(), 4u);
    EXPECT_EQ(written.rgba.rgb_at(1, 1), (Rgb{255, 0, 0}));
    EXPECT_EQ(written.rgba.pixel(0, 0)[3], 255) << "keep mode leaves an opaque image opaque";
}

TEST_F(CliTest, DoesNotGatherAnEarlierRunsOutputFolderAndSaysSo) {
    write_test_png(dir / "in/a.png");
    // This image comes from the test and not from an earlier run, so nothing in the file marks it
    // as a result; the folder alone has to be recognised. Had it been gathered, the tally would
    // say 2.
    write_test_png(dir / "in/透明输出/a.png");

    const CliResult result = run_cli({"--mode", "keep", text("in")}, dir.path());
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out_lines(), (std::vector<std::string>{
                                      "已跳过以前的输出文件夹（其中的结果不再导入）：" + text("in/透明输出"),
                                      "开始处理。",
                                      "本次设置：仅保留原透明，阈值 20，输出 PNG，输出目录 " + text("in/透明输出"),
                                      "[1/1] 完成：a.png -> a.png",
                                      "处理结束：共 1 个，成功 1 个，失败 0 个。",
                                      "输出目录：" + text("in/透明输出"),
                                  }));
}

// Written and counted as done, but worth a second look: the log says why under the file's prefix.
TEST_F(CliTest, SuspiciousResultsGetASecondLine) {
    write_test_png(dir / "a.png");
    // A pattern compresses little, so that the data cut short still holds a good share of the rows.
    const std::string tall_png = testing::make_png(testing::pattern_rgba(40, 40));
    write_file(dir / "cut.png", tall_png.substr(0, tall_png.size() * 3 / 4));
    const std::string tally = "处理结束：共 1 个，成功 1 个，失败 0 个";
    // At threshold 300 the red middle goes along with the white border, which leaves nothing
    // visible. In black mode the white edge is too far from black, so nothing is removed. The
    // third source keeps three quarters of its bytes and is decoded in part. The first two count
    // under 需检查, the last under 有警告.
    const struct {
        std::vector<std::string> arguments;
        std::string note;
        std::string summary;  // a source cut short is counted as a warning, a result marked for review too
    } cases[] = {
        {{"--mode", "white", "--threshold", "300", "a.png"}, "结果完全透明：整张图都被当作背景去掉了，请检查处理模式和阈值",
         tally + "，需检查 1 个。"},
        {{"--mode", "black", "a.png"}, "没有去掉任何背景：图片边缘没有与底色相近的颜色，可换处理模式或调大阈值",
         tally + "，需检查 1 个。"},
        {{"--mode", "keep", "cut.png"}, "源文件数据不完整，只解码了一部分：缺少 ", tally + "，有警告 1 个。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), {"--output", "out"});
        const CliResult result = run_cli(arguments, dir.path());
        EXPECT_EQ(result.exit_code, 0) << result.err;
        const std::vector<std::string> lines = result.out_lines();
        // Start, settings, done, note, tally and output folder make six lines; the check keeps the
        // indexes below in range. `rfind(prefix, 0)` can match only at position 0, which makes it
        // a starts-with test, used where the rest of the line may vary.
        ASSERT_EQ(lines.size(), 6u) << result.out;
        EXPECT_EQ(lines[2].rfind("[1/1] 完成：", 0), 0u) << lines[2];
        EXPECT_EQ(lines[3].rfind("[1/1] 注意：" + c.note, 0), 0u) << lines[3];
        EXPECT_EQ(lines[4], c.summary);
    }
}

TEST_F(CliTest, ReportsAFailingFileOnStandardErrorAndExitsWithOne) {
    write_test_png(dir / "in/a.png");
    write_file(dir / "in/broken.jpg", "not a JPEG at all");

    const CliResult result =
        run_cli({"--format", "tiff", "--mode=仅保留原透明", "--output", "relative out", text("in")},
                dir.path());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out_lines(), (std::vector<std::string>{
                                      "开始处理。",
                                      "本次设置：仅保留原透明，阈值 20，输出 TIFF，输出目录 relative out",
                                      "[1/2] 完成：a.png -> a.tif",
                                      "处理结束：共 2 个，成功 1 个，失败 1 个。",
                                      "有失败项，请查看上方日志。",
                                  }));
    // The failure goes to standard error as a single line and is missing from standard output,
    // whose last line then points at the log and not at the output folder. The good file is
    // written all the same.
    EXPECT_EQ(result.err.rfind("[2/2] 失败：broken.jpg | ", 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_TRUE(fs::is_regular_file(dir / "relative out/a.tif"));
}

// --quality takes the window's words; a format that takes no quality says it passed it over, as the
// window greys its quality field out for one.
TEST_F(CliTest, QualityTakesTheWindowsWordsAndAFormatWithoutOneSaysSo) {
    write_test_png(dir / "a.png");
    // An automatic quality leaves no trace in the settings line, while 75 shows as `质量 75`. The
    // note hangs on the option being given, not on its value: `--quality auto` with TIFF is noted
    // just as `--quality 90` with PNG. The row's note is the whole of standard error, so an empty
    // one means silence, and the exit code stays 0 either way.
    const struct {
        std::vector<std::string> arguments;
        std::string settings;  // part of the run's settings line
        std::string note;      // on standard error
    } cases[] = {
        {{"--format", "webp", "--quality", "auto"}, "输出 WebP，输出目录", ""},
        {{"--format", "jpeg", "--quality=自动"}, "输出 JPEG，输出目录", ""},
        {{"--format", "jpeg", "--quality", "AUTO"}, "输出 JPEG，输出目录", ""},
        {{"--format", "jpeg", "--quality", "75"}, "输出 JPEG，质量 75，输出目录", ""},
        {{"--quality", "90"}, "输出 PNG，输出目录", "注意：PNG 不使用质量，已忽略 --quality。\n"},
        {{"--format", "tiff", "--quality", "auto"}, "输出 TIFF，输出目录", "注意：TIFF 不使用质量，已忽略 --quality。\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"-o", "out", text("a.png")});
        const CliResult result = run_cli(arguments, dir.path());
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_NE(result.out.find(c.settings), std::string::npos) << result.out;
        EXPECT_EQ(result.err, c.note);
    }
}

// A codec library's complaint reaches the user in Chinese, its own words kept in brackets for a bug
// report.
TEST_F(CliTest, ADamagedFileFailsInChineseWithTheLibrarysWordsInBrackets) {
    std::string jpeg = testing::make_jpeg(testing::pattern_rgba(16, 16));
    // FF C4 is the JPEG marker that opens a Huffman table segment. After its 2 bytes come 2 of
    // length and 1 for the table's class and number, so the 16 counts of codes per length start at
    // offset 5. Set to 255 each, they add up to 4080 codes.
    const size_t table = jpeg.find("\xFF\xC4");
    ASSERT_NE(table, std::string::npos);
    std::fill_n(jpeg.begin() + static_cast<std::ptrdiff_t>(table) + 5, 16, '\xFF');  // codes far beyond 256
    write_file(dir / "in/bad table.jpg", jpeg);
    std::string png = testing::make_png(testing::pattern_rgba(4, 3));
    // The PNG signature takes 8 bytes, the chunk's length and type 4 each and IHDR's data 13, so
    // its checksum starts at byte 29. Flipping one bit there leaves the header's values intact and
    // only the checksum wrong.
    png[29] = static_cast<char>(png[29] ^ 1);  // IHDR's CRC
    write_file(dir / "in/bad crc.png", png);

    const CliResult result = run_cli({"-o", "out", text("in")}, dir.path());
    EXPECT_EQ(result.exit_code, 1);
    for (const char* line : {"失败：bad crc.png | PNG 文件无法解码（IHDR: CRC error）\n",
                             "失败：bad table.jpg | JPEG 文件无法解码（Bogus Huffman table definition）\n"}) {
        EXPECT_NE(result.err.find(line), std::string::npos) << result.err;
    }
}

// Each path that is neither a folder nor a supported image gets one line on standard error saying
// why; the others are processed all the same, and the exit status tells that something was left.
TEST_F(CliTest, NamesEveryPathItCannotUseAndRunsTheRest) {
    write_test_png(dir / "a.png");
    write_file(dir / "notes.txt", "text");
    fs::create_directories(dir / "photos");
    write_test_png(dir / "photos/b.png");
    const std::string missing = "文件或文件夹不存在";
    const std::string unsupported = "不是支持的图片文件（.bmp .jpg .jpeg .webp .png .tif .tiff）";
    struct Unusable {
        std::string path;
        std::string reason;
    };
    std::vector<Unusable> unusable = {
        {text("missing.png"), missing},
        {text("notes.txt"), unsupported},
        {"", missing},
        {text("gone/"), missing},
    };
#ifndef _WIN32
    unusable.insert(unusable.begin() + 3, {"/dev/null", "既不是文件也不是文件夹"});  // a device: Unix only
#endif
    // The unusable paths stand between a good file and a good folder, so the folder is reached
    // only if the run goes on past them. The expected lines are built in argument order, since
    // standard error is compared whole.
    std::vector<std::string> arguments = {"--mode", "keep", "-o", "out", text("a.png")};
    std::string expected_err;
    for (const auto& u : unusable) {
        arguments.push_back(u.path);
        expected_err += "无法使用 " + u.path + "：" + u.reason + "\n";
    }
    arguments.push_back(text("photos"));

    const CliResult result = run_cli(arguments, dir.path());
    // The tally counts only the two gathered files: it says 失败 0 个 while the exit code is 1. A
    // caller that reads just the tally would not learn of the paths left out.
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, expected_err);
    EXPECT_EQ(result.out_lines(), (std::vector<std::string>{
                                      "开始处理。",
                                      "本次设置：仅保留原透明，阈值 20，输出 PNG，输出目录 out",
                                      "[1/2] 完成：a.png -> a.png",
                                      "[2/2] 完成：b.png -> b.png",
                                      "处理结束：共 2 个，成功 2 个，失败 0 个。",
                                      "输出目录：out",
                                  }));
    EXPECT_TRUE(fs::is_regular_file(dir / "out/b.png"));
}

TEST_F(CliTest, ALoneMissingPathIsNamedBeforeNothingIsFound) {
    const CliResult result = run_cli({text("missing.png")}, dir.path());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "无法使用 " + text("missing.png") + "：文件或文件夹不存在\n未找到可处理的图片文件。\n");
    EXPECT_EQ(result.out, "");
}

TEST_F(CliTest, TakesTheRefinementsInAnyOrderAndTheyShowInTheFile) {
    // A dark ring on white with a half-covered pixel on its outer edge, and white inside it.
    RgbaImage ring = testing::solid_rgba(24, 24, {255, 255, 255});
    for (uint32_t y = 0; y < 24; ++y) {
        for (uint32_t x = 0; x < 24; ++x) {
            // Distances run from pixel centres to the middle of the image. Pixel (12,12) is 0.71
            // away, inside the inner radius of 5, so it stays white and enclosed. Pixel (20,12) at
            // 8.51 is the last dark one in its row, and (21,12) at 9.51 falls outside the ring.
            const double r = std::hypot(x + 0.5 - 12, y + 0.5 - 12);
            if (r >= 5 && r < 9) testing::set_pixel(ring, x, y, {20, 20, 20});
        }
    }
    // 138 lies halfway between the white 255 and the ring's 20 (137.5, rounded up), which is what
    // a pixel half covered by the ring looks like.
    testing::set_pixel(ring, 21, 12, {138, 138, 138});
    write_file(dir / "ring.png", testing::make_png(ring));
    const struct {
        std::vector<std::string> refinements;
        bool hole_cleared;
        bool soft_edge;
        std::string done_details;  // what the log's line for the file adds
    } cases[] = {
        {{}, false, false, ""},
        {{"--edges", "soft"}, false, true, ""},
        {{"--edges=hard", "--holes"}, true, false, "（已清除封闭区域 1 处）"},
        {{"--uneven", "--edges", "soft", "--holes"}, true, true, "（已清除封闭区域 1 处）"},
        // Too small an icon for soft edges, a backdrop without drift, and never the enclosed regions.
        {{"--refine", "auto"}, false, false, "（自动优化：无）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.refinements));
        std::vector<std::string> arguments = {"-o", "out", "ring.png"};
        arguments.insert(arguments.begin(), c.refinements.begin(), c.refinements.end());
        const CliResult result = run_cli(arguments, dir.path());
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const std::vector<std::string> lines = result.out_lines();
        ASSERT_GE(lines.size(), 3u) << result.out;
        EXPECT_EQ(lines[2], "[1/1] 完成：ring.png -> ring.png" + c.done_details);
        const RgbaImage written = read_image_file(dir / "out/ring.png").rgba;
        EXPECT_EQ(written.pixel(12, 12)[3], c.hole_cleared ? 0 : 255);
        const uint8_t edge_alpha = written.pixel(21, 12)[3];
        // A hard edge gives this pixel 0 or 255, a soft one something between. The braces turn the
        // uint8_t into an int, so that a failure prints a number and not a character.
        EXPECT_EQ(edge_alpha > 0 && edge_alpha < 255, c.soft_edge) << int{edge_alpha};
        fs::remove_all(dir / "out");
    }
}

// Fast compression writes the same pixels as the smallest; the settings line names it where it acts,
// for a lossless format, and a lossy one passes it over.
TEST_F(CliTest, FastCompressionWritesTheSamePixelsAndIsNamedWhereItActs) {
    write_test_png(dir / "a.png");
    const struct {
        std::vector<std::string> format;
        const char* output;
        const char* settings;
    } cases[] = {
        {{}, "a.png", "输出 PNG，压缩 速度优先，输出目录 fast"},
        {{"--format", "webp"}, "a.webp", "输出 WebP，压缩 速度优先，输出目录 fast"},
        {{"--format", "tiff"}, "a.tif", "输出 TIFF，输出目录 fast"},
        {{"--format", "webp", "--quality", "90"}, "a.webp", "输出 WebP，质量 90，输出目录 fast"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        // Puts the run's own options first, then the row's format and the input. The two runs of a
        // row thus differ only in compression and output folder, and a difference in the pixels
        // can have no other cause.
        const auto arguments = [&](std::vector<std::string> options) {
            options.insert(options.end(), c.format.begin(), c.format.end());
            options.push_back("a.png");
            return options;
        };
        ASSERT_EQ(run_cli(arguments({"-o", "smallest"}), dir.path()).exit_code, 0);
        const CliResult result = run_cli(arguments({"--compression", "fast", "-o", "fast"}), dir.path());
        ASSERT_EQ(result.exit_code, 0) << result.err;
        // `at` throws when the line is missing, where `[]` would read past the end. Of the four
        // rows, PNG and WebP without a quality name the compression; TIFF and WebP at quality 90
        // do not, though the option was given to them too.
        EXPECT_EQ(result.out_lines().at(1), "本次设置：自动（优先保留原透明），阈值 20，" + std::string(c.settings));
        EXPECT_TRUE(testing::same_pixels(read_image_file(dir / "fast" / c.output).rgba,
                                         read_image_file(dir / "smallest" / c.output).rgba));
        fs::remove_all(dir / "fast");
        fs::remove_all(dir / "smallest");
    }
}

// A product on a grey studio backdrop, made ready for a shop: trimmed with a margin, centred in a
// square canvas and laid over white, as a JPEG, a lossless WebP and a PNG.
TEST_F(CliTest, MakesAShopReadySquareOnWhiteInEveryOutputFormat) {
    RgbaImage shot = testing::solid_rgba(300, 200, {128, 128, 128});
    // The product covers x 40 to 239 and y 50 to 149, so 200x100. The margin of 10% comes out as
    // 20 pixels on each side, a tenth of the longer side, also above and below.
    for (uint32_t y = 50; y < 150; ++y) {
        for (uint32_t x = 40; x < 240; ++x) testing::set_pixel(shot, x, y, {200, 30, 30});
    }
    write_file(dir / "shot.png", testing::make_png(shot));
    for (const char* format : {"jpeg", "webp", "png"}) {
        SCOPED_TRACE(format);
        const CliResult result = run_cli({"--format", format, "--trim", "10%", "--canvas", "88x88", "--background",
                                          "#FFFFFF", "--quality=95", "-o", "out", "shot.png"},
                                         dir.path());
        ASSERT_EQ(result.exit_code, 0) << result.err;
        const std::string suffix = format == std::string_view("jpeg") ? ".jpg" : "." + std::string(format);
        const RgbaImage written = read_image_file(dir / ("out/shot" + suffix)).rgba;
        // 200x100 with 20 pixels around is 240x140, scaled by 88/240 into 88x51, centred.
        ASSERT_EQ(written.width(), 88u);
        ASSERT_EQ(written.height(), 88u);
        // JPEG does not keep colours exactly, so each channel may be off by up to 11. Alpha is
        // compared exactly, since laying the picture over white must leave no pixel see-through.
        // The differences are taken as int, so they can be negative before abs.
        const auto near = [](const uint8_t* pixel, Rgb expected) {
            return std::abs(pixel[0] - expected.r) < 12 && std::abs(pixel[1] - expected.g) < 12 &&
                   std::abs(pixel[2] - expected.b) < 12 && pixel[3] == 255;
        };
        // In the 88x51 picture the 20-pixel margin shrinks to about 7. With some 18 rows of canvas
        // above it, the product spans about x 7 to 80 and y 26 to 62. Points (44,20) and (44,67)
        // lie in the margin above and below, (5,44) in the one on the left, and the two corner
        // points on the bare canvas.
        for (const auto& [x, y] : {std::pair{2u, 2u}, {85u, 85u}, {44u, 20u}, {44u, 67u}, {5u, 44u}}) {
            EXPECT_TRUE(near(written.pixel(x, y), {255, 255, 255})) << x << "," << y;
        }
        for (const auto& [x, y] : {std::pair{44u, 44u}, {12u, 40u}, {75u, 48u}}) {
            EXPECT_TRUE(near(written.pixel(x, y), {200, 30, 30})) << x << "," << y;
        }
        fs::remove_all(dir / "out");
    }
}

// A canvas without a trim centres what is left of the picture, not the picture: a product on the
// left of its photo lands in the middle of the canvas, at its size.
TEST_F(CliTest, ACanvasWithoutATrimCentresTheVisibleContent) {
    RgbaImage photo = testing::solid_rgba(40, 20, {255, 255, 255});
    for (uint32_t y = 5; y < 15; ++y) {
        for (uint32_t x = 2; x < 12; ++x) testing::set_pixel(photo, x, y, {255, 0, 0});
    }
    write_file(dir / "left.png", testing::make_png(photo));
    const CliResult result =
        run_cli({"--mode", "white", "--canvas", "40x40", "-o", "out", text("left.png")}, dir.path());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const RgbaImage written = read_image_file(dir / "out/left.png").rgba;
    ASSERT_EQ(written.width(), 40u);
    // The square is 10x10, so its corner lands at (40 - 10) / 2 = 15 on both axes. Centring the
    // 40x20 photo itself would have put it at (2, 15). Its size stays 10, as no --enlarge was
    // given.
    EXPECT_EQ(visible_bounds(written), (PixelRect{15, 15, 10, 10}));
}

TEST_F(CliTest, QuietKeepsErrorsResultsMarkedForReviewAndTheFinalTally) {
    write_test_png(dir / "in/a.png");
    write_test_png(dir / "in/透明输出/a.png");
    write_file(dir / "in/broken.jpg", "not a JPEG at all");
    write_file(dir / "white.png", testing::make_png(testing::solid_rgba(3, 3, {255, 255, 255})));
    for (const char* quiet : {"-q", "--quiet"}) {
        SCOPED_TRACE(quiet);
        const CliResult result = run_cli({quiet, "-o=out", text("in"), text("white.png")}, dir.path());
        EXPECT_EQ(result.exit_code, 1);
        // A plain white image loses everything and is marked for review. It is the third input, so
        // its note says [3/3] even though the lines of the first file are held back: quiet drops
        // lines, not the count. The skipped 透明输出 folder goes unmentioned as well, while the
        // failure still reaches standard error.
        EXPECT_EQ(result.out_lines(), (std::vector<std::string>{
                                          "[3/3] 注意：结果完全透明：整张图都被当作背景去掉了，请检查处理模式和阈值",
                                          "处理结束：共 3 个，成功 2 个，失败 1 个，需检查 1 个。",
                                          "有失败项，请查看上方日志。",
                                      }));
        EXPECT_EQ(result.err.rfind("[2/3] 失败：broken.jpg | ", 0), 0u) << result.err;
    }
}

TEST_F(CliTest, QuietStillSaysWhichSourceWasCutShortAndCountsItAsAWarning) {
    const std::string png = testing::make_png(testing::pattern_rgba(40, 30));
    write_file(dir / "in/cut.png", png.substr(0, png.size() * 3 / 4));
    const CliResult result = run_cli({"-q", "-o=out", text("in")}, dir.path());
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const std::vector<std::string> lines = result.out_lines();
    ASSERT_EQ(lines.size(), 3u) << result.out;
    EXPECT_EQ(lines[0].rfind("[1/1] 注意：源文件数据不完整", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "处理结束：共 1 个，成功 1 个，失败 0 个，有警告 1 个。");
    EXPECT_TRUE(fs::exists(dir / "out/cut.png"));
}

// A result marked for review is counted in the tally and named, with its reason, also in a quiet run.
TEST_F(CliTest, TheTallyCountsResultsThatNeedALookAndQuietStillNamesThem) {
    write_test_png(dir / "in/a.png");
    write_file(dir / "in/white.png", testing::make_png(testing::solid_rgba(3, 3, {255, 255, 255})));
    const std::string note = "[2/2] 注意：结果完全透明：整张图都被当作背景去掉了，请检查处理模式和阈值";
    const std::string tally = "处理结束：共 2 个，成功 2 个，失败 0 个，需检查 1 个。";

    const CliResult loud = run_cli({"-o=out", text("in")}, dir.path());
    EXPECT_EQ(loud.exit_code, 0) << loud.err;
    const std::vector<std::string> lines = loud.out_lines();
    EXPECT_NE(std::ranges::find(lines, note), lines.end()) << loud.out;
    EXPECT_NE(std::ranges::find(lines, tally), lines.end()) << loud.out;

    // The second run gets a folder of its own, so that the results of the first cannot affect it.
    // Its note and tally must equal those of the loud run word for word, [2/2] included, though
    // nothing is printed for the first file.
    const CliResult quiet = run_cli({"-q", "-o=out2", text("in")}, dir.path());
    EXPECT_EQ(quiet.exit_code, 0) << quiet.err;
    const std::vector<std::string> quiet_lines = quiet.out_lines();
    ASSERT_EQ(quiet_lines.size(), 3u) << quiet.out;
    EXPECT_EQ(quiet_lines[0], note);
    EXPECT_EQ(quiet_lines[1], tally);
    EXPECT_EQ(quiet_lines[2].rfind("输出目录：", 0), 0u) << quiet_lines[2];
}

#ifndef _WIN32
// A few kilobytes claiming hundreds of megapixels, each in a process that cannot have a raster of
// that size: refused as incomplete before anything of that size is asked for, with nothing written.
TEST_F(CliTest, TinyFilesClaimingHugeImagesAreRefusedWithinLittleMemory) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit this test sets";
#endif
    // In a JPEG frame header the 2-byte marker is followed by 2 bytes of length and 1 of sample
    // precision, so the height starts at offset 5 and the width at 7, high byte first. Only the
    // stated size changes, not the image data. The marker passed must occur in the data, since the
    // position found is used as it is: FF C0 for baseline, FF C2 for progressive.
    const auto with_jpeg_size = [](std::string jpeg, const char* frame_marker, uint16_t width, uint16_t height) {
        const size_t frame = jpeg.find(frame_marker);
        jpeg[frame + 5] = static_cast<char>(height >> 8);
        jpeg[frame + 6] = static_cast<char>(height);
        jpeg[frame + 7] = static_cast<char>(width >> 8);
        jpeg[frame + 8] = static_cast<char>(width);
        return jpeg;
    };
    std::vector<uint8_t> samples(32 * 32 * 3);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 131 ^ i >> 5);
    const std::string progressive =
        testing::make_jpeg({.width = 32, .height = 32, .samples = samples, .quality = 90, .progressive = true});
    const RgbaImage frames[] = {testing::pattern_rgba(2, 2), testing::pattern_rgba(2, 2, true)};
    std::string canvas = testing::make_animated_webp(frames);
    const size_t vp8x = canvas.find("VP8X");
    // A VP8X chunk has 4 bytes of name, 4 of size and 4 of flags and reserved bits, then the
    // canvas width less one and the height less one. 9999 is 0x270F, stored low byte first as 0F
    // 27 00.
    for (const size_t at : {vp8x + 12, vp8x + 15}) {  // 10000 - 1, as three bytes
        canvas[at] = static_cast<char>(0x0F);
        canvas[at + 1] = static_cast<char>(0x27);
        canvas[at + 2] = 0;
    }
    // The message draws the line at an eighth of the image, 1250 of 10000 rows. The PNG holds 16
    // rows, and the BMP's 786432 bytes fill about 26 rows of 30000 bytes. The five files claim
    // 10000x10000 alike, so one message fits them.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"tall.png", testing::with_png_size(testing::make_png(testing::solid_rgba(10000, 16, {7, 7, 7})), 10000, 10000)},
        {"tall.jpg", with_jpeg_size(testing::make_jpeg(testing::pattern_rgba(32, 32), 90), "\xFF\xC0", 10000, 10000)},
        {"progressive.jpg", with_jpeg_size(progressive.substr(0, progressive.size() * 2 / 3), "\xFF\xC2", 10000, 10000)},
        {"tall.bmp", testing::make_bmp({.width = 10000, .height = 10000, .bits = 24,
                                        .pixels = std::string(768 * 1024, 'U')})},
        {"canvas.webp", canvas},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / c.name, c.bytes);
        const CliResult result = run_cli_within_memory({"-q", "-o=out", text(c.name)}, dir.path(), 256);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_NE(result.err.find("数据不完整：文件中的数据不足以填满所声明的 10000x10000 图像的八分之一"),
                  std::string::npos)
            << result.err;
        EXPECT_FALSE(fs::exists(dir / "out" / fs::path(c.name).replace_extension(".png")));
    }
}
#endif

TEST_F(CliTest, VersionNamesTheProgramAndItsVersion) {
    const CliResult result = run_cli({"--version"}, dir.path());
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, std::string("vitrell-cli ") + VITRELL_PROJECT_VERSION + "\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(CliTest, FailsWithOneWhenThereIsNothingToDoOrNowhereToWrite) {
    write_file(dir / "notes.txt", "text");
    write_test_png(dir / "a.png");
    write_file(dir / "taken", "a file where the output folder should go");
    // The first case also prints a line for each of the two paths, which is why the message is
    // searched for. In the second a plain file bears the name of the output folder, and the
    // system's reason is built from the error code, as its wording differs between systems. Both
    // are failures of the run, code 1, and not of usage, code 2.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{text("notes.txt"), text("missing.png")}, "未找到可处理的图片文件。"},
        {{"--output", text("taken"), text("a.png")},
         "无法创建输出目录：" + text("taken") + ": " + system_reason(std::make_error_code(std::errc::not_a_directory))},
    };
    for (const auto& c : cases) {
        const CliResult result = run_cli(c.arguments, dir.path());
        EXPECT_EQ(result.exit_code, 1) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "") << c.message;
    }
}

// Run again and again into the folder it reads (or one inside it), the program never takes its own
// outputs back: each run after the first replaces them, and the log says so once.
TEST_F(CliTest, RunsIntoTheInputFolderAgainAndAgainWithoutGatheringTheirOutputs) {
    // Five files are two sources, notes.txt and two results. The count holds after each of the
    // three runs, so later runs overwrite their results and do not add numbered ones. With `in`
    // the results lie among the sources and are told apart one by one; with `in/results` the
    // folder is skipped as a whole.
    const struct {
        const char* output;
        std::string skipped_line;
        size_t files;
    } cases[] = {
        {"in", "已跳过本程序以前写出的 2 个结果（不作为源文件）。", 5},
        {"in/results", "已跳过以前的输出文件夹（其中的结果不再导入）：" + text("in/results"), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        // The rows share the folder `in`; without this, the second would start with the results of
        // the first.
        fs::remove_all(dir / "in");
        write_test_png(dir / "in/logo.png");
        write_test_png(dir / "in/photo.png");
        write_file(dir / "in/notes.txt", "not an image");
        for (int run = 1; run <= 3; ++run) {
            const CliResult result = run_cli({"-o", text(c.output), "--mode", "white", text("in")}, dir.path());
            ASSERT_EQ(result.exit_code, 0) << result.err;
            const std::vector<std::string> lines = result.out_lines();
            // The first run has nothing to skip, so the line must be absent there and appear once
            // in the later two.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), c.skipped_line), run > 1 ? 1 : 0) << result.out;
            EXPECT_NE(std::find(lines.begin(), lines.end(), "处理结束：共 2 个，成功 2 个，失败 0 个。"), lines.end())
                << result.out;
            size_t files = 0;
            for (const auto& entry : fs::recursive_directory_iterator(dir / "in")) files += entry.is_regular_file();
            EXPECT_EQ(files, c.files) << "run " << run;
        }
    }
}

// Outputs of a run into one folder are no sources of a run into another over the folder that holds
// both; one named on its own is.
TEST_F(CliTest, ARunOverAnEarlierRunsOutputFolderLeavesItsOutputsOut) {
    write_test_png(dir / "d/logo.png");
    write_test_png(dir / "d/photo.png");
    const CliResult first = run_cli({"-o", text("d/A"), "--mode", "white", text("d")}, dir.path());
    ASSERT_EQ(first.exit_code, 0) << first.err;
    // By now `d` holds four images, two sources and two results in `A`. `A` is not this run's
    // output folder, so the results have to be recognised for what they are: they are counted as
    // skipped, and the tally stays at 2.
    const CliResult second = run_cli({"-o", text("d/B"), "--mode", "white", text("d")}, dir.path());
    ASSERT_EQ(second.exit_code, 0) << second.err;
    const std::vector<std::string> lines = second.out_lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "已跳过本程序以前写出的 2 个结果（不作为源文件）。"), 1)
        << second.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "处理结束：共 2 个，成功 2 个，失败 0 个。"), lines.end())
        << second.out;
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(dir / "d/B")) written.push_back(path_to_utf8(entry.path().filename()));
    // A directory iterator gives no set order, so the names are sorted first. Had the results in
    // `A` been taken as sources, numbered names would stand beside these two.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"logo.png", "photo.png"}));

    const CliResult named = run_cli({"-o", text("d/C"), "--mode", "white", text("d/A/logo.png")}, dir.path());
    EXPECT_EQ(named.exit_code, 0) << named.err;
    EXPECT_NE(named.out.find("处理结束：共 1 个，成功 1 个，失败 0 个。"), std::string::npos) << named.out;
    EXPECT_TRUE(fs::exists(dir / "d/C/logo.png"));
}

TEST_F(CliTest, AnOutputFolderItCannotWriteIsNamedOnceBeforeAnyFile) {
    // Some accounts, such as root on Unix, may write despite the folder's rights; there the
    // program could not fail as expected, so the test is skipped.
    if (const auto reason = testing::why_folder_rights_do_not_bind()) GTEST_SKIP() << *reason;
    for (const char* name : {"a.png", "b.png", "c.png"}) write_test_png(dir / "in" / name);
    fs::create_directory(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const CliResult result = run_cli({"-o", text("locked"), text("in")}, dir.path());
    // The rights come back right after the run, before the checks, so that the temporary folder
    // can be removed whatever the checks find.
    fs::permissions(dir / "locked", fs::perms::owner_all);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "无法写入输出目录：" + text("locked") + ": 没有权限（" +
                              std::make_error_code(std::errc::permission_denied).message() + "）\n");
    EXPECT_EQ(result.out, "") << "no file was started";
}

TEST_F(CliTest, NoOutputReplacesASourceOrAnotherOutputOfTheSameRun) {
    write_test_png(dir / "a.png");
    const std::string source_bytes = testing::read_file_bytes(dir / "a.png");
    for (const char* folder : {"shop/A100", "shop/A200", "shop/A300"}) write_test_png(dir / folder / "1.png");

    // The output folder is the source's own, so the name `a.png` is taken and the result becomes
    // `a (2).png`. The bytes read beforehand must be unchanged, which shows that the source was
    // not replaced.
    const CliResult into_sources = run_cli({"--output", ".", "--mode", "white", "a.png"}, dir.path());
    EXPECT_EQ(into_sources.exit_code, 0) << into_sources.err;
    EXPECT_EQ(into_sources.out_lines().at(1), "本次设置：去白底，阈值 20，输出 PNG，输出目录 .");
    EXPECT_EQ(into_sources.out_lines().at(2), "[1/1] 完成：a.png -> a (2).png");
    EXPECT_EQ(testing::read_file_bytes(dir / "a.png"), source_bytes);
    EXPECT_EQ(read_image_file(dir / "a (2).png").rgba.pixel(0, 0)[3], 0) << "the result is in the numbered file";

    // Three sources share the stem 1. The first keeps the plain name and the next get (2) and (3),
    // in the order processed. Such a clash is no error, so the exit code is 0.
    const CliResult same_stems = run_cli({"-o", "out", text("shop")}, dir.path());
    EXPECT_EQ(same_stems.exit_code, 0) << same_stems.err;
    const std::vector<std::string> lines = same_stems.out_lines();
    ASSERT_EQ(lines.size(), 7u) << same_stems.out;
    EXPECT_EQ(lines[2], "[1/3] 完成：" + testing::system_spelling("A100/1.png") + " -> 1.png");
    EXPECT_EQ(lines[3], "[2/3] 完成：" + testing::system_spelling("A200/1.png") + " -> 1 (2).png");
    EXPECT_EQ(lines[4], "[3/3] 完成：" + testing::system_spelling("A300/1.png") + " -> 1 (3).png");
    for (const char* name : {"1.png", "1 (2).png", "1 (3).png"}) EXPECT_TRUE(fs::is_regular_file(dir / "out" / name)) << name;
}

// The folder given keeps its tree below the output folder; a file given directly goes to the top.
TEST_F(CliTest, KeepFoldersMirrorsTheTreeOfTheFolderGiven) {
    for (const char* file : {"shop/1.png", "shop/A100/1.png", "shop/A200/新品/1.png", "1.png"}) write_test_png(dir / file);

    // The inputs are a folder and a file, and the folder has a `1.png` at its top too. That one is
    // mirrored to `out/1.png` first, so the one given directly has to become `1 (2).png`. In A100
    // and A200/新品 the plain name is free, because names clash only within one output folder.
    const CliResult result = run_cli({"-o", "out", "--mode", "keep", "--keep-folders", "shop", "1.png"}, dir.path());
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const std::vector<std::string> lines = result.out_lines();
    ASSERT_EQ(lines.size(), 8u) << result.out;
    EXPECT_EQ(lines[1], "本次设置：仅保留原透明，阈值 20，输出 PNG，保持文件夹结构，输出目录 out");
    EXPECT_EQ(lines[2], "[1/4] 完成：1.png -> 1.png");
    EXPECT_EQ(lines[3], "[2/4] 完成：" + testing::system_spelling("A100/1.png") + " -> " +
                            testing::system_spelling("A100/1.png"));
    EXPECT_EQ(lines[4], "[3/4] 完成：" + testing::system_spelling("A200/新品/1.png") + " -> " +
                            testing::system_spelling("A200/新品/1.png"));
    EXPECT_EQ(lines[5], "[4/4] 完成：1.png -> 1 (2).png");
    for (const char* output : {"out/A100/1.png", "out/A200/新品/1.png", "out/1.png", "out/1 (2).png"}) {
        EXPECT_EQ(read_image_file(dir / output).rgba.rgb_at(1, 1), (Rgb{255, 0, 0})) << output;
    }
}

TEST_F(CliTest, PathsFullOfShellAndTclCharactersAreTakenAsPlainText) {
    // Each name would run "touch pwned" if it ever reached a shell or a Tcl interpreter.
    std::vector<std::string> names = {
        "with space.png",      "中文 图片.png",           "{braced.png",       "[exec touch pwned].png",
        "quote\"d.png",        "single'quote.png",       "$(touch pwned).png", "$HOME.png",
        "semi;touch pwned.png", "back`touch pwned`.png", "amp&pipe|.png",      "- dash first.png",
    };
#ifdef _WIN32
    // Windows file names cannot hold a double quote or a vertical bar.
    std::erase_if(names, [](const std::string& name) { return name.find_first_of("\"|") != std::string::npos; });
#endif
    // The folders of the sources and of the results carry such characters too. `- dash first.png`
    // reaches the program behind its folder's path, so it is not mistaken for an option.
    const std::string in = "in {$x} [y];z";
    std::vector<std::string> arguments = {"--mode", "white", "--output", text("out $(touch pwned) {}[];")};
    std::vector<std::string> expected = {"开始处理。",
                                         "本次设置：去白底，阈值 20，输出 PNG，输出目录 " + text("out $(touch pwned) {}[];")};
    for (size_t i = 0; i < names.size(); ++i) {
        write_test_png(dir / (in + "/" + names[i]));
        arguments.push_back(text(in + "/" + names[i]));
        const std::string stem = names[i].substr(0, names[i].size() - 4);
        expected.push_back("[" + std::to_string(i + 1) + "/" + std::to_string(names.size()) + "] 完成：" + names[i] +
                           " -> " + stem + ".png");
    }
    const CliResult result = run_cli(arguments, dir.path());
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::vector<std::string> lines = result.out_lines();
    // Two lines open the log and two close it, hence the 4. Once the count is right, the closing
    // two are cut off and the rest is compared whole.
    ASSERT_EQ(lines.size(), names.size() + 4) << result.out;
    lines.resize(names.size() + 2);
    EXPECT_EQ(lines, expected);
    for (const std::string& name : names) {
        const DecodedImage written = read_image_file(dir / ("out $(touch pwned) {}[];/" + name));
        EXPECT_EQ(written.rgba.pixel(0, 0)[3], 0) << name << ": the white border was removed";
    }
    // The walk covers the whole test folder, because a `touch pwned` that ran would leave its file
    // in the working folder, which is this one.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        EXPECT_NE(entry.path().filename(), "pwned") << entry.path();
    }
}

// A list file: UTF-8 with a byte-order mark, CRLF line ends, blank lines, a path relative to the
// working folder, a folder, a path that does not exist; or the same list on standard input.
TEST_F(CliTest, ReadsPathsFromAListFileOrStandardInput) {
    write_test_png(dir / "a.png");
    write_test_png(dir / "图 片/b.png");
    write_test_png(dir / "c.png");
    // The literal is split after the byte-order mark because a hex escape takes in every hex digit
    // that follows: the `a` of `a.png` would become part of the escape. The line of two spaces
    // must be passed over like the empty one.
    const std::string list = "\xEF\xBB\xBF" "a.png\r\n\r\n" + text("图 片") + "\r\n  \r\ngone.png\r\n";
    write_file(dir / "列表.txt", list);
    // c.png comes first, as the path on the command line, then the list's paths in the list's
    // order. The missing path takes no number, so the total is 3.
    const std::vector<std::string> expected_out = {"开始处理。", "本次设置：仅保留原透明，阈值 20，输出 PNG，输出目录 out",
                                                   "[1/3] 完成：c.png -> c.png", "[2/3] 完成：a.png -> a.png",
                                                   "[3/3] 完成：b.png -> b.png", "处理结束：共 3 个，成功 3 个，失败 0 个。",
                                                   "输出目录：out"};
    const struct {
        const char* label;
        std::vector<std::string> arguments;
        std::optional<std::string> input;
    } cases[] = {
        {"list file", {"-o", "out", "--mode", "keep", "c.png", "--files-from", "列表.txt"}, std::nullopt},
        {"standard input", {"-o", "out", "--mode", "keep", "c.png", "--files-from=-"}, list},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(dir / "out");
        const CliResult result = run_cli(c.arguments, dir.path(), c.input);
        EXPECT_EQ(result.exit_code, 1) << "a listed path did not exist";
        EXPECT_EQ(result.err, "无法使用 gone.png：文件或文件夹不存在\n");
        EXPECT_EQ(result.out_lines(), expected_out);
        for (const char* name : {"a.png", "b.png", "c.png"}) EXPECT_TRUE(fs::is_regular_file(dir / "out" / name)) << name;
    }
}

TEST_F(CliTest, FailsWithOneOnAListItCannotRead) {
    write_test_png(dir / "a.png");
    // The length is given because the text holds NUL bytes, at which a plain C string would end: 2
    // bytes for the mark and 2 for each of 5 characters make 12.
    write_file(dir / "utf16.txt", std::string("\xFF\xFE" "a\0.\0p\0n\0g\0", 12));
    write_file(dir / "gbk.txt", "a.png\n\xB9\xFB.png\n");  // GBK
    // The 6 bytes of a good first line and 8 more that end in two NULs make 14. The split before
    // `ELF` keeps the E out of the hex escape.
    write_file(dir / "binary.bin", std::string("a.png\n\x7F" "ELF\x02\x01\0\0", 14));
    write_file(dir / "long.txt", "a.png\n" + std::string(200000, 'x') + "\n");
    const struct {
        std::string list;
        std::string message;
    } cases[] = {
        {"binary.bin", "文件列表 binary.bin 第 2 行含有 NUL 字节：不是文本文件"},
        {"long.txt", "文件列表 long.txt 第 2 行超过 " + std::to_string(platform::longest_path_bytes()) +
                         " 字节，比系统允许的最长路径还长"},
#ifndef _WIN32
        // Endless: the reading stops at the first NUL byte.
        {"/dev/zero", "文件列表 /dev/zero 第 1 行含有 NUL 字节：不是文本文件"},
#endif
        {"missing.txt", "无法读取文件列表 missing.txt：文件或文件夹不存在（" +
                            std::make_error_code(std::errc::no_such_file_or_directory).message() + "）"},
        {"utf16.txt", "文件列表 utf16.txt 是 UTF-16 编码，请存为 UTF-8"},
        {"gbk.txt", "文件列表 gbk.txt 第 2 行不是有效的 UTF-8"},
        {".", "无法读取文件列表 .：" + system_reason(std::make_error_code(std::errc::is_a_directory))},
    };
    for (const auto& c : cases) {
        // a.png is a usable image, yet it is not processed: a list that fails ends the run before
        // any file. The code is 1 and not 2, as the command line itself was well formed.
        const CliResult result = run_cli({"a.png", "--files-from", c.list}, dir.path());
        EXPECT_EQ(result.exit_code, 1) << c.message;
        EXPECT_EQ(result.err, c.message + "\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(fs::exists(dir / "透明输出")) << "nothing ran";
}

// Output file names in a folder, sorted.
std::set<std::string> names_in(const fs::path& folder) {
    // The folder must exist, as the iterator throws otherwise; call this only after a run has
    // written to it. Sets compare equal whatever order the system lists the files in.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(path_to_utf8(entry.path().filename()));
    return names;
}

// Three shards given the same inputs in different orders write, into one folder, exactly the files
// and names of one whole run; a path that does not exist is reported by one shard only, which exits
// with 1; run again, a shard writes the same names.
TEST_F(CliTest, ShardsOfOneBatchShareItOutWithoutCollisions) {
    const std::vector<std::string> inputs = {"shop", "a.png", "b.png", "c", "e.png", "gone.png"};
    for (const char* file : {"shop/A/1.png", "shop/B/1.png", "shop/C/1.png", "a.png", "b.png", "c/d.png", "e.png"}) {
        write_test_png(dir / file);
    }
    std::vector<std::string> whole = {"-q", "-o", "whole"};
    whole.insert(whole.end(), inputs.begin(), inputs.end());
    // The whole run is the yardstick. Its seven names are 1, 1 (2), 1 (3), a, b, d and e, each
    // with .png, and the shards together must produce just these.
    ASSERT_EQ(run_cli(whole, dir.path()).exit_code, 1) << "gone.png cannot be used";
    const std::set<std::string> whole_names = names_in(dir / "whole");
    ASSERT_EQ(whole_names.size(), 7u);

    int processed = 0;
    int reported_missing = 0;
    for (size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        std::vector<std::string> arguments = {"-o", "out", "--shard", std::to_string(index) + "/3"};
        std::vector<std::string> ordered = inputs;
        // Shard 1 gets the inputs backwards. If the share or the number in `1 (2).png` followed
        // the argument order, this shard would take files of the others or write under their
        // names.
        if (index == 1) std::reverse(ordered.begin(), ordered.end());
        arguments.insert(arguments.end(), ordered.begin(), ordered.end());
        const CliResult result = run_cli(arguments, dir.path());
        // Which shard reports gone.png is not fixed here. The text and the exit code must agree
        // with each other, and the count after the loop must be 1.
        const bool has_missing = !result.err.empty();
        reported_missing += has_missing;
        EXPECT_EQ(result.err, has_missing ? "无法使用 gone.png：文件或文件夹不存在\n" : "");
        EXPECT_EQ(result.exit_code, has_missing ? 1 : 0);
        const std::vector<std::string> lines = result.out_lines();
        processed += static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("] 完成：") != std::string::npos;
        }));
        EXPECT_EQ(lines.size(), 2u + (index == 0 ? 3u : 2u) + 2u) << "7 files dealt 3, 2, 2";

        const std::set<std::string> before = names_in(dir / "out");
        const CliResult again = run_cli(arguments, dir.path());
        EXPECT_EQ(again.exit_code, result.exit_code);
        EXPECT_EQ(again.out, result.out) << "the same files under the same names";
        EXPECT_EQ(names_in(dir / "out"), before) << "a shard run again replaces its own outputs";
    }
    EXPECT_EQ(processed, 7);
    EXPECT_EQ(reported_missing, 1);
    // Seven done lines and these same names together mean that no file was left out, done twice or
    // overwritten by another shard.
    EXPECT_EQ(names_in(dir / "out"), whole_names);
}

// More shards than files: the shards left without a file succeed, so that a scheduler has nothing to
// retry; a shard with a failing file exits with 1.
TEST_F(CliTest, AShardWithoutFilesSucceedsAndOneWithAFailureDoesNot) {
    write_test_png(dir / "in/a.png");
    write_file(dir / "in/broken.jpg", "not a JPEG at all");
    // Two files over 8 shards: 0 gets a.png, 1 gets broken.jpg, and 5 gets none. An empty shard
    // ends with a tally of 0 and code 0, unlike an undivided run that finds no image, which ends
    // with code 1.
    const CliResult empty = run_cli({"-o", "out", "--shard", "5/8", text("in")}, dir.path());
    EXPECT_EQ(empty.exit_code, 0) << empty.err;
    EXPECT_EQ(empty.out_lines(),
              (std::vector<std::string>{"开始处理。", "本次设置：自动（优先保留原透明），阈值 20，输出 PNG，输出目录 out",
                                        "处理结束：共 0 个，成功 0 个，失败 0 个。", "输出目录：out"}));
    const CliResult with_failure = run_cli({"-o", "out", "--shard", "1/8", text("in")}, dir.path());
    EXPECT_EQ(with_failure.exit_code, 1);
    // The numbering counts within the shard, so the line says [1/1] though the batch holds two
    // files. The failure stays with this shard: the one with the good file still exits with 0.
    EXPECT_EQ(with_failure.err.rfind("[1/1] 失败：broken.jpg | ", 0), 0u) << with_failure.err;
    const CliResult with_file = run_cli({"-o", "out", "--shard", "0/8", text("in")}, dir.path());
    EXPECT_EQ(with_file.exit_code, 0) << with_file.err;
    EXPECT_EQ(with_file.out_lines().at(2), "[1/1] 完成：a.png -> a.png");
}

}  // namespace
}  // namespace vitrell
