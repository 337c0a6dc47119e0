#include "engine/output/output_shaping.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "engine/output/background_fill.hpp"
#include "engine/output/canvas_fit.hpp"
#include "engine/output/visible_bounds.hpp"
#include "support/fixtures.hpp"
#include "support/pixel_comparison.hpp"

// The resampler itself, in one pass over the whole image, as the reference for the banded passes.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb_image_resize.h>

namespace vitrell {
namespace {

using testing::pixel_at;
using testing::Rgba8;
using testing::set_pixel;
using testing::solid_rgba;

constexpr Rgba8 CLEAR{0, 0, 0, 0};
constexpr Rgba8 RED{255, 0, 0, 255};

// A transparent image with the given pixels painted red.
RgbaImage red_marks(uint32_t width, uint32_t height, std::initializer_list<std::pair<uint32_t, uint32_t>> marks) {
    RgbaImage image = solid_rgba(width, height, CLEAR);
    for (const auto& [x, y] : marks) set_pixel(image, x, y, RED);
    return image;
}

TEST(VisibleBounds, EnclosesEveryPixelWithAnyAlpha) {
    struct Case {
        const char* label;
        RgbaImage image;
        std::optional<PixelRect> bounds;
    };
    Case cases[] = {
        {"nothing visible", red_marks(6, 5, {}), std::nullopt},
        {"one pixel", red_marks(6, 5, {{4, 1}}), PixelRect{4, 1, 1, 1}},
        {"corners", red_marks(6, 5, {{0, 0}, {5, 4}}), PixelRect{0, 0, 6, 5}},
        // The widest row is neither the first nor the last, and a clear row lies in between.
        {"irregular", red_marks(9, 7, {{4, 1}, {1, 3}, {7, 3}, {5, 5}}), PixelRect{1, 1, 7, 5}},
    };
    for (const Case& c : cases) EXPECT_EQ(visible_bounds(c.image), c.bounds) << c.label;

    RgbaImage faint = red_marks(4, 4, {});
    set_pixel(faint, 2, 3, {9, 9, 9, 1});
    EXPECT_EQ(visible_bounds(faint), (PixelRect{2, 3, 1, 1})) << "alpha 1 is visible";
}

TEST(TrimmedToContent, KeepsTheContentWithItsMarginInPixelsOrPerCent) {
    // Content 10 wide and 4 high at (5, 6).
    RgbaImage image = solid_rgba(30, 20, CLEAR);
    for (uint32_t y = 6; y < 10; ++y) {
        for (uint32_t x = 5; x < 15; ++x) set_pixel(image, x, y, RED);
    }
    const RgbaImage tight = trimmed_to_content(image.clone(), {0, false});
    EXPECT_EQ(tight.width(), 10u);
    EXPECT_EQ(tight.height(), 4u);
    EXPECT_EQ(pixel_at(tight, 0, 0), RED);
    EXPECT_EQ(pixel_at(tight, 9, 3), RED);

    // A margin wider than the space the source had around the content.
    const RgbaImage padded = trimmed_to_content(image.clone(), {7, false});
    EXPECT_EQ(padded.width(), 24u);
    EXPECT_EQ(padded.height(), 18u);
    EXPECT_EQ(pixel_at(padded, 6, 6), CLEAR);
    EXPECT_EQ(pixel_at(padded, 7, 7), RED);
    EXPECT_EQ(pixel_at(padded, 16, 10), RED);
    EXPECT_EQ(pixel_at(padded, 17, 11), CLEAR);

    // Per cent of the longer side: 20 % of 10 is 2.
    const RgbaImage relative = trimmed_to_content(image.clone(), {20, true});
    EXPECT_EQ(relative.width(), 14u);
    EXPECT_EQ(relative.height(), 8u);
    EXPECT_EQ(pixel_at(relative, 2, 2), RED);

    const RgbaImage blank = trimmed_to_content(solid_rgba(8, 3, CLEAR), {5, false});
    EXPECT_EQ(blank.width(), 8u) << "nothing visible: nothing to trim to";
    EXPECT_EQ(blank.height(), 3u);
}

TEST(FittedIntoCanvas, ScalesDownToFitAndCentres) {
    const RgbaImage wide = fitted_into_canvas(solid_rgba(400, 200, RED), {100, 100}, false);
    ASSERT_EQ(wide.width(), 100u);
    ASSERT_EQ(wide.height(), 100u);
    EXPECT_EQ(pixel_at(wide, 50, 24), CLEAR);
    EXPECT_EQ(pixel_at(wide, 50, 25), RED);
    EXPECT_EQ(pixel_at(wide, 0, 74), RED);
    EXPECT_EQ(pixel_at(wide, 99, 75), CLEAR);

    const RgbaImage small = fitted_into_canvas(solid_rgba(10, 20, RED), {100, 80}, false);
    EXPECT_EQ(small.width(), 100u);
    EXPECT_EQ(small.height(), 80u);
    EXPECT_EQ(pixel_at(small, 44, 29), CLEAR) << "never scaled up unless asked";
    EXPECT_EQ(pixel_at(small, 45, 30), RED);
    EXPECT_EQ(pixel_at(small, 54, 49), RED);
    EXPECT_EQ(pixel_at(small, 55, 50), CLEAR);

    const RgbaImage enlarged = fitted_into_canvas(solid_rgba(10, 20, RED), {100, 80}, true);
    EXPECT_EQ(pixel_at(enlarged, 30, 0), RED);
    EXPECT_EQ(pixel_at(enlarged, 69, 79), RED);
    EXPECT_EQ(pixel_at(enlarged, 29, 40), CLEAR);
}

TEST(Resized, AveragesInLinearLightAndKeepsEdgeColoursAgainstTransparency) {
    // Black and white stripes: the average light is half, which sRGB writes as 188, not 128.
    RgbaImage stripes = solid_rgba(64, 64, {0, 0, 0, 255});
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; x += 2) set_pixel(stripes, x, y, {255, 255, 255, 255});
    }
    const Rgba8 grey = pixel_at(resized(stripes, {8, 8}), 4, 4);
    EXPECT_NEAR(grey.r, 188, 3);
    EXPECT_EQ(grey.a, 255);

    // A white square on pixels that are transparent black: the scaled edge fades in alpha only.
    RgbaImage square = solid_rgba(64, 64, {0, 0, 0, 0});
    for (uint32_t y = 16; y < 48; ++y) {
        for (uint32_t x = 16; x < 48; ++x) set_pixel(square, x, y, {255, 255, 255, 255});
    }
    const RgbaImage scaled = resized(square, {23, 23});
    int edge_pixels = 0;
    for (uint32_t y = 0; y < scaled.height(); ++y) {
        for (uint32_t x = 0; x < scaled.width(); ++x) {
            const Rgba8 p = pixel_at(scaled, x, y);
            if (p.a == 0 || p.a == 255) continue;
            ++edge_pixels;
            EXPECT_GE(p.r, 250) << "a darkened edge at " << x << "," << y << " alpha " << int{p.a};
        }
    }
    EXPECT_GT(edge_pixels, 0);
}

// Resampling goes band by band so that a stop can land in between; the bands join without a seam,
// giving exactly what one pass over the whole image gives, enlarging and reducing alike.
TEST(Resized, InBandsGivesWhatOnePassOverTheWholeImageGives) {
    struct Case {
        const char* label;
        uint32_t width, height;
        CanvasSize size;
    };
    const Case cases[] = {
        {"enlarging, about 16 times", 150, 125, {2400, 2003}},
        {"reducing, about 7.5 times", 3000, 2999, {400, 401}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RgbaImage image = testing::pattern_rgba(c.width, c.height, true);
        RgbaImage whole(c.size.width, c.size.height);
        const auto as_int = [](size_t value) { return static_cast<int>(value); };
        ASSERT_TRUE(stbir_resize_uint8_srgb(image.data(), as_int(image.width()), as_int(image.height()),
                                            as_int(image.row_bytes()), whole.data(), as_int(whole.width()),
                                            as_int(whole.height()), as_int(whole.row_bytes()), 4, 3, 0));
        EXPECT_TRUE(testing::same_pixels(resized(image, c.size), whole));
    }
}

TEST(FillBackground, ComposesEachPixelOverTheColourByItsAlpha) {
    RgbaImage image = solid_rgba(3, 1, {255, 0, 0, 255});
    set_pixel(image, 1, 0, {255, 0, 0, 128});
    set_pixel(image, 2, 0, {255, 0, 0, 0});
    fill_background(image, {0, 0, 255});
    EXPECT_EQ(pixel_at(image, 0, 0), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(pixel_at(image, 1, 0), (Rgba8{128, 0, 127, 255}));
    EXPECT_EQ(pixel_at(image, 2, 0), (Rgba8{0, 0, 255, 255}));
}

TEST(CentredOnContent, MovesTheVisibleContentToTheMiddleAndClearsTheRest) {
    struct Case {
        const char* label;
        uint32_t width, height;
        std::initializer_list<std::pair<uint32_t, uint32_t>> marks;
        PixelRect centred;
    };
    const Case cases[] = {
        {"right and down", 10, 8, {{0, 0}, {2, 1}}, PixelRect{3, 3, 3, 2}},
        {"left and up, rows overlapping", 10, 8, {{7, 5}, {9, 7}}, PixelRect{3, 2, 3, 3}},
        {"odd room: half a pixel left and up", 9, 7, {{8, 6}}, PixelRect{4, 3, 1, 1}},
        {"already centred", 9, 7, {{4, 3}}, PixelRect{4, 3, 1, 1}},
        {"fills one side", 6, 4, {{0, 0}, {5, 0}}, PixelRect{0, 1, 6, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RgbaImage image = red_marks(c.width, c.height, c.marks);
        // Colours are moved with their alpha, and a transparent pixel inside the content stays.
        const PixelRect before = *visible_bounds(image);
        const RgbaImage centred = centred_on_content(image.clone());
        ASSERT_EQ(centred.width(), c.width);
        ASSERT_EQ(centred.height(), c.height);
        EXPECT_EQ(visible_bounds(centred), c.centred);
        for (uint32_t y = 0; y < before.height; ++y) {
            for (uint32_t x = 0; x < before.width; ++x) {
                EXPECT_EQ(pixel_at(centred, c.centred.left + x, c.centred.top + y),
                          pixel_at(image, before.left + x, before.top + y));
            }
        }
    }
    const RgbaImage blank = centred_on_content(solid_rgba(3, 2, {7, 7, 7, 0}));
    EXPECT_EQ(pixel_at(blank, 0, 0), (Rgba8{7, 7, 7, 0})) << "nothing visible: nothing to move";
}

// A canvas without a trim centres the visible content at the scale the whole picture fits with: a
// product whose background was removed on one side only lands in the middle, at the same size.
TEST(ShapedForOutput, ACanvasCentresTheContentWithoutATrim) {
    RgbaImage cutout = solid_rgba(200, 100, CLEAR);
    for (uint32_t y = 10; y < 50; ++y) {
        for (uint32_t x = 0; x < 60; ++x) set_pixel(cutout, x, y, RED);
    }
    const RgbaImage shaped = shaped_for_output(std::move(cutout), OutputLayout{.canvas = CanvasSize{100, 100}});
    ASSERT_EQ(shaped.width(), 100u);
    ASSERT_EQ(shaped.height(), 100u);
    // Scaled by a half as the whole 200x100 picture: about 30x20 (the filter's reach adds a pixel
    // or two of edge), with as much room on either side.
    const std::optional<PixelRect> bounds = visible_bounds(shaped);
    ASSERT_TRUE(bounds);
    EXPECT_NEAR(bounds->width, 30, 4);
    EXPECT_NEAR(bounds->height, 20, 4);
    EXPECT_NEAR(bounds->left, 100.0 - (bounds->left + bounds->width), 1);
    EXPECT_NEAR(bounds->top, 100.0 - (bounds->top + bounds->height), 1);
    EXPECT_EQ(pixel_at(shaped, 50, 50), RED);
}

TEST(ShapedForOutput, TrimsThenFitsThenFills) {
    // A 10x20 object in a large transparent picture.
    RgbaImage cutout = solid_rgba(200, 100, CLEAR);
    for (uint32_t y = 40; y < 60; ++y) {
        for (uint32_t x = 120; x < 130; ++x) set_pixel(cutout, x, y, RED);
    }
    const OutputLayout layout{.trim = Margin{0, false},
                              .canvas = CanvasSize{40, 40},
                              .enlarge_to_canvas = true,
                              .background = Rgb{255, 255, 255}};
    const RgbaImage shaped = shaped_for_output(std::move(cutout), layout);
    ASSERT_EQ(shaped.width(), 40u);
    ASSERT_EQ(shaped.height(), 40u);
    EXPECT_EQ(pixel_at(shaped, 9, 20), (Rgba8{255, 255, 255, 255}));
    EXPECT_EQ(pixel_at(shaped, 10, 0), RED) << "the object fills the canvas's height";
    EXPECT_EQ(pixel_at(shaped, 29, 39), RED);
    EXPECT_EQ(pixel_at(shaped, 30, 20), (Rgba8{255, 255, 255, 255}));

    const RgbaImage untouched = shaped_for_output(solid_rgba(5, 4, {1, 2, 3, 4}), OutputLayout{});
    EXPECT_EQ(pixel_at(untouched, 4, 3), (Rgba8{1, 2, 3, 4})) << "no layout: the cut-out as it is";
}

}  // namespace
}  // namespace vitrell
