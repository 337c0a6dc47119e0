// vitrell-cli --edits: each listed file's own settings and clicks win over the command line's
// options for that file; a file that cannot be used stops the run before anything is written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/codecs/image_readers.hpp"
#include "platform/utf8_path.hpp"
#include "support/cli_run.hpp"
#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"

namespace vitrell {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using testing::Rgba8;
using testing::run_cli;
using testing::TempDir;

constexpr Rgba8 WHITE{255, 255, 255, 255};
constexpr Rgba8 BLACK{0, 0, 0, 255};
constexpr Rgba8 PALE{235, 235, 235, 255};
constexpr Rgba8 GREY{215, 215, 215, 255};
constexpr Rgba8 RED{255, 0, 0, 255};

// `outer` everywhere, then each ring of `rings` one pixel further in; the middle is the last.
RgbaImage nested_squares(uint32_t size, Rgba8 outer, const std::vector<Rgba8>& rings) {
    RgbaImage image = testing::solid_rgba(size, size, outer);
    for (uint32_t ring = 0; ring < rings.size(); ++ring) {
        for (uint32_t y = ring + 1; y + ring + 1 < size; ++y) {
            for (uint32_t x = ring + 1; x + ring + 1 < size; ++x) testing::set_pixel(image, x, y, rings[ring]);
        }
    }
    return image;
}

uint8_t alpha_at(const fs::path& file, uint32_t x, uint32_t y) {
    return testing::pixel_at(read_image_file(file).rgba, x, y).a;
}

TEST(CliEdits, EachFilesOwnModeAndClicksWinOverTheCommandLine) {
    TempDir dir;
    // A white page in a black frame: enclosed, so only a click removes it.
    testing::write_file(dir / "in/page.png", testing::make_png(nested_squares(10, WHITE, {BLACK, WHITE})));
    // A pale ring the border fill takes, around a grey one: a keep click on the grey holds both.
    testing::write_file(dir / "in/rings.png", testing::make_png(nested_squares(10, WHITE, {PALE, GREY, BLACK})));
    // Red on black: the command line's white mode leaves it whole, the file's own black mode does not.
    testing::write_file(dir / "in/night.png", testing::make_png(nested_squares(10, BLACK, {BLACK, RED})));
    testing::write_file(dir / "in/night copy.png", testing::make_png(nested_squares(10, BLACK, {BLACK, RED})));
    testing::write_file(dir / "edits.json", R"({"version": 1, "files": {
        "in/page.png": {"remove_points": [[5, 5], [40, 2]]},
        "in/rings.png": {"keep_points": [[2, 2]]},
        "in/night.png": {"mode": "black", "threshold": 10},
        "in/gone.png": {"mode": "black"}}})");

    const CliResult result = run_cli({"--mode", "white", "--edits", "edits.json", "-o", "out", "in"}, dir.path());
    ASSERT_EQ(result.exit_code, 0) << result.err << result.out;
    EXPECT_NE(result.out.find("注意：有 1 个标记点在图片之外，已忽略"), std::string::npos) << result.out;

    const fs::path out = dir / "out";
    EXPECT_EQ(alpha_at(out / "page.png", 5, 5), 0) << "the page was clicked away";
    EXPECT_EQ(alpha_at(out / "page.png", 1, 1), 255) << "the frame stays";
    EXPECT_EQ(alpha_at(out / "page.png", 0, 0), 0);
    EXPECT_EQ(alpha_at(out / "rings.png", 1, 1), 255) << "the pale ring was kept";
    EXPECT_EQ(alpha_at(out / "rings.png", 0, 0), 0);
    EXPECT_EQ(alpha_at(out / "night.png", 0, 0), 0) << "the file's own black mode";
    EXPECT_EQ(alpha_at(out / "night.png", 5, 5), 255);
    EXPECT_EQ(alpha_at(out / "night copy.png", 0, 0), 255) << "no entry: the command line's white mode";

    // The same run without the edits file keeps the page and loses the pale ring.
    const CliResult plain = run_cli({"--mode", "white", "-o", "plain", "in"}, dir.path());
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(alpha_at(dir / "plain/page.png", 5, 5), 255);
    EXPECT_EQ(alpha_at(dir / "plain/rings.png", 1, 1), 0);
}

TEST(CliEdits, ABrokenEditsFileEndsTheRunWithExitCodeTwoAndWritesNothing) {
    TempDir dir;
    testing::write_file(dir / "in/a.png", testing::make_png(nested_squares(6, WHITE, {RED})));
    for (const std::string& content : {std::string("{\"version\": 1, \"files\": {\"in/a.png\": {\"threshold\": 300}}}"),
                                      std::string("{\"version\": 7, \"files\": {}}"), std::string("not json")}) {
        SCOPED_TRACE(content);
        testing::write_file(dir / "edits.json", content);
        const CliResult result = run_cli({"--edits", "edits.json", "-o", "out", "in"}, dir.path());
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_NE(result.err.find("编辑文件 edits.json 无法使用："), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fs::exists(dir / "out"));
        EXPECT_FALSE(fs::exists(dir / "in/透明输出"));
    }
    const CliResult missing = run_cli({"--edits", "none.json", "in"}, dir.path());
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_NE(missing.err.find("none.json"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace vitrell
