// vitrell-cli end to end: the built program run on small generated images.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "engine/image_readers.hpp"
#include "engine/utf8_path.hpp"
#include "support/fixtures.hpp"
#include "support/system_texts.hpp"
#include "support/temp_dir.hpp"
#include "support/cli_run.hpp"
#include "support/file_contents.hpp"

extern char** environ;

namespace vitrell {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using testing::run_cli;
using testing::TempDir;
using testing::write_file;

// A 4x4 image with a white border around a red middle.
void write_test_png(const fs::path& file) {
    RgbaImage image = testing::solid_rgba(4, 4, {255, 255, 255});
    for (uint32_t y = 1; y < 3; ++y) {
        for (uint32_t x = 1; x < 3; ++x) testing::set_pixel(image, x, y, {255, 0, 0});
    }
    write_file(file, testing::make_png(image));
}

class CliTest : public ::testing::Test {
protected:
    std::string text(std::string_view relative) { return testing::system_spelling(path_to_utf8(dir / relative)); }
    TempDir dir;
};

TEST_F(CliTest, RefusesBadUsageWithExitCodeTwo) {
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
        {{"--format=JPEG", image}, "不支持的输出格式：JPEG"},
        {{"--color", "#FFF", image}, "指定底色格式不正确：颜色格式应为 6 位十六进制，例如 #FFFFFF"},
        {{"--color", "#GGHHII", image}, "指定底色格式不正确：“GGHHII” 不是有效的十六进制颜色值"},
        {{"--threshold", "abc", image}, "阈值必须是整数。"},
        {{"--threshold=", image}, "阈值必须是整数。"},
        {{"--output", " ", image}, "请先确认输出目录。"},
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
                               "--version"}) {
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(result.err, "");
}

TEST_F(CliTest, WritesEveryFileIntoTheFolderBesideTheFirstByDefault) {
    write_test_png(dir / "图 片/b.png");
    write_test_png(dir / "图 片/a/x.png");

    const CliResult result = run_cli({text("图 片"), "--mode", "keep"}, dir.path());
    const std::string out_dir = text("图 片/a/透明输出");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out_lines(), (std::vector<std::string>{
                                      "开始处理。",
                                      "[1/2] 完成：x.png -> x.png",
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
    write_test_png(dir / "in/透明输出/a.png");

    const CliResult result = run_cli({"--mode", "keep", text("in")}, dir.path());
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out_lines(), (std::vector<std::string>{
                                      "已跳过以前的输出文件夹（其中的结果不再导入）：" + text("in/透明输出"),
                                      "开始处理。",
                                      "[1/1] 完成：a.png -> a.png",
                                      "处理结束：共 1 个，成功 1 个，失败 0 个。",
                                      "输出目录：" + text("in/透明输出"),
                                  }));
}

// Written and counted as done, but worth a second look: the log says why under the file's prefix.
TEST_F(CliTest, SuspiciousResultsGetASecondLine) {
    write_test_png(dir / "a.png");
    RgbaImage tall = testing::solid_rgba(40, 40, {255, 255, 255});
    for (uint32_t y = 10; y < 30; ++y) testing::set_pixel(tall, 20, y, {200, 0, 0});
    const std::string tall_png = testing::make_png(tall);
    write_file(dir / "cut.png", tall_png.substr(0, tall_png.size() / 2));
    const struct {
        std::vector<std::string> arguments;
        std::string note;
    } cases[] = {
        {{"--mode", "white", "--threshold", "300", "a.png"}, "结果完全透明：整张图都被当作背景去掉了，请检查处理模式和阈值"},
        {{"--mode", "black", "a.png"}, "没有去掉任何背景：图片边缘没有与底色相近的颜色，可换处理模式或调大阈值"},
        {{"--mode", "keep", "cut.png"}, "源文件数据不完整，只解码了一部分：缺少 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), {"--output", "out"});
        const CliResult result = run_cli(arguments, dir.path());
        EXPECT_EQ(result.exit_code, 0) << result.err;
        const std::vector<std::string> lines = result.out_lines();
        ASSERT_EQ(lines.size(), 5u) << result.out;
        EXPECT_EQ(lines[1].rfind("[1/1] 完成：", 0), 0u) << lines[1];
        EXPECT_EQ(lines[2].rfind("[1/1] 注意：" + c.note, 0), 0u) << lines[2];
        EXPECT_EQ(lines[3], "处理结束：共 1 个，成功 1 个，失败 0 个。");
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
                                      "[1/2] 完成：a.png -> a.tif",
                                      "处理结束：共 2 个，成功 1 个，失败 1 个。",
                                      "有失败项，请查看上方日志。",
                                  }));
    EXPECT_EQ(result.err.rfind("[2/2] 失败：broken.jpg | ", 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_TRUE(fs::is_regular_file(dir / "relative out/a.tif"));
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
    std::vector<std::string> arguments = {"--mode", "keep", "-o", "out", text("a.png")};
    std::string expected_err;
    for (const auto& u : unusable) {
        arguments.push_back(u.path);
        expected_err += "无法使用 " + u.path + "：" + u.reason + "\n";
    }
    arguments.push_back(text("photos"));

    const CliResult result = run_cli(arguments, dir.path());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, expected_err);
    EXPECT_EQ(result.out_lines(), (std::vector<std::string>{
                                      "开始处理。",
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

TEST_F(CliTest, QuietKeepsErrorsAndTheFinalTally) {
    write_test_png(dir / "in/a.png");
    write_test_png(dir / "in/透明输出/a.png");
    write_file(dir / "in/broken.jpg", "not a JPEG at all");
    write_file(dir / "white.png", testing::make_png(testing::solid_rgba(3, 3, {255, 255, 255})));
    for (const char* quiet : {"-q", "--quiet"}) {
        SCOPED_TRACE(quiet);
        const CliResult result = run_cli({quiet, "-o=out", text("in"), text("white.png")}, dir.path());
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out_lines(), (std::vector<std::string>{
                                          "处理结束：共 3 个，成功 2 个，失败 1 个。",
                                          "有失败项，请查看上方日志。",
                                      }));
        EXPECT_EQ(result.err.rfind("[2/3] 失败：broken.jpg | ", 0), 0u) << result.err;
    }
}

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
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{text("notes.txt"), text("missing.png")}, "未找到可处理的图片文件。"},
        {{"--output", text("taken"), text("a.png")},
         "无法创建输出目录：" + text("taken") + ": " + std::make_error_code(std::errc::not_a_directory).message()},
    };
    for (const auto& c : cases) {
        const CliResult result = run_cli(c.arguments, dir.path());
        EXPECT_EQ(result.exit_code, 1) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "") << c.message;
    }
}

TEST_F(CliTest, NoOutputReplacesASourceOrAnotherOutputOfTheSameRun) {
    write_test_png(dir / "a.png");
    const std::string source_bytes = testing::read_file_bytes(dir / "a.png");
    for (const char* folder : {"shop/A100", "shop/A200", "shop/A300"}) write_test_png(dir / folder / "1.png");

    const CliResult into_sources = run_cli({"--output", ".", "--mode", "white", "a.png"}, dir.path());
    EXPECT_EQ(into_sources.exit_code, 0) << into_sources.err;
    EXPECT_EQ(into_sources.out_lines().at(1), "[1/1] 完成：a.png -> a (2).png");
    EXPECT_EQ(testing::read_file_bytes(dir / "a.png"), source_bytes);
    EXPECT_EQ(read_image_file(dir / "a (2).png").rgba.pixel(0, 0)[3], 0) << "the result is in the numbered file";

    const CliResult same_stems = run_cli({"-o", "out", text("shop")}, dir.path());
    EXPECT_EQ(same_stems.exit_code, 0) << same_stems.err;
    const std::vector<std::string> lines = same_stems.out_lines();
    ASSERT_EQ(lines.size(), 6u) << same_stems.out;
    EXPECT_EQ(lines[1], "[1/3] 完成：1.png -> 1.png");
    EXPECT_EQ(lines[2], "[2/3] 完成：1.png -> 1 (2).png");
    EXPECT_EQ(lines[3], "[3/3] 完成：1.png -> 1 (3).png");
    for (const char* name : {"1.png", "1 (2).png", "1 (3).png"}) EXPECT_TRUE(fs::is_regular_file(dir / "out" / name)) << name;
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
    const std::string in = "in {$x} [y];z";
    std::vector<std::string> arguments = {"--mode", "white", "--output", text("out $(touch pwned) {}[];")};
    std::vector<std::string> expected = {"开始处理。"};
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
    ASSERT_EQ(lines.size(), names.size() + 3) << result.out;
    lines.resize(names.size() + 1);
    EXPECT_EQ(lines, expected);
    for (const std::string& name : names) {
        const DecodedImage written = read_image_file(dir / ("out $(touch pwned) {}[];/" + name));
        EXPECT_EQ(written.rgba.pixel(0, 0)[3], 0) << name << ": the white border was removed";
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        EXPECT_NE(entry.path().filename(), "pwned") << entry.path();
    }
}

}  // namespace
}  // namespace vitrell
