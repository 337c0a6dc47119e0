/*
 * Checks how the background colour is guessed from an image's border and how that guess drives the
 * removal. Border sampling visits the pixels of the four edges, thinned on large images;
 * dominant_border_color groups the sampled colours into bins and averages the fullest one. The
 * result is then handed to alpha_from_border_flood_fill, which makes the background transparent.
 * The order of the samples matters as well as their number, because a tie between bins goes to the
 * one seen first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "engine/matte/background_estimate.hpp"
#include "engine/matte/border_sampling.hpp"
#include "engine/matte/matte.hpp"
#include "engine/matte/seed_points.hpp"
#include "engine/pixel_grid.hpp"

namespace vitrell {
namespace {

using testing::set_pixel;
using testing::Rgba8;
using testing::solid_rgba;

using Position = std::pair<uint32_t, uint32_t>;

// Records the visits in order and keeps repeats, as both the order and the number of readings are
// under test.
std::vector<Position> sampled_positions(uint32_t w, uint32_t h) {
    std::vector<Position> positions;
    detail::for_each_border_sample(w, h, [&](uint32_t x, uint32_t y) { positions.emplace_back(x, y); });
    return positions;
}

TEST(BorderSampling, StepFollowsTheShorterSide) {
    // The step is the shorter side divided by 300, rounded down, but at least 1: 299 gives 1, 899
    // gives 2 and 4000 gives 13.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {1, 1},   {299, 1},  {300, 1},   {599, 1},   {600, 2},    {899, 2},
        {900, 3}, {1199, 3}, {1200, 4},  {3000, 10}, {4000, 13},  {8000, 26}};
    for (const auto& [shorter, step] : cases) {
        EXPECT_EQ(detail::border_sampling_step(shorter, 9000), step) << shorter;
        EXPECT_EQ(detail::border_sampling_step(9000, shorter), step) << shorter;
    }
}

TEST(BorderSampling, RowsFirstThenColumnsEachPixelOncePerEdge) {
    // For each x the top pixel is read, then the bottom one; after that, for each y, the left and
    // then the right. Corners lie on two edges and so appear twice.
    EXPECT_EQ(sampled_positions(3, 2),
              (std::vector<Position>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1},
                                     {0, 0}, {2, 0}, {0, 1}, {2, 1}}));
    // With a single row, top and bottom are the same pixels, so each pixel is read three times:
    // twice by the row pass and once by the column pass.
    EXPECT_EQ(sampled_positions(2, 1), (std::vector<Position>{{0, 0}, {0, 0}, {1, 0}, {1, 0}, {0, 0}, {1, 0}}));
    EXPECT_EQ(sampled_positions(1, 1), (std::vector<Position>{{0, 0}, {0, 0}, {0, 0}, {0, 0}}));
    // A width of 0 must give no samples even though there are five rows; w - 1 would wrap around
    // to a huge column.
    EXPECT_TRUE(sampled_positions(0, 5).empty());
}

TEST(BorderSampling, SampleCountsAndCornersOfThinnedBorders) {
    // Each edge gives its length divided by the step, rounded up: 1920x1080 has step 3, so 2 *
    // (640 + 360) = 2000. Both passes start at 0, so the top-left corner is read twice. A far
    // corner is reached along an edge only if the step divides that side less one: 1919 and 1079
    // are not multiples of 3, which leaves the bottom-right corner unread.
    const struct {
        uint32_t w;
        uint32_t h;
        size_t samples;
        // Readings of the top-left, top-right, bottom-left and bottom-right pixels.
        std::array<int, 4> corner_readings;
    } cases[] = {
        {1000, 500, 3000, {2, 2, 2, 2}},
        {1920, 1080, 2000, {2, 1, 1, 0}},
        {4000, 3000, 1400, {2, 1, 1, 0}},
        {601, 601, 1204, {2, 2, 2, 2}},
        {602, 601, 1204, {2, 1, 2, 1}},
        {601, 602, 1204, {2, 2, 1, 1}},
    };
    for (const auto& c : cases) {
        const std::vector<Position> positions = sampled_positions(c.w, c.h);
        EXPECT_EQ(positions.size(), c.samples) << c.w << "x" << c.h;
        const Position corners[] = {{0, 0}, {c.w - 1, 0}, {0, c.h - 1}, {c.w - 1, c.h - 1}};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(std::count(positions.begin(), positions.end(), corners[k]), c.corner_readings[k])
                << c.w << "x" << c.h << " corner " << k;
        }
    }
}

// Every pixel of a 2x2 image is read exactly twice, so its four colours weigh equally.
RgbaImage two_by_two(Rgba8 a, Rgba8 b, Rgba8 c, Rgba8 d) {
    RgbaImage image(2, 2);
    // The arguments fill the top row, then the bottom row, but sampling meets them as a, c, b, d.
    set_pixel(image, 0, 0, a);
    set_pixel(image, 1, 0, b);
    set_pixel(image, 0, 1, c);
    set_pixel(image, 1, 1, d);
    return image;
}

TEST(DominantBorderColor, MostFrequentBinAveragedAndRoundedDown) {
    // A bin spans 16 values per channel: 241 and 250 share one, 15 and 16 do not. Only the pixels
    // of the winning bin enter the mean, channel by channel, with fractions dropped. In the third
    // case 16, 16 and 31 average to 21 in red, while 15 is left out.
    const struct {
        const char* name;
        RgbaImage image;
        Rgb expected;
    } cases[] = {
        {"241 and 250 share a bin", two_by_two({250, 250, 250}, {241, 241, 241}, {250, 250, 250}, {241, 241, 241}),
         {245, 245, 245}},
        {"channels averaged separately", two_by_two({250, 241, 0}, {241, 250, 1}, {9, 9, 9}, {250, 241, 0}),
         {247, 244, 0}},
        {"15 and 16 fall apart, the larger bin alone decides",
         two_by_two({15, 15, 15}, {16, 16, 16}, {31, 20, 17}, {16, 16, 16}), {21, 17, 16}},
        {"15 and 16 fall apart, the other way", two_by_two({15, 15, 15}, {0, 3, 9}, {16, 16, 16}, {2, 2, 2}),
         {5, 6, 8}},
        {"stored colour of transparent pixels counts",
         two_by_two({10, 200, 30, 0}, {10, 200, 30, 0}, {10, 200, 30, 0}, {90, 90, 90}), {10, 200, 30}},
        {"1x1: its own colour", solid_rgba(1, 1, {7, 77, 177}), {7, 77, 177}},
        {"2x1 tie: the left pixel's bin was seen first", [] {
             // Each of the two pixels is read three times, so the bins tie and the order of
             // reading decides.
             RgbaImage image(2, 1);
             set_pixel(image, 0, 0, {200, 10, 10});
             set_pixel(image, 1, 0, {10, 10, 200});
             return image;
         }(), {200, 10, 10}},
        {"2x1 tie, swapped", [] {
             // The same colours the other way round show that position settles the tie, not the
             // colour's value.
             RgbaImage image(2, 1);
             set_pixel(image, 0, 0, {10, 10, 200});
             set_pixel(image, 1, 0, {200, 10, 10});
             return image;
         }(), {10, 10, 200}},
        {"no pixels: white", RgbaImage(0, 0), {255, 255, 255}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dominant_border_color(c.image), c.expected) << c.name;
    }
}

TEST(DominantBorderColor, ThinnedBorderSkipsTheBottomRightPixel) {
    // Colour A fills the top row and left column, B the bottom row and right column. With step 3
    // both get 1000 samples and A, seen first, wins the tie; one reading of the bottom-right
    // pixel (B) would tip it.
    const uint32_t w = 1920;
    const uint32_t h = 1080;
    const Rgba8 a{10, 20, 30};
    const Rgba8 b{200, 100, 50};
    RgbaImage image = solid_rgba(w, h, {128, 128, 128});
    for (uint32_t x = 0; x < w; ++x) {
        set_pixel(image, x, 0, a);
        set_pixel(image, x, h - 1, b);
    }
    for (uint32_t y = 1; y < h; ++y) {
        set_pixel(image, 0, y, a);
        set_pixel(image, w - 1, y, b);
    }
    // The loops above leave these two corners in colour A. Each is sampled once, as part of an
    // edge that belongs to B, so without these lines A would lead by 1002 to 998 and there would
    // be no tie to test.
    set_pixel(image, w - 1, 0, b);
    set_pixel(image, 0, h - 1, b);
    EXPECT_EQ(dominant_border_color(image), (Rgb{10, 20, 30}));
}

TEST(DominantBorderColor, UniformImageIsEstimatedExactlyAndRemovedWhole) {
    const Rgba8 colors[] = {{255, 255, 255}, {0, 0, 0}, {255, 0, 255}, {1, 0, 1}, {123, 45, 67}, {31, 200, 149}};
    for (const Rgba8& color : colors) {
        for (const auto& [w, h] : {std::pair{1u, 1u}, std::pair{23u, 9u}}) {
            const RgbaImage image = solid_rgba(w, h, color);
            const Rgb estimate = dominant_border_color(image);
            EXPECT_EQ(estimate, (Rgb{color.r, color.g, color.b}));
            // Tolerance 0 leaves no room for a mean that is off by even one step in a channel.
            const RgbaImage result = alpha_from_border_flood_fill(image.clone(), Tolerance{0}, estimate);
            EXPECT_EQ(testing::alpha_rows(result), std::vector<std::string>(h, std::string(w, '.')))
                << int{color.r} << "," << int{color.g} << "," << int{color.b};
        }
    }
}

TEST(DominantBorderColor, EstimateThatIsTheSentinelRemovesEveryMatchingPixel) {
    // The border is magenta except at its seed points, so magenta is both the estimate and the
    // sentinel: magenta anywhere goes, the enclosed square included, though no seed matches.
    const uint32_t size = 20;
    RgbaImage image = solid_rgba(size, size, {255, 0, 255});
    // Green fills all but the outermost ring, so the border stays one pixel wide.
    for (uint32_t y = 1; y + 1 < size; ++y) {
        for (uint32_t x = 1; x + 1 < size; ++x) set_pixel(image, x, y, {0, 90, 0});
    }
    // Green surrounds this square on all sides, so a fill spreading from the border could not
    // reach it.
    for (uint32_t y = 8; y < 12; ++y) {
        for (uint32_t x = 8; x < 12; ++x) set_pixel(image, x, y, {255, 0, 255});
    }
    // Runs after the border is coloured, so that no seed point is left in magenta to start a fill.
    for (const SeedPoint& p : edge_seed_points(size, size)) {
        set_pixel(image, p.x, p.y, {128, 128, 128});
    }
    const Rgb estimate = dominant_border_color(image);
    // These two must hold for the rest to mean anything: the seed points must not have taken over
    // the estimate, and it must equal the sentinel.
    ASSERT_EQ(estimate, (Rgb{255, 0, 255}));
    ASSERT_EQ(sentinel_color(image), estimate);
    // The fill gets a copy because the loop below still reads the original colours from image.
    const RgbaImage result = alpha_from_border_flood_fill(image.clone(), Tolerance{20}, estimate);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            // Green and the grey seed points stay opaque; both magenta areas become fully
            // transparent.
            EXPECT_EQ(result.pixel(x, y)[3], image.rgb_at(x, y) == estimate ? 0 : 255) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace vitrell
