/*
 * Checks clear_seeded_regions, which works on an image in place, by looking at the alpha it
 * leaves. Random images are compared with a simple pixel-by-pixel fill written here, and their
 * colours must come out unchanged. Two built shapes, a long winding corridor and one very large
 * plain area, have results known without that reference fill. The random and corridor tests repeat
 * each image with several pending limits, since the limit must not alter the result.
 */
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "engine/matte/region_fill.hpp"
#include "engine/pixel_grid.hpp"

namespace vitrell::detail {
namespace {

using testing::set_pixel;
using testing::Rgba8;

constexpr Rgb TARGET{255, 255, 255};
constexpr uint8_t TOLERANCE = 10;

std::vector<uint8_t> alpha_plane(const RgbaImage& image) {
    std::vector<uint8_t> alpha(image.pixel_count());
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = image.data()[i * 4 + 3];
    return alpha;
}

// Measures against a literal 255 per channel, so it agrees with TARGET only while TARGET is white.
// The largest channel difference decides and the bound is inclusive: a lowest channel of 245 gives
// 10 and passes, 244 gives 11 and fails.
bool fillable(const RgbaImage& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.pixel(x, y);
    return p[3] == 255 && std::max({255 - p[0], 255 - p[1], 255 - p[2]}) <= TOLERANCE;
}

// Breadth-first fill one pixel at a time: the alpha the region fill must leave.
std::vector<uint8_t> reference_alpha(const RgbaImage& image, const std::vector<SeedPoint>& seeds) {
    const uint32_t w = image.width();
    const uint32_t h = image.height();
    std::vector<uint8_t> alpha = alpha_plane(image);
    std::vector<bool> filled(alpha.size());
    for (const SeedPoint& seed : seeds) {
        // Skips a repeated seed, a seed in a region already filled, and one on a pixel that cannot
        // be filled. Seeds must lie inside the image, as nothing checks them here.
        if (filled[size_t{seed.y} * w + seed.x] || !fillable(image, seed.x, seed.y)) continue;
        filled[size_t{seed.y} * w + seed.x] = true;
        std::deque<SeedPoint> queue{seed};
        while (!queue.empty()) {
            const SeedPoint p = queue.front();
            queue.pop_front();
            alpha[size_t{p.y} * w + p.x] = 0;
            const auto visit = [&](uint32_t x, uint32_t y) {
                if (!filled[size_t{y} * w + x] && fillable(image, x, y)) {
                    // Marked when queued, not when taken out, so a pixel reached from two
                    // neighbours enters the queue once.
                    filled[size_t{y} * w + x] = true;
                    queue.push_back({x, y});
                }
            };
            // Coordinates are unsigned, so x - 1 at column 0 would wrap round. Only the four side
            // neighbours are visited: regions touching at a corner stay separate.
            if (p.x > 0) visit(p.x - 1, p.y);
            if (p.x + 1 < w) visit(p.x + 1, p.y);
            if (p.y > 0) visit(p.x, p.y - 1);
            if (p.y + 1 < h) visit(p.x, p.y + 1);
        }
    }
    return alpha;
}

// Small limits push nearly every run through the overflow marks and rescans.
constexpr size_t PENDING_LIMITS[] = {0, 2, 3, 5, 1 << 20};

TEST(RegionFill, MatchesPixelFillOnRandomImages) {
    // The fixed seed repeats the same images on each run, so the round number in a failure message
    // identifies one.
    std::mt19937 random(4242);
    for (int round = 0; round < 400; ++round) {
        const uint32_t w = static_cast<uint32_t>(1 + random() % 70);
        const uint32_t h = static_cast<uint32_t>(1 + random() % 50);
        const unsigned fillable_percent = static_cast<unsigned>(35 + random() % 40);  // around the percolation threshold
        RgbaImage image(w, h);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                // Near white or not, in any one channel; a few within tolerance but not opaque.
                const bool near = random() % 100 < fillable_percent;
                Rgba8 c{255, 255, 255, 255};
                // A near pixel gets a channel of 245 to 255, any other 145 to 244, so both sides
                // of the tolerance boundary occur.
                const uint8_t off = static_cast<uint8_t>(near ? random() % (TOLERANCE + 1) : TOLERANCE + 1 + random() % 100);
                (random() % 3 == 0 ? c.r : random() % 2 == 0 ? c.g : c.b) = static_cast<uint8_t>(255 - off);
                if (random() % 20 == 0) c.a = static_cast<uint8_t>(random() % 2 == 0 ? 0 : 254);
                set_pixel(image, x, y, c);
            }
        }
        std::vector<SeedPoint> seeds;
        for (int i = 0; i < 6; ++i) seeds.push_back({static_cast<uint32_t>(random() % w), static_cast<uint32_t>(random() % h)});
        const std::vector<uint8_t> expected = reference_alpha(image, seeds);
        for (const size_t limit : PENDING_LIMITS) {
            // The fill changes its image, so each limit needs a fresh copy.
            RgbaImage actual = image.clone();
            clear_seeded_regions(actual, TARGET, Tolerance{TOLERANCE}, seeds, limit);
            ASSERT_TRUE(testing::same_rgb(actual, image));
            ASSERT_EQ(alpha_plane(actual), expected) << "round " << round << ", " << w << "x" << h << ", limit " << limit;
        }
    }
}

// A one-pixel corridor that winds back and forth through the whole image: one region whose every
// row is reached from both above and below, as deep as the image is large.
RgbaImage serpentine(uint32_t w, uint32_t h) {
    RgbaImage image = testing::solid_rgba(w, h, {0, 0, 0});
    for (uint32_t y = 0; y < h; y += 2) {
        for (uint32_t x = 0; x < w; ++x) set_pixel(image, x, y, {255, 255, 255});
        // The link to the next white row alternates sides: column w - 1 on row 1, column 0 on row
        // 3.
        if (y + 1 < h) set_pixel(image, (y / 2) % 2 == 0 ? w - 1 : 0, y + 1, {255, 255, 255});
    }
    return image;
}

TEST(RegionFill, FollowsAWindingCorridorToItsEnd) {
    const uint32_t w = 301;
    // An odd height makes the last row, 300, a white one, so the seed lies on the corridor.
    const uint32_t h = 301;
    const RgbaImage image = serpentine(w, h);
    for (const size_t limit : PENDING_LIMITS) {
        RgbaImage actual = image.clone();
        // Seeded at the far end, so the fill must turn at every row.
        clear_seeded_regions(actual, TARGET, Tolerance{TOLERANCE}, std::vector<SeedPoint>{{w - 1, h - 1}}, limit);
        for (size_t i = 0; i < image.pixel_count(); ++i) {
            ASSERT_EQ(actual.data()[i * 4 + 3], image.data()[i * 4] == 255 ? 0 : 255) << "pixel " << i << ", limit " << limit;
        }
    }
}

TEST(RegionFill, OneHugeRegionDoesNotExhaustTheStack) {
    const uint32_t side = 4000;
    RgbaImage image = testing::solid_rgba(side, side, {250, 255, 251});
    clear_seeded_regions(image, TARGET, Tolerance{TOLERANCE}, std::vector<SeedPoint>{{side / 2, side / 2}},
                         pending_span_limit(image.pixel_count()));
    // Folded into one flag, which spares 16 million separate assertions.
    bool all_cleared = true;
    for (size_t i = 0; i < image.pixel_count(); ++i) all_cleared = all_cleared && image.data()[i * 4 + 3] == 0;
    EXPECT_TRUE(all_cleared);
}

}  // namespace
}  // namespace vitrell::detail
