/*
 * Checks background removal that starts at the image border: pixels close to a target colour and
 * connected to a seed point become transparent, the others opaque. The tests follow the data:
 * where the seed points lie, which sentinel colour is chosen from the pixels there, and then the
 * alpha of the finished image. Small drawn pictures pin down single rules, while random and noisy
 * images are compared with reference_matte, a slow second implementation. Apart from the empty
 * image, matte runs go through matte(), which also checks what must hold for every result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <random>
#include <set>
#include <tuple>
#include <cstdlib>
#include <utility>

#include "engine/matte/matte.hpp"
#include "engine/matte/seed_points.hpp"
#include "engine/pixel_grid.hpp"

namespace vitrell {
namespace {

using testing::alpha_rows;
using testing::image_from_rows;
using testing::Rgba8;
using testing::same_rgb;
using testing::solid_rgba;

using Seeds = std::vector<SeedPoint>;
using Rows = std::vector<std::string>;

constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb MAGENTA{255, 0, 255};
// Expected as the sentinel when magenta already occurs at a seed point. MAGENTA is both the first
// choice and the fallback when every candidate is taken.
constexpr Rgb DARK_MAGENTA{1, 0, 1};

// Distances matter here: 'w' is 5 away from white, and 'm' is 6 away from magenta (5, 6 and 6 by
// channel, the largest counts). The last three letters have low alpha, to show that the stored
// colour decides and the old alpha does not.
const std::map<char, Rgba8> PALETTE = {
    {'W', {255, 255, 255}},   {'K', {0, 0, 0}},       {'R', {200, 30, 40}},
    {'w', {250, 250, 250}},   {'M', {255, 0, 255}},   {'m', {250, 6, 249}},
    {'D', {1, 0, 1}},         {'G', {128, 128, 128}},
    {'t', {255, 255, 255, 0}},  // stored white, fully transparent
    {'k', {0, 0, 0, 0}},        // stored black, fully transparent
    {'h', {0, 0, 0, 90}},       // stored black, half transparent
};

// Runs the matte on a copy and checks what holds for every result: same size, red, green and
// blue untouched, alpha only 0 or 255.
RgbaImage matte(const RgbaImage& source, long long threshold, Rgb target) {
    // The function works on a clone, so `source` keeps its pixels for the comparison below.
    // Thresholds outside 0 to 255 are cut to that range by Tolerance::clamped.
    RgbaImage result =
        alpha_from_border_flood_fill(source.clone(), Tolerance::clamped(threshold), target);
    EXPECT_TRUE(same_rgb(source, result));
    for (size_t i = 0; i < result.pixel_count(); ++i) {
        const uint8_t a = result.data()[i * 4 + 3];
        EXPECT_TRUE(a == 0 || a == 255) << "pixel " << i << " alpha " << int{a};
    }
    return result;
}

// ---- Seed points ----

struct SeedCase {
    uint32_t width;
    uint32_t height;
    Seeds expected;
};

// The order is part of the result: four corners first, then for each quarter step a top and bottom
// pair followed by a left and right pair. A position is (side - 1) * k / 4 for k = 1, 2, 3,
// rounded half to even, and a point seen before is dropped. With side 10 that is 2.25, 4.5 and
// 6.75, so 2, 4 and 7. With side 3 it is 0.5, 1 and 1.5, so 0, 1 and 2, of which 1 alone is new.
TEST(EdgeSeedPoints, ExactListsInOrder) {
    const SeedCase cases[] = {
        {1, 1, {{0, 0}}},
        {2, 1, {{0, 0}, {1, 0}}},
        {1, 2, {{0, 0}, {0, 1}}},
        {2, 2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {3, 3, {{0, 0}, {2, 0}, {0, 2}, {2, 2}, {1, 0}, {1, 2}, {0, 1}, {2, 1}}},
        {4, 4, {{0, 0}, {3, 0}, {0, 3}, {3, 3}, {1, 0}, {1, 3}, {0, 1}, {3, 1},
                {2, 0}, {2, 3}, {0, 2}, {3, 2}}},
        {1, 10, {{0, 0}, {0, 9}, {0, 2}, {0, 4}, {0, 7}}},
        {10, 1, {{0, 0}, {9, 0}, {2, 0}, {4, 0}, {7, 0}}},
        {2, 10, {{0, 0}, {1, 0}, {0, 9}, {1, 9}, {0, 2}, {1, 2}, {0, 4}, {1, 4}, {0, 7}, {1, 7}}},
        {3, 10, {{0, 0}, {2, 0}, {0, 9}, {2, 9}, {0, 2}, {2, 2}, {1, 0}, {1, 9}, {0, 4}, {2, 4},
                 {0, 7}, {2, 7}}},
        {4, 10, {{0, 0}, {3, 0}, {0, 9}, {3, 9}, {1, 0}, {1, 9}, {0, 2}, {3, 2}, {2, 0}, {2, 9},
                 {0, 4}, {3, 4}, {0, 7}, {3, 7}}},
        // 159.75 -> 160, 319.5 -> 320, 479.25 -> 479, 119.75 -> 120, 239.5 -> 240, 359.25 -> 359
        {640, 480, {{0, 0}, {639, 0}, {0, 479}, {639, 479}, {160, 0}, {160, 479}, {0, 120},
                    {639, 120}, {320, 0}, {320, 479}, {0, 240}, {639, 240}, {479, 0}, {479, 479},
                    {0, 359}, {639, 359}}},
    };
    for (const SeedCase& c : cases) {
        EXPECT_EQ(edge_seed_points(c.width, c.height), c.expected)
            << c.width << "x" << c.height;
    }
}

// Gives the x of each seed in the top row, in the order of first appearance, so the expected lists
// also test the order. The corners come out first because the seeds start with them.
std::vector<uint32_t> top_edge_positions(const Seeds& seeds) {
    std::vector<uint32_t> xs;
    for (const SeedPoint& p : seeds) {
        if (p.y == 0 && std::find(xs.begin(), xs.end(), p.x) == xs.end()) xs.push_back(p.x);
    }
    return xs;
}

// The same for the left column, which shows that both directions are rounded alike.
std::vector<uint32_t> left_edge_positions(const Seeds& seeds) {
    std::vector<uint32_t> ys;
    for (const SeedPoint& p : seeds) {
        if (p.x == 0 && std::find(ys.begin(), ys.end(), p.y) == ys.end()) ys.push_back(p.y);
    }
    return ys;
}

// Length 11 has both kinds of tie: 2.5 goes down to 2 and 7.5 goes up to 8, while rounding halves
// up would give 3 and 8. The other side stays at 20, whose inner positions are 5, 10 and 14, so
// points of the side edges don't land in the row or column being read.
TEST(EdgeSeedPoints, PositionsAlongAnEdgeRoundHalfToEven) {
    // Corners first, then the positions strictly inside the edge.
    const std::pair<uint32_t, std::vector<uint32_t>> cases[] = {
        {1, {0}},           {2, {0, 1}},          {3, {0, 2, 1}},     {4, {0, 3, 1, 2}},
        {6, {0, 5, 1, 2, 4}}, {10, {0, 9, 2, 4, 7}}, {11, {0, 10, 2, 5, 8}}, {13, {0, 12, 3, 6, 9}},
    };
    for (const auto& [length, positions] : cases) {
        EXPECT_EQ(top_edge_positions(edge_seed_points(length, 20)), positions)
            << "width " << length;
        EXPECT_EQ(left_edge_positions(edge_seed_points(20, length)), positions)
            << "height " << length;
    }
}

// From side 5 on the three inner positions differ from each other and from the corners (side 5
// gives 1, 2 and 3), so there are 4 corners plus 3 points on each of 4 edges: 16. Shorter sides
// produce repeats and hence fewer points.
TEST(EdgeSeedPoints, DistinctBorderPointsSixteenOnceBothSidesReachFive) {
    // For UINT32_MAX the last index is 4294967294. Its quarter is 1073741823.5, a tie that goes to
    // 1073741824, and three quarters are 3221225470.5, which goes to 3221225470. Three times the
    // index no longer fits 32 bits, so the product needs a wider type.
    const std::pair<uint32_t, uint32_t> sizes[] = {
        {5, 5}, {5, 1000}, {1000, 5}, {7919, 6007}, {UINT32_MAX, 5}, {6, UINT32_MAX}};
    for (const auto& [w, h] : sizes) {
        const Seeds seeds = edge_seed_points(w, h);
        EXPECT_EQ(seeds.size(), 16u) << w << "x" << h;
        for (size_t i = 0; i < seeds.size(); ++i) {
            const SeedPoint p = seeds[i];
            EXPECT_TRUE(p.x < w && p.y < h);
            // With the range check above, this says that a seed lies on one of the four edges.
            EXPECT_TRUE(p.x == 0 || p.x == w - 1 || p.y == 0 || p.y == h - 1);
            EXPECT_EQ(std::count(seeds.begin(), seeds.end(), p), 1);
        }
    }
    // The middle position of the widest possible edge, computed without overflow.
    EXPECT_EQ(top_edge_positions(edge_seed_points(UINT32_MAX, 5)),
              (std::vector<uint32_t>{0, UINT32_MAX - 1, 1073741824, 2147483647, 3221225470}));
}

// A side of 0 has no valid coordinate, and side - 1 would wrap around in unsigned arithmetic, so
// this has to be handled before any position is computed.
TEST(EdgeSeedPoints, EmptyImageHasNone) {
    EXPECT_TRUE(edge_seed_points(0, 7).empty());
    EXPECT_TRUE(edge_seed_points(7, 0).empty());
}

// ---- Sentinel ----

TEST(SentinelColor, FirstCandidateAbsentFromTheSeedPixels) {
    // Both sides are at least 5, so there are 16 distinct seeds. Index 3 * j + 1 takes every third
    // one (1, 4, 7 and so on) and stays in range up to j = 4; a longer candidate list would need
    // another spacing.
    const Seeds seeds = edge_seed_points(9, 7);
    // Candidates 0..k-1 painted on distinct seed points (alpha plays no part): candidate k wins.
    for (size_t k = 0; k <= SENTINEL_CANDIDATES.size(); ++k) {
        // A fresh image each time, in a grey that is meant to match no candidate, so what counts
        // is what the inner loop paints.
        RgbaImage image = solid_rgba(9, 7, {90, 90, 90});
        for (size_t j = 0; j < k; ++j) {
            const Rgb c = SENTINEL_CANDIDATES[j];
            testing::set_pixel(image, seeds[3 * j + 1].x, seeds[3 * j + 1].y, {c.r, c.g, c.b, 0});
        }
        // In the last round every candidate sits at a seed. No free colour is left and the choice
        // falls back to magenta.
        const Rgb expected = k < SENTINEL_CANDIDATES.size() ? SENTINEL_CANDIDATES[k] : MAGENTA;
        EXPECT_EQ(sentinel_color(image), expected) << "k=" << k;
    }
}

TEST(SentinelColor, SkipsOnlyCandidatesFoundAtSeedPoints) {
    // Magenta away from the seed points does not count; a later candidate alone skips nothing.
    RgbaImage image = solid_rgba(9, 7, {0, 255, 255});
    // Width 9 puts the seeds of the top edge at 0, 2, 4, 6 and 8. (4, 3) is inside the image and
    // (1, 0) lies between two seeds, so neither excludes magenta; (4, 0) below does.
    testing::set_pixel(image, 4, 3, {255, 0, 255});
    testing::set_pixel(image, 1, 0, {255, 0, 255});  // on the border, but between seed points
    EXPECT_EQ(sentinel_color(image), MAGENTA);
    testing::set_pixel(image, 4, 0, {255, 0, 255});  // a seed point
    EXPECT_EQ(sentinel_color(image), DARK_MAGENTA);
}

// ---- Which pixels the matte removes ----

struct RegionCase {
    const char* name;
    // One letter of PALETTE for each pixel, one string for each row.
    std::vector<std::string_view> picture;
    long long threshold;
    Rgb target;
    // '.' is a transparent pixel and '#' an opaque one.
    Rows expected_alpha;
};

// A pixel goes when its colour is within the threshold and a path of such pixels, stepping up,
// down, left or right, joins it to a seed point. The pictures take these conditions one at a time.
// In the tolerance case 'w' is 5 away from white, so threshold 5 lets the region run on through
// it, while the 'W' walled in by 'K' in other cases stays although its colour fits.
TEST(AlphaFromBorderFloodfill, RemovesExactlyTheSeededRegions) {
    const RegionCase cases[] = {
        {"enclosed area of the target colour stays",
         {"WWWWWWW",
          "WKKKKKW",
          "WKWWWKW",
          "WKWWWKW",
          "WKKKKKW",
          "WWWWWWW"},
         0, WHITE,
         {".......",
          ".#####.",
          ".#####.",
          ".#####.",
          ".#####.",
          "......."}},
        {"diagonal contact does not connect",
         {"WWWWWWW",
          "WWKKKKW",
          "WKWKKKW",
          "WKKKKKW",
          "WWWWWWW"},
         0, WHITE,
         {".......",
          "..####.",
          ".#####.",
          ".#####.",
          "......."}},
        // Seeds of an 11x11 image sit at 0, 2, 5, 8 and 10 along each edge.
        {"border patches between seed points stay",
         {"WKKWWKKKKKK",
          "WKKKKKKKKKK",
          "WKKKKKKKKKK",
          "WKKKKKKKKKK",
          "WKKKKKKKKKK",
          "WKKKKKKKKKK",
          "WKKKKKKKKKW",
          "WKKKKKKKKKW",
          "WKKKKKKKKKK",
          "WKKKKKKKKKK",
          "WKKKKKKKKKK"},
         0, WHITE,
         {".##########",
          ".##########",
          ".##########",
          ".##########",
          ".##########",
          ".##########",
          ".##########",
          ".##########",
          ".##########",
          ".##########",
          ".##########"}},
        {"a border patch holding a seed point goes, with what it reaches",
         {"KKKKWWKKKKK",
          "KKKKKWKKKKK",
          "KKKWWWKKKKK",
          "KKKWKKKKKKK",
          "KKKWWWWWKKK",
          "KKKKKKKKKKK",
          "KKKKKKKKKKK",
          "KKKKKKKKKKK",
          "KKKKKKKKKKK",
          "KKKKKKKKKKK",
          "KKKKKKKKKKK"},
         0, WHITE,
         {"####..#####",
          "#####.#####",
          "###...#####",
          "###.#######",
          "###.....###",
          "###########",
          "###########",
          "###########",
          "###########",
          "###########",
          "###########"}},
        {"tolerance joins near colours into the region",
         {"WwwKKKK",
          "KKwKWwK",
          "KKwwwKK",
          "KKKKKKK"},
         5, WHITE,
         {"...####",
          "##.#..#",
          "##...##",
          "#######"}},
        {"no seed point within tolerance: fully opaque",
         {"KKKKKKK",
          "KWWWWWK",
          "KWWWWWK",
          "KKKKKKK"},
         20, WHITE,
         {"#######",
          "#######",
          "#######",
          "#######"}},
        {"black target keeps enclosed non-black areas",
         {"KKKKKKK",
          "KWWWKWK",
          "KWKWKWK",
          "KWWWKKK"},
         0, BLACK,
         {".......",
          ".###.#.",
          ".###.#.",
          ".###..."}},
        // White is the only target whose non-background colour is black; the result must not
        // depend on that choice, so exact white and a near-white target remove the same pixels.
        {"exact white target",
         {"WWWWWW",
          "WKKKKW",
          "WKWWKW",
          "WKKKKW",
          "WWWWKK"},
         1, WHITE,
         {"......",
          ".####.",
          ".####.",
          ".####.",
          "....##"}},
        {"near-white target",
         {"WWWWWW",
          "WKKKKW",
          "WKWWKW",
          "WKKKKW",
          "WWWWKK"},
         1, Rgb{254, 255, 255},
         {"......",
          ".####.",
          ".####.",
          ".####.",
          "....##"}},
        {"stored colour decides, source alpha is replaced",
         {"tttKKK",
          "KKtKkK",
          "KKtKhK",
          "WWWWWW"},
         0, WHITE,
         {"...###",
          "##.###",
          "##.###",
          "......"}},
        {"one pixel high: seed-less runs stay",
         {"WWKKKWKKKW"},
         0, WHITE,
         {"..#######."}},
    };
    for (const RegionCase& c : cases) {
        // The pictures are turned into pixels through PALETTE, so each letter used in the table
        // needs an entry there.
        const RgbaImage source = image_from_rows(c.picture, PALETTE);
        EXPECT_EQ(alpha_rows(matte(source, c.threshold, c.target)), c.expected_alpha) << c.name;
    }
}

TEST(AlphaFromBorderFloodfill, OnePixelWideMatchesOnePixelHigh) {
    // Seeds of a 10-pixel edge: 0, 2, 4, 7, 9. The run at 5 holds none.
    const char* line = "WWKKKWKKKW";
    const Rows expected_line = {"..#######."};
    // Turns the line into rows one character wide. The views point into the string literal, which
    // lives as long as the program, so no copy is needed.
    std::vector<std::string_view> column;
    for (const char* p = line; *p != '\0'; ++p) column.emplace_back(p, 1);
    const Rows alpha = alpha_rows(matte(image_from_rows(column, PALETTE), 0, WHITE));
    // Puts the one-character rows back on one line, to be compared with the result for the image
    // one pixel high.
    std::string joined;
    for (const std::string& row : alpha) joined += row;
    EXPECT_EQ(joined, expected_line.front());
}

// The sole pixel is also the sole seed, so the colour test alone decides. {250, 250, 250} is 5
// away from white: it goes at threshold 5 and stays at 4, where its stored alpha of 0 is replaced
// by 255.
TEST(AlphaFromBorderFloodfill, SinglePixelImage) {
    const struct {
        Rgba8 pixel;
        long long threshold;
        char expected;
    } cases[] = {
        {{255, 255, 255, 255}, 0, '.'},
        {{250, 250, 250, 0}, 5, '.'},
        {{250, 250, 250, 0}, 4, '#'},
        {{0, 0, 0, 255}, 255, '.'},
    };
    for (const auto& c : cases) {
        const RgbaImage source = solid_rgba(1, 1, c.pixel);
        EXPECT_EQ(alpha_rows(matte(source, c.threshold, WHITE)), Rows{std::string(1, c.expected)});
    }
}

// There is no seed and no pixel to look at, so the call has to return without touching any. It
// bypasses matte(), whose checks on pixels would have nothing to test.
TEST(AlphaFromBorderFloodfill, EmptyImageComesBackEmpty) {
    const RgbaImage result = alpha_from_border_flood_fill(RgbaImage(0, 3), Tolerance{20}, WHITE);
    EXPECT_TRUE(result.empty());
}

// ---- Tolerance ----

TEST(AlphaFromBorderFloodfill, ToleranceBoundsAndClamping) {
    // The image is one colour throughout, so a case ends wholly transparent or wholly opaque. The
    // distance is the largest difference of the three channels: {110, 90, 110} against 100 is 10,
    // not 30. Where the threshold lies outside 0 to 255, the pairs of rows show that it acts as
    // the nearest bound.
    const struct {
        Rgba8 pixel;
        Rgb target;
        long long threshold;
        uint8_t expected_alpha;
    } cases[] = {
        {{100, 100, 100, 255}, {100, 100, 100}, 0, 0},
        {{100, 101, 100, 255}, {100, 100, 100}, 0, 255},
        {{100, 90, 110, 255}, {100, 100, 100}, 10, 0},    // largest difference equals tolerance
        {{110, 90, 110, 255}, {100, 100, 100}, 10, 0},    // differences are not summed
        {{100, 100, 111, 255}, {100, 100, 100}, 10, 255},
        {{89, 100, 100, 255}, {100, 100, 100}, 10, 255},
        {{0, 0, 0, 255}, {255, 255, 255}, 1, 255},        // no wrap-around of 0 - 255
        {{255, 255, 255, 255}, {0, 0, 0}, 254, 255},
        {{0, 0, 0, 255}, {255, 255, 255}, 255, 0},
        {{0, 255, 0, 255}, {255, 0, 255}, 1000, 0},       // above 255 acts as 255
        {{0, 255, 0, 255}, {255, 0, 255}, LLONG_MAX, 0},
        {{100, 100, 100, 17}, {100, 100, 100}, -5, 0},    // below 0 acts as 0
        {{100, 100, 99, 17}, {100, 100, 100}, -5, 255},
        {{100, 100, 99, 17}, {100, 100, 100}, LLONG_MIN, 255},
    };
    for (const auto& c : cases) {
        // Wide enough for whole blocks of pixels and a remainder.
        const RgbaImage result = matte(solid_rgba(37, 5, c.pixel), c.threshold, c.target);
        // Collects the verdict over all 185 pixels, so a wrong case reports once instead of once
        // for each pixel.
        bool uniform = true;
        for (size_t i = 0; i < result.pixel_count(); ++i) {
            uniform = uniform && result.data()[i * 4 + 3] == c.expected_alpha;
        }
        EXPECT_TRUE(uniform) << "pixel " << int{c.pixel.r} << "," << int{c.pixel.g} << ","
                             << int{c.pixel.b} << " threshold " << c.threshold;
    }
}

// ---- Target colour equal to the sentinel ----

TEST(AlphaFromBorderFloodfill, TargetEqualToSentinelRemovesEveryPixelWithinTolerance) {
    // When the target equals the sentinel, pixels within tolerance already carry the colour that
    // marks removal, so enclosed and unseeded ones go as well. Width 9 has top seeds at 0, 2, 4, 6
    // and 8. In the first picture the 'M' at x 3 misses them, so magenta stays the sentinel and
    // equals the target. In the second, 'M' sits at x 0 and 4, dark magenta takes over, and seeded
    // regions alone go.
    const struct {
        const char* name;
        std::vector<std::string_view> picture;
        Rgb target;
        Rows expected_alpha;
    } cases[] = {
        {"magenta target, no magenta at a seed: enclosed and unseeded magenta go too",
         {"GGGMGGGGG",
          "GKKKKKKKG",
          "GKmMKGGKG",
          "GKKKKGMKG",
          "GGGGGGGGG"},
         MAGENTA,
         {"###.#####",
          "#########",
          "##..#####",
          "######.##",
          "#########"}},
        {"magenta at a seed: dark magenta paints, only seeded regions go",
         {"MMGGMGGGG",
          "GKKKKKKKG",
          "GKmMKGGKG",
          "GKKKKGMKG",
          "GGGGGGGGG"},
         MAGENTA,
         {"..##.####",
          "#########",
          "#########",
          "#########",
          "#########"}},
        {"dark magenta target while magenta sits at a seed",
         {"MGGDGGGGG",
          "GRRRRRRRG",
          "GRDDRGGRG",
          "GRRRRGDRG",
          "GGGGGGGGG"},
         DARK_MAGENTA,
         {"###.#####",
          "#########",
          "##..#####",
          "######.##",
          "#########"}},
    };
    for (const auto& c : cases) {
        const RgbaImage source = image_from_rows(c.picture, PALETTE);
        // Threshold 10 covers 'm', which is 6 away from magenta, so near colours are removed along
        // with exact ones.
        EXPECT_EQ(alpha_rows(matte(source, 10, c.target)), c.expected_alpha) << c.name;
    }
}

// ---- Cross-check against a plain rendering of the definition ----

// The matte exactly as defined: RGB copy, 16-bit differences, prepared image, sentinel fills one
// pixel at a time, alpha from the sentinel.
RgbaImage reference_matte(const RgbaImage& source, long long threshold, Rgb target) {
    const uint32_t w = source.width();
    const uint32_t h = source.height();
    // A separate RGB copy without alpha, so the stored alpha can't influence any step that
    // follows.
    std::vector<Rgb> rgb(source.pixel_count());
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) rgb[size_t{y} * w + x] = source.rgb_at(x, y);
    }
    const Seeds seeds = edge_seed_points(w, h);
    // The colours found at the seed points. As tuples they have the ordering std::set needs.
    std::set<std::tuple<int, int, int>> seed_colors;
    for (const SeedPoint& p : seeds) {
        const Rgb c = rgb[size_t{p.y} * w + p.x];
        seed_colors.insert({c.r, c.g, c.b});
    }
    // Stays in force when the loop finds every candidate among the seed colours.
    Rgb sentinel = MAGENTA;
    for (const Rgb& c : SENTINEL_CANDIDATES) {
        if (!seed_colors.count({c.r, c.g, c.b})) {
            sentinel = c;
            break;
        }
    }
    const int tolerance = static_cast<int>(std::clamp<long long>(threshold, 0, 255));
    // Has to differ from the target, or pixels outside the tolerance would look like background
    // and the fill would run through them. White serves for every target but white itself.
    const Rgb non_background = target == WHITE ? BLACK : WHITE;
    std::vector<Rgb> prepared(rgb.size());
    std::vector<bool> mask(rgb.size());
    for (size_t i = 0; i < rgb.size(); ++i) {
        // Signed 16-bit values hold the whole range from -255 to 255. For 0 against 255 the
        // difference is -255 and its size 255; in 8 bits it would wrap to 1 and pass as a near
        // match.
        const int16_t dr = static_cast<int16_t>(std::abs(int16_t{rgb[i].r} - int16_t{target.r}));
        const int16_t dg = static_cast<int16_t>(std::abs(int16_t{rgb[i].g} - int16_t{target.g}));
        const int16_t db = static_cast<int16_t>(std::abs(int16_t{rgb[i].b} - int16_t{target.b}));
        mask[i] = std::max({dr, dg, db}) <= tolerance;
        // From here on the image has two colours, so the fill can test for equality and needs no
        // tolerance of its own.
        prepared[i] = mask[i] ? target : non_background;
    }
    for (const SeedPoint& seed : seeds) {
        const size_t start = size_t{seed.y} * w + seed.x;
        // Skips seeds outside the tolerance and those an earlier fill has reached. It also covers
        // a target equal to the sentinel: painting would then change nothing, the neighbours would
        // keep matching `original`, and the queue would never run empty.
        if (!mask[start] || prepared[start] == sentinel) continue;
        const Rgb original = prepared[start];
        std::deque<std::pair<uint32_t, uint32_t>> queue{{seed.x, seed.y}};
        // Pixels are painted when they are queued, not when they are taken out, so none enters the
        // queue twice.
        prepared[start] = sentinel;
        while (!queue.empty()) {
            const auto [x, y] = queue.front();
            queue.pop_front();
            // The neighbours are computed as signed 64-bit values, so x - 1 at the left edge is -1
            // and the range check below can reject it. In uint32_t it would wrap to a huge number.
            // Diagonals are left out, which is why contact at a corner doesn't connect.
            const std::pair<int64_t, int64_t> neighbours[] = {{x - 1LL, y}, {x + 1LL, y}, {x, y - 1LL}, {x, y + 1LL}};
            for (const auto& [nx, ny] : neighbours) {
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                Rgb& n = prepared[static_cast<size_t>(ny) * w + static_cast<size_t>(nx)];
                if (n == original) {
                    n = sentinel;
                    queue.emplace_back(static_cast<uint32_t>(nx), static_cast<uint32_t>(ny));
                }
            }
        }
    }
    RgbaImage result = source.clone();
    // Goes by colour and not by what was filled, so with the target equal to the sentinel the
    // pixels that no fill reached become transparent too.
    for (size_t i = 0; i < rgb.size(); ++i) result.data()[i * 4 + 3] = prepared[i] == sentinel ? 0 : 255;
    return result;
}

TEST(AlphaFromBorderFloodfill, MatchesThePlainDefinitionOnRandomImages) {
    // The fixed seed makes a failure repeatable with the same standard library. The distributions
    // used below may draw different values in another one.
    std::mt19937 random(20240607);
    // Few distinct colours, sentinel candidates among them, so regions, collisions of the target
    // with the sentinel and near-tolerance pairs all occur.
    const std::vector<Rgb> colors = {WHITE,          BLACK,           MAGENTA,        DARK_MAGENTA,
                                     {0, 255, 255},  {255, 255, 0},   {123, 45, 67},  {250, 250, 250},
                                     {245, 10, 250}, {120, 50, 60},   {3, 2, 0},      {128, 128, 128}};
    // -3 and 300 lie outside the range and exercise the clamping. Others sit right at distances
    // between the colours: {250, 250, 250} is 5 from white and {245, 10, 250} is 10 from magenta.
    // 0 is listed twice, so it is drawn twice as often.
    const long long thresholds[] = {-3, 0, 0, 1, 5, 6, 10, 20, 128, 255, 300};
    for (int round = 0; round < 3000; ++round) {
        const uint32_t w = std::uniform_int_distribution<uint32_t>(1, 40)(random);
        const uint32_t h = std::uniform_int_distribution<uint32_t>(1, 40)(random);
        // Up to five draws, which may repeat a colour, so some images are a single colour and
        // others break up into small regions.
        const size_t palette_size = std::uniform_int_distribution<size_t>(1, 5)(random);
        std::vector<Rgb> palette;
        for (size_t i = 0; i < palette_size; ++i) {
            palette.push_back(colors[std::uniform_int_distribution<size_t>(0, colors.size() - 1)(random)]);
        }
        RgbaImage source(w, h);
        for (size_t i = 0; i < source.pixel_count(); ++i) {
            const Rgb c = palette[std::uniform_int_distribution<size_t>(0, palette.size() - 1)(random)];
            uint8_t* p = source.data() + i * 4;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            // About a quarter of the pixels start transparent. reference_matte ignores that alpha,
            // so any influence of it on the real result shows as a difference.
            p[3] = static_cast<uint8_t>(random() % 4 == 0 ? 0 : 255);
        }
        // A quarter of the rounds draw the target from the sentinel candidates, so the case where
        // the two are equal comes up often enough to be tested.
        const Rgb target = random() % 4 == 0
                               ? SENTINEL_CANDIDATES[random() % SENTINEL_CANDIDATES.size()]
                               : colors[random() % colors.size()];
        const long long threshold = thresholds[random() % std::size(thresholds)];
        const RgbaImage expected = reference_matte(source, threshold, target);
        const RgbaImage actual = matte(source, threshold, target);
        // Comparing alpha is enough, since matte() has already checked that red, green and blue
        // are unchanged. ASSERT stops at the first bad round, and the message holds its number,
        // size, threshold and target.
        ASSERT_EQ(alpha_rows(actual), alpha_rows(expected))
            << "round " << round << ", " << w << "x" << h << ", threshold " << threshold << ", target "
            << int{target.r} << "," << int{target.g} << "," << int{target.b};
    }
}

TEST(AlphaFromBorderFloodfill, MatchesThePlainDefinitionOnLargerNoisyImages) {
    std::mt19937 random(77);
    for (int round = 0; round < 6; ++round) {
        // Sizes run from 200 to 349 wide and 150 to 299 high, well beyond the 40 of the random
        // test, so fills get much longer.
        const uint32_t w = static_cast<uint32_t>(200 + random() % 150);
        const uint32_t h = static_cast<uint32_t>(150 + random() % 150);
        RgbaImage source(w, h);
        // Light background with noise and dark blobs, so the region has ragged, winding edges.
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                // The picture is cut into cells of 7x5 pixels, and the random term is drawn anew
                // for each pixel. In the cell at the origin the sum is 0, 1 or 2, so about one
                // pixel in three is dark. In the next cell to the right it is 31, 32 or 33, none
                // divisible by 5, so all are light.
                const bool blob = ((x / 7) * 31 + (y / 5) * 17 + random() % 3) % 5 == 0;
                // Adding up to 15 gives at most 255, so the light base of 240 can't overflow a
                // byte.
                const uint8_t base = blob ? 40 : 240;
                testing::set_pixel(source, x, y,
                                   {static_cast<uint8_t>(base + random() % 16),
                                    static_cast<uint8_t>(base + random() % 16),
                                    static_cast<uint8_t>(base + random() % 16), 255});
            }
        }
        // Thresholds run 4, 7, 10, 13, 16 and 19. Light pixels are 0 to 15 away from white, so the
        // first four leave some of them out and make ragged holes, while the last two take in
        // every light pixel. Dark ones are at least 200 away and stay.
        const long long threshold = 4 + round * 3;
        EXPECT_EQ(alpha_rows(matte(source, threshold, WHITE)),
                  alpha_rows(reference_matte(source, threshold, WHITE)))
            << "round " << round;
    }
}

}  // namespace
}  // namespace vitrell
