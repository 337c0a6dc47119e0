#include "engine/matte/alpha_coverage.hpp"

#include <gtest/gtest.h>

#include "support/fixtures.hpp"

namespace vitrell {
namespace {

// The outer ring counts each of its pixels once, however thin the image: a single row or column is
// all ring, and an image of no pixels has none.
TEST(AlphaCoverage, TheBorderRingCountsEachPixelOnce) {
    const struct {
        uint32_t width, height;
        size_t ring;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {5, 1, 5}, {1, 5, 5}, {2, 2, 4}, {4, 3, 10}, {20, 20, 76}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const RgbaImage opaque =
            c.width == 0 ? RgbaImage() : testing::solid_rgba(c.width, c.height, {1, 2, 3, 255});
        const BorderCoverage coverage = count_border_kept(opaque);
        EXPECT_EQ(coverage.total, c.ring);
        EXPECT_EQ(coverage.kept, c.ring);
    }
}

// Kept is alpha above 0, translucent alpha strictly between 0 and 255; the middle is no border.
TEST(AlphaCoverage, CountsKeptBorderAndTranslucentPixels) {
    RgbaImage image = testing::solid_rgba(4, 3, {9, 9, 9, 0});
    testing::set_pixel(image, 0, 0, {9, 9, 9, 1});    // on the ring, nearly transparent but kept
    testing::set_pixel(image, 3, 2, {9, 9, 9, 255});  // on the ring
    testing::set_pixel(image, 1, 1, {9, 9, 9, 128});  // inside
    const BorderCoverage border = count_border_kept(image);
    EXPECT_EQ(border.kept, 2u);
    EXPECT_EQ(border.total, 10u);
    EXPECT_DOUBLE_EQ(border.share(), 0.2);
    const TransparentCount count = count_transparent(image);
    EXPECT_EQ(count.transparent, 9u);
    EXPECT_EQ(count.translucent, 2u);
    EXPECT_EQ(count.total, 12u);
}

}  // namespace
}  // namespace vitrell
