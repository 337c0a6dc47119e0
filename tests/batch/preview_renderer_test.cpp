// The preview's pictures: the full-size result is the file a run writes, a large image shows the
// result of a reduced copy first, newer options win over older work, and unreadable files say why.

#include "batch/preview_renderer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "batch/run_batch.hpp"
#include "engine/codecs/image_readers.hpp"
#include "engine/matte/alpha_coverage.hpp"
#include "platform/utf8_path.hpp"
#include "support/fixtures.hpp"
#include "support/pixel_comparison.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::batch {
namespace {

namespace fs = std::filesystem;
using testing::Rgba8;
using testing::same_pixels;
using testing::set_pixel;

// A near-white background with some noise, a black band along the bottom edge, a teal frame
// touching the left edge and a red disc in the middle: every mode removes something else.
RgbaImage scene(uint32_t width, uint32_t height) {
    RgbaImage image(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const auto noise = static_cast<uint8_t>((x * 7 + y * 13) % 9);
            Rgba8 colour{static_cast<uint8_t>(246 + noise), static_cast<uint8_t>(247 + noise % 5), 250, 255};
            if (y >= height - height / 6) colour = {static_cast<uint8_t>(noise), 0, static_cast<uint8_t>(noise), 255};
            if (x < width / 5 && y > height / 4 && y < height / 2) colour = {20, 160, 150, 255};
            const long long dx = static_cast<long long>(x) - width / 2;
            const long long dy = static_cast<long long>(y) - height / 2;
            if (dx * dx + dy * dy < static_cast<long long>(height / 4) * (height / 4)) colour = {200, 30, 30, 255};
            set_pixel(image, x, y, colour);
        }
    }
    return image;
}

// Runs the collect loop until the background has nothing left; returns the stages seen after
// each change, the first included.
std::vector<PreviewStage> settle(PreviewRenderer& renderer) {
    std::vector<PreviewStage> stages = {renderer.stage()};
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (renderer.busy() && std::chrono::steady_clock::now() < give_up) {
        if (renderer.collect() && renderer.stage() != stages.back()) stages.push_back(renderer.stage());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(renderer.busy()) << "the background work did not end";
    return stages;
}

struct ModeCase {
    Mode mode;
    uint8_t threshold;
    Rgb colour;
    bool transparent_source;  // the file carries real transparency of its own
    MatteRefinements refinements = {};
    OutputLayout layout = {};
};

class PreviewMatchesRun : public ::testing::TestWithParam<ModeCase> {};

// Whatever the mode, the refinements and the layout, the full-size result is the run's output file,
// pixel for pixel, also for an image large enough to be shown reduced first, and reports what the run's
// result reports.
TEST_P(PreviewMatchesRun, FullResultIsTheWrittenFile) {
    const ModeCase& c = GetParam();
    testing::TempDir dir;
    RgbaImage image = scene(640, 400);
    if (c.transparent_source) {
        for (uint32_t x = 0; x < 640; ++x) set_pixel(image, x, 0, {1, 2, 3, 0});
    }
    testing::write_file(dir / "scene.png", testing::make_png(image));
    const ProcessOptions options{.mode = c.mode,
                                 .tolerance = Tolerance(c.threshold),
                                 .custom_color = c.colour,
                                 .refinements = c.refinements,
                                 .layout = c.layout};

    const Processor processor(std::nullopt);
    const std::vector<fs::path> files = {dir / "scene.png"};
    fs::create_directory(dir / "out");
    run_batch(processor, files_added_directly(files), dir / "out", options, [](BatchRecord) {});
    const DecodedImage written = read_image_file(dir / "out" / "scene.png");
    const ProcessedImage processed = processor.apply_mode(dir / "scene.png", options);

    for (const size_t quick_pixels : {size_t{10'000'000}, size_t{20'000}}) {
        PreviewRenderer renderer(processor, quick_pixels);
        renderer.open(dir / "scene.png", options);
        settle(renderer);
        ASSERT_EQ(renderer.stage(), PreviewStage::full) << renderer.error();
        EXPECT_TRUE(same_pixels(*renderer.result(), written.rgba));
        EXPECT_EQ(renderer.result_size(), (ImageSize{written.rgba.width(), written.rgba.height()}));
        // The share describes the file written, laid out as it is.
        ASSERT_TRUE(renderer.transparent_share());
        EXPECT_DOUBLE_EQ(*renderer.transparent_share(), transparent_share(written.rgba));
        EXPECT_EQ(renderer.cleared_holes(), processed.cleared_holes);
        EXPECT_EQ(renderer.backdrop_note(), backdrop_note(processed));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryMode, PreviewMatchesRun,
    ::testing::Values(ModeCase{Mode::automatic, 20, {}, false}, ModeCase{Mode::automatic, 20, {}, true},
                      ModeCase{Mode::keep_alpha, 20, {}, true}, ModeCase{Mode::remove_white, 12, {}, false},
                      ModeCase{Mode::remove_black, 30, {}, false},
                      ModeCase{Mode::remove_custom_color, 25, {20, 160, 150}, false},
                      ModeCase{Mode::remove_custom_color, 0, {250, 250, 250}, false},
                      ModeCase{Mode::automatic, 20, {}, false, {EdgeMode::soft, true, true}},
                      ModeCase{Mode::remove_white, 12, {}, false, {EdgeMode::soft, false, false}},
                      ModeCase{Mode::remove_black, 30, {}, false, {EdgeMode::hard, true, false}},
                      ModeCase{Mode::remove_custom_color, 25, {20, 160, 150}, false, {EdgeMode::hard, false, true}},
                      ModeCase{Mode::keep_alpha, 20, {}, true, {EdgeMode::soft, true, true}},
                      ModeCase{Mode::automatic, 20, {}, false, {EdgeMode::soft, false, false},
                               {.trim = Margin{5, true}, .canvas = CanvasSize{300, 300}, .background = Rgb{0, 0, 255}}},
                      ModeCase{Mode::remove_white, 12, {}, false, {}, {.trim = Margin{7, false}}}));

// A folder for the files a test previews, and the engine that previews them.
class PreviewRendererTest : public ::testing::Test {
protected:
    // Writes the test scene of this size as a PNG named `name`.
    fs::path write_scene(const char* name, uint32_t width, uint32_t height) {
        testing::write_file(dir / name, testing::make_png(scene(width, height)));
        return dir / name;
    }

    testing::TempDir dir;
    const Processor processor{std::nullopt};
};

// A format that holds no transparency has no share of transparent pixels to tell.
TEST_F(PreviewRendererTest, AFormatWithoutTransparencyHasNoShare) {
    PreviewRenderer renderer(processor);
    renderer.open(write_scene("scene.png", 90, 60), {.mode = Mode::remove_white});
    settle(renderer);
    EXPECT_GT(renderer.transparent_share().value_or(0.0), 0.1);
    for (const OutputFormat format : {OutputFormat::jpeg, OutputFormat::png}) {
        renderer.set_options({.mode = Mode::remove_white, .output_format = format});
        settle(renderer);
        ASSERT_EQ(renderer.stage(), PreviewStage::full);
        EXPECT_EQ(renderer.transparent_share().has_value(), format == OutputFormat::png);
    }
}

TEST_F(PreviewRendererTest, LargeImageShowsTheReducedResultFirstThenTheFullOne) {
    PreviewRenderer renderer(processor, 60'000);
    renderer.open(write_scene("large.png", 900, 600), {.mode = Mode::remove_white});
    EXPECT_EQ(settle(renderer),
              (std::vector<PreviewStage>{PreviewStage::loading, PreviewStage::reduced, PreviewStage::full}));

    // An option change answers at once with the reduced result, then the full one follows.
    renderer.set_options({.mode = Mode::remove_black});
    EXPECT_EQ(renderer.stage(), PreviewStage::reduced);
    ASSERT_NE(renderer.result(), nullptr);
    EXPECT_LE(renderer.result()->pixel_count(), 60'000u);
    EXPECT_GT(renderer.transparent_share().value_or(0.0), 0.1);  // the black band
    EXPECT_EQ(settle(renderer), (std::vector<PreviewStage>{PreviewStage::reduced, PreviewStage::full}));
    EXPECT_EQ(renderer.result()->width(), 900u);

    // A canvas: the reduced result is the reduced canvas, placed as the full one will be.
    renderer.set_options({.mode = Mode::remove_black, .layout = {.canvas = CanvasSize{300, 200}}});
    EXPECT_EQ(renderer.stage(), PreviewStage::reduced);
    EXPECT_LT(renderer.result()->width(), 300u);
    EXPECT_EQ(renderer.result_size(), (ImageSize{300, 200}));
    settle(renderer);
    EXPECT_EQ(renderer.result()->width(), 300u);
    EXPECT_EQ(renderer.result()->height(), 200u);
    EXPECT_EQ(renderer.result_size(), (ImageSize{300, 200}));
}

// A click names a pixel of the full image: the quick result of a reduced copy clears the region
// under the same spot, and agrees with the full result there.
TEST_F(PreviewRendererTest, MarksFallOnTheSameSpotOfTheReducedCopy) {
    PreviewRenderer renderer(processor, 60'000);
    renderer.open(write_scene("large.png", 900, 600), {.mode = Mode::remove_white});
    settle(renderer);
    // The red disc in the middle, removed by a click on it.
    renderer.set_options({.mode = Mode::remove_white, .marks = {.remove = {{450, 300}}}});
    ASSERT_EQ(renderer.stage(), PreviewStage::reduced);
    const RgbaImage& reduced = *renderer.result();
    const uint32_t factor = 900 / reduced.width();
    ASSERT_GT(factor, 1u);
    EXPECT_EQ(reduced.pixel(450 / factor, 300 / factor)[3], 0) << "the disc is cleared in the quick result";
    EXPECT_EQ(reduced.pixel(reduced.width() / 10, reduced.height() * 3 / 8)[3], 255) << "the teal frame stays";
    settle(renderer);
    EXPECT_EQ(renderer.result()->pixel(450, 300)[3], 0);
}

TEST_F(PreviewRendererTest, NewerOptionsWinOverUnfinishedWork) {
    PreviewRenderer renderer(processor, 60'000);
    renderer.open(write_scene("large.png", 900, 600), {.mode = Mode::remove_white});
    settle(renderer);
    for (long long threshold = 0; threshold <= 40; threshold += 10) {
        renderer.set_options({.mode = Mode::remove_white, .tolerance = Tolerance::clamped(threshold)});
    }
    settle(renderer);
    const RgbaImage expected =
        processor.apply_mode(dir / "large.png", {.mode = Mode::remove_white, .tolerance = Tolerance(40)}).rgba;
    EXPECT_TRUE(same_pixels(*renderer.result(), expected));
    EXPECT_EQ(renderer.options().tolerance.level(), 40);
}

TEST_F(PreviewRendererTest, OptionsThatChangeNoPixelComputeNothing) {
    PreviewRenderer renderer(processor);
    renderer.open(write_scene("small.png", 60, 40), {});
    settle(renderer);
    const RgbaImage* before = renderer.result();
    ProcessOptions tiff;
    tiff.output_format = OutputFormat::tiff;
    renderer.set_options(tiff);
    EXPECT_EQ(renderer.result(), before);
    EXPECT_FALSE(renderer.busy());
}

// Each refinement is part of what the pixels are made from: changing one alone recomputes.
TEST_F(PreviewRendererTest, ARefinementChangeComputesAgain) {
    PreviewRenderer renderer(processor, 60'000);
    const ProcessOptions plain{.mode = Mode::remove_white};
    renderer.open(write_scene("large.png", 900, 600), plain);
    settle(renderer);
    const MatteRefinements changes[] = {
        {EdgeMode::soft, false, false}, {EdgeMode::hard, true, false}, {EdgeMode::hard, false, true}};
    for (const MatteRefinements& refinements : changes) {
        ProcessOptions refined = plain;
        refined.refinements = refinements;
        for (const ProcessOptions& options : {refined, plain}) {
            ASSERT_EQ(renderer.stage(), PreviewStage::full);
            renderer.set_options(options);
            EXPECT_EQ(renderer.stage(), PreviewStage::reduced) << "computed again from the reduced copy";
            EXPECT_EQ(renderer.options().refinements, options.refinements);
            settle(renderer);
        }
    }
}

TEST_F(PreviewRendererTest, UnreadableFilesReportWhy) {
    testing::write_file(dir / "broken.png", "\x89PNG\r\n\x1a\nnot really");
    PreviewRenderer renderer(processor);
    for (const fs::path& source : {dir / "broken.png", dir / "missing.png"}) {
        renderer.open(source, {});
        settle(renderer);
        EXPECT_EQ(renderer.stage(), PreviewStage::failed) << path_to_utf8(source);
        EXPECT_FALSE(renderer.error().empty());
        EXPECT_EQ(renderer.original(), nullptr);
        EXPECT_EQ(renderer.result(), nullptr);
    }
    // A readable file afterwards shows again.
    renderer.open(write_scene("fine.png", 30, 20), {});
    settle(renderer);
    EXPECT_EQ(renderer.stage(), PreviewStage::full);
    EXPECT_TRUE(renderer.error().empty());
}

}  // namespace
}  // namespace vitrell::batch
