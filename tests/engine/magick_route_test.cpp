/*
 * Runs convert_with_magick against programs under the tests' control: a compiled one, shell
 * scripts that log their arguments, and paths that can't be started. The tests check the command
 * line the program receives, the image that comes back and the exact text of the exception. The
 * fixture gives each test its own folder, points TMPDIR inside it and checks at the end that the
 * conversion left nothing there. The program path is an argument of the conversion, so each test
 * decides what is run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>

#include "engine/codecs/magick.hpp"
#include "platform/program_search.hpp"
#include "platform/utf8_path.hpp"
#include "readback.hpp"
#include "support/pixel_comparison.hpp"
#include "support/file_contents.hpp"
#include "support/fixtures.hpp"
#include "support/scoped_environment.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ThrowsMessage;

// The detail of a failed run is appended to FAILED, while NOT_FOUND is a complete message. Both
// are compared in full, so a change of wording in the engine has to be made here too.
const std::string FAILED = "ImageMagick 读取 TIFF 失败：";
const std::string NOT_FOUND = "该 TIFF 无法直接读取，且未找到 ImageMagick。";

// A page of one RGB colour whose first stored pixel is black, so that a turned page shows.
TiffPage marked_page(uint32_t width, uint32_t height, Rgb color, uint16_t orientation = ORIENTATION_TOPLEFT) {
    TiffPage page{.width = width, .height = height, .color = TiffColor::Rgb, .orientation = orientation};
    for (uint32_t i = 0; i < width * height; ++i) page.samples.insert(page.samples.end(), {color.r, color.g, color.b});
    // Samples 0 to 2 are the red, green and blue of the first pixel. The page must hold at least
    // one pixel, or these writes fall outside the vector.
    page.samples[0] = page.samples[1] = page.samples[2] = 0;
    return page;
}

class MagickRoute : public ::testing::Test {
protected:
    // TMPDIR already names this folder, so it has to exist before the first conversion.
    void SetUp() override { fs::create_directories(dir / "tmp"); }
    void TearDown() override {
        // Every way out of a conversion removes its temporary folder.
        EXPECT_EQ(folder_entries(dir / "tmp"), std::vector<fs::path>{});
    }

    // A stand-in "magick" that records its arguments, one per line, then runs `body`.
    fs::path magick(const std::string& body) {
        const fs::path script = dir / "bin/magick";
        // printf repeats its format for each argument, which gives one line per argument. The log
        // is opened for appending, so several runs in one test add up. `body` comes last, so it
        // still sees the arguments as "$@" and its exit status becomes the script's.
        write_script(script, "printf '%s\\n' \"$@\" >> '" + calls_log().string() + "'\n" + body);
        return script;
    }
    fs::path calls_log() const { return dir / "calls.log"; }
    std::vector<std::string> recorded_calls() const {
        std::vector<std::string> lines;
        // If the program did not run there is no log; the stream then fails to open and the list
        // stays empty.
        std::ifstream in(calls_log());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The conversion of `source` through `program`, to be run by a matcher.
    static std::function<void()> converting(const std::optional<fs::path>& program, const fs::path& source,
                                            std::chrono::milliseconds limit = MAGICK_TIME_LIMIT) {
        // Captures copies, because the returned function runs later, when temporaries passed as
        // `program` may be gone.
        return [=] { (void)convert_with_magick(program, source, limit); };
    }

    // `dir` has to stay the first member: `tmpdir` and `source` are initialised from it, and
    // members are destroyed in reverse order, so the folder outlives both.
    TempDir dir;
    ScopedEnvironmentVariable tmpdir{"TMPDIR", (dir / "tmp").string()};
    fs::path source = dir / "photo.tif";
};

// The whole route on every system with a compiled program found along PATH, from folders and a
// source whose names hold Chinese characters and spaces: what reaches the program, what comes back.
TEST_F(MagickRoute, AProgramFoundOnThePathConvertsASourceWithAChineseName) {
    const fs::path bin = dir / "工具 bin";
    fs::create_directories(bin);
    // The copy is named "magick" plus whatever extension the compiled program has, such as ".exe"
    // on Windows or none elsewhere.
    fs::copy_file(STAND_IN_MAGICK_PATH, bin / fs::path("magick").replace_extension(fs::path(STAND_IN_MAGICK_PATH).extension()));
    const std::optional<fs::path> found = find_on_search_path("magick", path_to_utf8(bin), "");
    ASSERT_TRUE(found);

    const RgbaImage image = pattern_rgba(9, 5, true);
    write_file(dir / "result.png", make_png(image));
    // The compiled program gets its log and its result image through the environment, so its
    // command line stays that of an ordinary conversion.
    const ScopedEnvironmentVariable log("STAND_IN_MAGICK_LOG", path_to_utf8(calls_log()));
    const ScopedEnvironmentVariable result("STAND_IN_MAGICK_RESULT", path_to_utf8(dir / "result.png"));
    const fs::path chinese_source = dir / "照片 一.tif";
    write_file(chinese_source, "read by the stand-in's caller only");

    EXPECT_TRUE(same_pixels(convert_with_magick(found, chinese_source, MAGICK_TIME_LIMIT), image));
    const std::vector<std::string> calls = recorded_calls();
    // The fourth argument is the output path, which the next test examines.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], path_to_utf8(chinese_source) + "[0]");
    EXPECT_EQ(calls[1], "-auto-orient");
    EXPECT_EQ(calls[2], "-strip");
}

TEST_F(MagickRoute, ConvertsThroughTheProgramWithExactlyFourArguments) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    const RgbaImage image = pattern_rgba(23, 7, true);
    write_file(source, make_tiff(image));
    // `exec` replaces the shell with the real converter, so its exit status comes back unchanged
    // and the TIFF is truly converted.
    const RgbaImage converted = convert_with_magick(magick("exec convert \"$@\""), source, MAGICK_TIME_LIMIT);
    EXPECT_TRUE(same_pixels(converted, image));
    const std::vector<std::string> calls = recorded_calls();
    ASSERT_EQ(calls.size(), 4u);
    // "[0]" after the file name makes ImageMagick read the first page alone.
    EXPECT_EQ(calls[0], source.string() + "[0]");
    EXPECT_EQ(calls[1], "-auto-orient");
    EXPECT_EQ(calls[2], "-strip");
    const std::string prefix = "PNG32:" + (dir / "tmp/transparent_batch_").string();
    // rfind from position 0 can match at the very start or not at all, so this is a "starts with"
    // test. What follows the prefix in the folder name is left open.
    EXPECT_EQ(calls[3].rfind(prefix, 0), 0u) << calls[3];
    EXPECT_EQ(fs::path(calls[3]).filename(), "converted.png");
}

TEST_F(MagickRoute, TakesTheFirstPageTurnedUprightByItsOrientation) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    // The pages differ in size, so taking the wrong one shows in the width and height checks.
    const TiffPage pages[] = {marked_page(3, 2, {10, 200, 30}, ORIENTATION_BOTRIGHT), marked_page(5, 5, {250, 0, 0})};
    write_file(source, make_tiff(pages));
    const RgbaImage converted = convert_with_magick(magick("exec convert \"$@\""), source, MAGICK_TIME_LIMIT);
    ASSERT_EQ(converted.width(), 3u);
    ASSERT_EQ(converted.height(), 2u);
    // Turned by 180 degrees: the marked first stored pixel ends at the bottom right.
    EXPECT_EQ(converted.rgb_at(2, 1), (Rgb{0, 0, 0}));
    EXPECT_EQ(converted.rgb_at(0, 0), (Rgb{10, 200, 30}));
    EXPECT_EQ(converted.pixel(0, 0)[3], 255);
}

TEST_F(MagickRoute, FailuresCarryTheProgramsOwnComplaint) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    struct Case {
        const char* what;
        const char* body;
        std::string detail;
    };
    // The error stream is preferred and the output is used when the error stream is empty. That
    // choice comes before trimming: an error of blanks alone still wins, trims to nothing and
    // becomes "未知错误". "${4#PNG32:}" strips the format prefix from the fourth argument, so that
    // case does create the output file and still has to fail because of its exit status.
    const Case cases[] = {
        {"error text, trimmed", "echo '  convert: no decode delegate  ' >&2; exit 1",
         "convert: no decode delegate"},
        {"line breaks inside are kept", "printf '\\n line one\\nline two \\n\\n' >&2; exit 2", "line one\nline two"},
        {"empty error, output text", "printf '\\n  only on stdout \\n'; exit 1", "only on stdout"},
        {"blank error wins over output", "echo 'stdout words'; printf ' \\n\\t\\n' >&2; exit 1", "未知错误"},
        {"success without a file", "echo 'wrote nothing'", "wrote nothing"},
        {"silent success without a file", "exit 0", "未知错误"},
        {"a file but a failing status", "touch \"${4#PNG32:}\"; echo 'late failure' >&2; exit 1", "late failure"},
        {"killed by a signal", "kill -9 $$", "未知错误"},
    };
    // The scripts don't open the source, so it needn't be a TIFF.
    write_file(source, "any bytes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THAT(converting(magick(c.body), source), ThrowsMessage<std::runtime_error>(FAILED + c.detail));
    }
}

TEST_F(MagickRoute, WithoutImageMagickNothingIsCreatedOrStarted) {
    write_file(source, "any bytes");
    // Had a temporary folder been attempted under this missing TMPDIR, its failure would show instead.
    ScopedEnvironmentVariable missing_tmp("TMPDIR", (dir / "missing").string());
    // Both ways of saying "no program" count: no value, and an empty path.
    for (const std::optional<fs::path>& absent : {std::optional<fs::path>{}, std::optional<fs::path>{fs::path()}}) {
        EXPECT_THAT(converting(absent, source), ThrowsMessage<std::runtime_error>(NOT_FOUND));
    }
}

TEST_F(MagickRoute, AProgramThatCannotStartFailsWithTheSystemMessage) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    write_file(source, "any bytes");
    // write_file leaves the script without permission to execute, unlike write_script.
    write_file(dir / "bin/not-executable", "#!/bin/sh\n");
    struct Case {
        fs::path program;
        const char* message;
    };
    // These messages start with the program's path and not with FAILED, because the program did
    // not run at all.
    const Case cases[] = {{dir / "gone/magick", "文件或文件夹不存在（No such file or directory）"},
                          {dir / "bin/not-executable", "没有权限（Permission denied）"}};
    for (const Case& c : cases) {
        EXPECT_THAT(converting(c.program, source),
                    ThrowsMessage<std::runtime_error>(c.program.string() + ": " + c.message));
    }
}

TEST_F(MagickRoute, AHungProgramIsKilledAtTheTimeLimit) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    write_file(source, "any bytes");
    struct Case {
        std::chrono::milliseconds limit;
        const char* shown;
    };
    // A limit of 300 ms is shown in milliseconds and one of 1000 ms as whole seconds. The script
    // writes "working" to its error stream before it hangs, yet the expected message holds the
    // time limit and not that text.
    const Case cases[] = {{300ms, "300 毫秒"}, {1000ms, "1 秒"}};
    for (const Case& c : cases) {
        EXPECT_THAT(converting(magick("echo 'working' >&2; sleep 60"), source, c.limit),
                    ThrowsMessage<std::runtime_error>(FAILED + "运行超过 " + c.shown + " 仍未结束，已强制终止"));
    }
}

}  // namespace
}  // namespace vitrell::testing
