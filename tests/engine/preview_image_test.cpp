// The Tk-free image work of the preview: the reduced copy, the share of transparent pixels, and
// drawing a placed image over the checkerboard.

#include <gtest/gtest.h>

#include "engine/image/downscale.hpp"
#include "engine/matte/alpha_coverage.hpp"
#include "engine/view_render.hpp"
#include "support/fixtures.hpp"

namespace vitrell {
namespace {

using testing::pixel_at;
using testing::Rgba8;
using testing::set_pixel;
using testing::solid_rgba;

// The factor is judged on the reduced size with each side rounded up. A 7 x 7 image with a budget
// of 1 needs 7, because 6 leaves a partial second block each way, 2 x 2 = 4 pixels. The 1-wide
// strip keeps its single column, so only its height shrinks: 50,000 / 50 = 1,000.
TEST(DownscaleFactor, IsTheSmallestWholeFactorThatFits) {
    struct Case {
        uint32_t width, height;
        size_t budget;
        uint32_t factor;
    };
    const Case cases[] = {
        {100, 100, 10'000, 1},          // fits as it is
        {101, 100, 10'000, 2},          // one column too many
        {6000, 4000, 1'000'000, 5},     // 1200 x 800
        {6000, 4000, 959'999, 6},       // 1200 x 800 is one pixel too many
        {1, 50'000, 1'000, 50},         // a thin strip
        {7, 7, 1, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(downscale_factor(c.width, c.height, c.budget), c.factor) << c.width << "x" << c.height;
    }
    // At least one pixel remains at every factor, so no factor can meet a budget of 0 and the call
    // has to throw.
    EXPECT_THROW((void)downscale_factor(10, 10, 0), std::invalid_argument);
}

// At factor 2 the 5 x 3 image becomes 3 x 2: the last column of blocks is one pixel wide and the
// last row one pixel high. Such a block is divided by the pixels it really holds, so the lone (90,
// 9, 30) comes out unchanged instead of being divided by 4.
TEST(Downscaled, AveragesBlocksAndKeepsTheEdgeRemainders) {
    RgbaImage image = solid_rgba(5, 3, {0, 0, 0, 255});
    set_pixel(image, 0, 0, {200, 100, 40, 255});
    set_pixel(image, 1, 0, {100, 50, 20, 255});
    set_pixel(image, 4, 2, {90, 9, 30, 255});  // alone in the bottom-right block
    const RgbaImage small = downscaled(image, 2);
    ASSERT_EQ(small.width(), 3u);
    ASSERT_EQ(small.height(), 2u);
    EXPECT_EQ(pixel_at(small, 0, 0), (Rgba8{75, 38, 15, 255}));  // (300 / 4, 150 / 4 rounded, 60 / 4)
    EXPECT_EQ(pixel_at(small, 2, 1), (Rgba8{90, 9, 30, 255}));
    EXPECT_EQ(pixel_at(small, 1, 1), (Rgba8{0, 0, 0, 255}));
}

// Colour is weighted by alpha while alpha itself is a plain mean: blue is the only weight, and 255
// / 4 = 63.75 rounds to 64. An unweighted mean would give a purple of about (191, 0, 64).
TEST(Downscaled, ColourUnderTransparentPixelsDoesNotBleed) {
    RgbaImage image = solid_rgba(2, 2, {255, 0, 0, 0});  // invisible red
    set_pixel(image, 1, 1, {0, 0, 255, 255});
    EXPECT_EQ(pixel_at(downscaled(image, 2), 0, 0), (Rgba8{0, 0, 255, 64}));
    // Transparent throughout: the plain average colour.
    EXPECT_EQ(pixel_at(downscaled(solid_rgba(2, 2, {255, 0, 0, 0}), 2), 0, 0), (Rgba8{255, 0, 0, 0}));
}

TEST(TransparentShare, CountsFullyTransparentPixelsOnly) {
    RgbaImage image = solid_rgba(4, 2, {1, 2, 3, 255});
    set_pixel(image, 0, 0, {0, 0, 0, 0});
    set_pixel(image, 1, 0, {0, 0, 0, 0});
    set_pixel(image, 2, 0, {0, 0, 0, 1});  // nearly, but not transparent
    EXPECT_DOUBLE_EQ(transparent_share(image), 0.25);
    // An image without pixels has to give 0, not the result of 0 / 0.
    EXPECT_DOUBLE_EQ(transparent_share(RgbaImage()), 0.0);
}

// Zoom is view pixels per image pixel; left and top are the image coordinates at the view's
// top-left corner. Fitting takes the smaller of 100 / 400 and 100 / 200, so the picture is 100 x
// 50 and 25 view pixels, or 100 image pixels, lie above it.
TEST(ViewPlacementMath, FitCentresAndZoomKeepsThePointUnderTheCursor) {
    const ViewPlacement fitted = fit_placement({400, 200}, {100, 100});
    EXPECT_DOUBLE_EQ(fitted.zoom, 0.25);
    EXPECT_DOUBLE_EQ(fitted.left, 0.0);
    EXPECT_DOUBLE_EQ(fitted.top, -100.0);  // 50 view pixels of margin above
    EXPECT_EQ(image_point_at(fitted, {400, 200}, 10, 10), std::nullopt);
    // 99.9 / 0.25 = 399.6 and 74.9 / 0.25 - 100 = 199.6, both rounded down to the last column and
    // row.
    EXPECT_EQ(image_point_at(fitted, {400, 200}, 99.9, 74.9), (ImagePoint{399, 199}));

    // 2.0 is the new zoom, not a multiplier. Image point (120, 140) lies under (30, 60), so left
    // becomes 120 - 15 = 105 and top 140 - 30 = 110.
    const ViewPlacement zoomed = zoom_about(fitted, 2.0, 30, 60);
    EXPECT_EQ(image_point_at(zoomed, {400, 200}, 30, 60), image_point_at(fitted, {400, 200}, 30, 60));
    // A pan is given in view pixels and divided by the zoom: 10 / 2 = 5 and -4 / 2 = -2,
    // subtracted from left and top.
    const ViewPlacement moved = pan_by(zoomed, 10, -4);
    EXPECT_DOUBLE_EQ(moved.left, zoomed.left - 5);
    EXPECT_DOUBLE_EQ(moved.top, zoomed.top + 2);
}

TEST(RenderView, ComposesOverTheCheckerboardAtOneToOne) {
    RgbaImage image = solid_rgba(16, 16, {0, 0, 0, 0});
    set_pixel(image, 0, 0, {10, 20, 30, 255});   // opaque: itself
    set_pixel(image, 1, 0, {255, 0, 0, 128});    // half over the light square
    set_pixel(image, 8, 0, {0, 0, 0, 0});        // transparent over a dark square
    RgbaImage view(20, 16);
    // With zoom 1 and no offset, view and image coordinates coincide, and view columns 16 to 19
    // fall outside the image.
    render_view(image, {16, 16}, {1.0, 0.0, 0.0}, view);
    EXPECT_EQ(pixel_at(view, 0, 0), (Rgba8{10, 20, 30, 255}));
    EXPECT_EQ(pixel_at(view, 1, 0), (Rgba8{255, 127, 127, 255}));
    EXPECT_EQ(pixel_at(view, 2, 0), (Rgba8{CHECKER_LIGHT, CHECKER_LIGHT, CHECKER_LIGHT, 255}));
    EXPECT_EQ(pixel_at(view, 8, 0), (Rgba8{CHECKER_DARK, CHECKER_DARK, CHECKER_DARK, 255}));
    EXPECT_EQ(pixel_at(view, 8, 8), (Rgba8{CHECKER_LIGHT, CHECKER_LIGHT, CHECKER_LIGHT, 255}));
    EXPECT_EQ(pixel_at(view, 16, 3), (Rgba8{VIEW_MARGIN_GREY, VIEW_MARGIN_GREY, VIEW_MARGIN_GREY, 255}));
}

TEST(RenderView, AReducedCopyLinesUpWithTheFullImage) {
    // A 40 x 20 image whose left half is red and right half blue, and its copy at a quarter.
    RgbaImage full = solid_rgba(40, 20, {255, 0, 0, 255});
    for (uint32_t y = 0; y < 20; ++y) {
        for (uint32_t x = 20; x < 40; ++x) set_pixel(full, x, y, {0, 0, 255, 255});
    }
    const RgbaImage reduced = downscaled(full, 4);
    // Fitting gives zoom 2; zooming to 4 about the centre gives left 10 and top 5. View column 39
    // then shows image column 19.75, still red, and column 40 shows 20, the first blue one. The
    // edge at 20 is a multiple of 4, so no block of the reduced copy mixes the colours.
    const ViewPlacement placement = zoom_about(fit_placement({40, 20}, {80, 40}), 4.0, 40, 20);
    RgbaImage from_full(80, 40);
    RgbaImage from_reduced(80, 40);
    render_view(full, {40, 20}, placement, from_full);
    // The size passed stays that of the full image, because the placement is in full-image
    // coordinates whichever copy supplies the pixels.
    render_view(reduced, {40, 20}, placement, from_reduced);
    for (uint32_t y = 0; y < 40; y += 7) {
        for (uint32_t x = 0; x < 80; x += 3) {
            ASSERT_EQ(pixel_at(from_full, x, y), pixel_at(from_reduced, x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(pixel_at(from_full, 39, 20), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(pixel_at(from_full, 40, 20), (Rgba8{0, 0, 255, 255}));
}

TEST(RenderView, NothingToDrawLeavesTheMarginColour) {
    RgbaImage view(3, 2);
    render_view(RgbaImage(), {0, 0}, {}, view);
    for (uint32_t x = 0; x < 3; ++x) {
        EXPECT_EQ(pixel_at(view, x, 1), (Rgba8{VIEW_MARGIN_GREY, VIEW_MARGIN_GREY, VIEW_MARGIN_GREY, 255}));
    }
}

}  // namespace
}  // namespace vitrell
