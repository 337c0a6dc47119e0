// Every long step of the engine gives up with OperationStopped once the stop token in force is
// stopped: the readers (PNG and JPEG from inside their codecs' callbacks, where a stop must not pass
// for data that ended early), the matte passes, the output layout and the writers, which then leave
// nothing behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/codecs/format_table.hpp"
#include "engine/codecs/image_readers.hpp"
#include "engine/codecs/image_writers.hpp"
#include "engine/matte/matte.hpp"
#include "engine/image/downscale.hpp"
#include "engine/matte/refined_matte.hpp"
#include "engine/output/background_fill.hpp"
#include "engine/output/canvas_fit.hpp"
#include "engine/output/output_shaping.hpp"
#include "engine/output/visible_bounds.hpp"
#include "platform/stop_scope.hpp"
#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"

namespace vitrell {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t SIDE = 96;
constexpr Rgb WHITE{255, 255, 255};

// A white backdrop with a patterned square in the middle: every pass has work to do.
RgbaImage object_on_white() {
    RgbaImage image = testing::solid_rgba(SIDE, SIDE, {255, 255, 255});
    const RgbaImage pattern = testing::pattern_rgba(SIDE / 2, SIDE / 2);
    for (uint32_t y = 0; y < pattern.height(); ++y) {
        for (uint32_t x = 0; x < pattern.width(); ++x) {
            const uint8_t* p = pattern.pixel(x, y);
            // The square covers 24 to 71 on both axes, so 24 pixels of white remain on every side
            // for the border fill to start from. Alpha is forced to 255 so that the pattern counts
            // as a solid object.
            testing::set_pixel(image, SIDE / 4 + x, SIDE / 4 + y, {p[0], p[1], p[2], 255});
        }
    }
    return image;
}

std::vector<uint8_t> rgb_samples(const RgbaImage& image) {
    // Leaves alpha out and narrows each 16-bit sample to the byte that JpegSpec takes.
    const std::vector<uint16_t> samples = testing::rgba_samples(image, true);
    return {samples.begin(), samples.end()};
}

DecodedImage decoded(const std::string& file) {
    const std::span<const uint8_t> bytes = testing::as_bytes(file);
    // The reader is chosen from the leading bytes, as for a real file. An unrecognised format
    // makes value() throw something other than OperationStopped, so a broken fixture cannot pass
    // for a stop.
    return format_row(sniff_format(bytes).value()).read(bytes);
}

// One step to interrupt. The work waits in run so that it starts under the stopped token and not
// while the table is being built.
struct Stage {
    std::string name;
    std::function<void()> run;
};

// Runs each stage with a token that was stopped before the stage began, so its first check has to
// throw. The scope lasts until this function returns: fixtures must be built before the call, or
// building them could be stopped too. EXPECT_THROW lets the remaining stages run after one fails.
void expect_each_stage_stops(const std::vector<Stage>& stages) {
    std::stop_source stop;
    stop.request_stop();
    const StopScope scope(stop.get_token());
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        EXPECT_THROW(stage.run(), OperationStopped);
    }
}

TEST(StopStages, EveryReaderStopsInsteadOfReturningAnImage) {
    const RgbaImage image = object_on_white();
    const std::vector<std::pair<std::string, std::string>> files = {
        {"PNG", testing::make_png(image)},
        {"PNG interlaced", testing::make_png(testing::PngSpec{.width = SIDE,
                                                              .height = SIDE,
                                                              .interlaced = true,
                                                              .samples = testing::rgba_samples(image)})},
        {"JPEG", testing::make_jpeg(image)},
        {"JPEG progressive",
         testing::make_jpeg(testing::JpegSpec{.width = SIDE, .height = SIDE, .samples = rgb_samples(image), .progressive = true})},
        {"WebP lossless", testing::make_webp(image, true)},
        {"WebP lossy", testing::make_webp(image, false)},
        {"TIFF", testing::make_tiff(image)},
        {"BMP", testing::make_bmp(testing::BmpSpec{.width = int32_t{SIDE},
                                                   .height = int32_t{SIDE},
                                                   .bits = 32,
                                                   .pixels = std::string(size_t{SIDE} * SIDE * 4, '\x7F')})},
    };
    // Each file reads whole without a stop.
    for (const auto& [name, bytes] : files) {
        // This proves the fixtures valid, so a throw in the second half comes from the stop and
        // not from a bad file.
        SCOPED_TRACE(name);
        EXPECT_EQ(decoded(bytes).rgba.width(), SIDE);
    }
    std::vector<Stage> stages;
    // The reference stays valid because it refers to an element of files, which outlives the
    // stages.
    for (const auto& [name, bytes] : files) stages.push_back({name, [&bytes] { static_cast<void>(decoded(bytes)); }});
    expect_each_stage_stops(stages);
}

TEST(StopStages, EveryMattePassAndTheLayoutStop) {
    const RgbaImage image = object_on_white();
    const Tolerance tolerance{20};
    // Builds a stage for one set of refinements. These are captured by value, since the parameter
    // is gone once the outer lambda returns, while image lives as long as the test. Each run works
    // on a clone, which leaves the shared image intact for the next stage.
    const auto refined = [&](MatteRefinements refinements) {
        return [&image, tolerance, refinements] {
            static_cast<void>(refined_background_removal(image.clone(), tolerance, WHITE, refinements));
        };
    };
    expect_each_stage_stops({
        {"border flood fill", [&] { static_cast<void>(alpha_from_border_flood_fill(image.clone(), tolerance, WHITE)); }},
        {"soft edges", refined({.edges = EdgeMode::soft})},
        {"enclosed holes", refined({.clear_holes = true})},
        {"uneven background", refined({.uneven_background = true})},
        {"trim and canvas",
         [&] {
             // Asks for both steps in one call; the test below runs the layout passes one at a
             // time.
             static_cast<void>(shaped_for_output(image.clone(), {.trim = Margin{2}, .canvas = CanvasSize{40, 30}}));
         }},
        {"background colour", [&] { static_cast<void>(shaped_for_output(image.clone(), {.background = WHITE})); }},
    });
}

// The layout's passes check the token between bands of rows themselves, not only between passes,
// so that a stop lands inside a trim to a huge margin, a huge canvas or its resampling.
TEST(StopStages, EachLayoutPassStopsOnItsOwn) {
    const RgbaImage image = object_on_white();
    // The two resamples go from 96 to 768 and from 96 to 12 pixels a side, so enlarging and
    // reducing are both covered.
    expect_each_stage_stops({
        {"visible bounds", [&] { static_cast<void>(visible_bounds(image)); }},
        {"trim", [&] { static_cast<void>(trimmed_to_content(image.clone(), Margin{500})); }},
        {"centring", [&] { static_cast<void>(centred_on_content(image.clone())); }},
        {"enlarging resample", [&] { static_cast<void>(resized(image, {SIDE * 8, SIDE * 8})); }},
        {"reducing resample", [&] { static_cast<void>(resized(image, {SIDE / 8, SIDE / 8})); }},
        {"canvas", [&] { static_cast<void>(fitted_into_canvas(image, {SIDE * 4, SIDE * 2}, false)); }},
        {"background fill",
         [&] {
             // fill_background changes its argument in place, hence the copy.
             RgbaImage filled = image.clone();
             fill_background(filled, WHITE);
         }},
        {"quick look", [&] { static_cast<void>(downscaled(image, 3)); }},
    });
}

TEST(StopStages, EveryWriterStopsAndLeavesNothingBehind) {
    const RgbaImage image = object_on_white();
    testing::TempDir dir;
    // Makes a stage from a writer, a file name and a quality. Those three are copied because they
    // are parameters of this lambda; image and dir belong to the test and are captured by
    // reference. The quality also separates the two WebP stages, which share write_webp: none for
    // lossless, 80 for lossy.
    const auto writing = [&](void (*write)(const WriteRequest&), const char* name, std::optional<int> quality) {
        return [&image, &dir, write, name, quality] { write({.image = image, .destination = dir / name, .quality = quality}); };
    };
    expect_each_stage_stops({
        {"PNG", writing(write_png, "a.png", std::nullopt)},
        {"TIFF", writing(write_tiff, "a.tif", std::nullopt)},
        {"WebP lossless", writing(write_webp, "a.webp", std::nullopt)},
        {"WebP lossy", writing(write_webp, "b.webp", 80)},
        {"JPEG", writing(write_jpeg, "a.jpg", 90)},
    });
    // Checked after all five writers have thrown. An empty folder rules out partial outputs and
    // also temporary files under other names.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace vitrell
