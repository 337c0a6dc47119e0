#include "engine/codecs/png_row_filter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace vitrell::testing {
namespace {

constexpr uint8_t NONE = 0;
constexpr uint8_t SUB = 1;
constexpr uint8_t UP = 2;

std::vector<uint8_t> filtered(const RgbaImage& image, RowFilterRule rule) {
    std::vector<uint8_t> out(filtered_row_bytes(image) * image.height());
    filter_png_rows(image, 0, image.height(), out.data(), rule);
    return out;
}

// Row 1 is a ramp rising by 60 per pixel in every channel; row 0 is the same ramp less random
// noise of 0..15. Against row 0 (Up) row 1 leaves the noise: the smallest sum, but four bits a
// byte. Against its left neighbour (Sub) it leaves 60 everywhere: a far larger sum, but one value.
RgbaImage ramp_over_noise(uint32_t width) {
    RgbaImage image(width, 2);
    std::mt19937 random(3);
    for (size_t i = 0; i < image.row_bytes(); ++i) {
        const auto ramp = static_cast<uint8_t>(60 * (i / 4));
        image.row(1)[i] = ramp;
        image.row(0)[i] = static_cast<uint8_t>(ramp - random() % 16);
    }
    return image;
}

TEST(PngRowFilter, TheRulesPickDifferentFiltersWhereSumAndEntropyDisagree) {
    const RgbaImage image = ramp_over_noise(200);
    const size_t row = filtered_row_bytes(image);

    const std::vector<uint8_t> by_sum = filtered(image, RowFilterRule::smallest_sum);
    EXPECT_EQ(by_sum[row], UP);

    const std::vector<uint8_t> by_entropy = filtered(image, RowFilterRule::least_entropy);
    ASSERT_EQ(by_entropy[row], SUB);
    for (size_t i = 4; i < image.row_bytes(); ++i) ASSERT_EQ(by_entropy[row + 1 + i], 60) << "byte " << i;
}

TEST(PngRowFilter, TiesGoToTheLowerFilterTypeUnderEitherRule) {
    // Transparent black throughout: every filter leaves zeros, so each one ties with None.
    RgbaImage image(37, 5);
    for (uint32_t y = 0; y < image.height(); ++y) std::fill_n(image.row(y), image.row_bytes(), uint8_t{0});
    for (const RowFilterRule rule : {RowFilterRule::smallest_sum, RowFilterRule::least_entropy}) {
        const std::vector<uint8_t> out = filtered(image, rule);
        for (uint32_t y = 0; y < image.height(); ++y) EXPECT_EQ(out[y * filtered_row_bytes(image)], NONE) << "row " << y;
    }
}

TEST(PngRowFilter, RowRangesFilterTheSameAsTheWholeImage) {
    RgbaImage image(61, 23);
    std::mt19937 random(9);
    for (uint32_t y = 0; y < image.height(); ++y) {
        for (size_t i = 0; i < image.row_bytes(); ++i) image.row(y)[i] = static_cast<uint8_t>(y * 7 + i + random() % 5);
    }
    const size_t row = filtered_row_bytes(image);
    for (const RowFilterRule rule : {RowFilterRule::smallest_sum, RowFilterRule::least_entropy}) {
        const std::vector<uint8_t> whole = filtered(image, rule);
        std::vector<uint8_t> pieces(whole.size());
        for (const auto& [first, end] : {std::pair<uint32_t, uint32_t>{0, 1}, {1, 10}, {10, 23}}) {
            filter_png_rows(image, first, end, pieces.data() + first * row, rule);
        }
        EXPECT_EQ(pieces, whole);
    }
}

}  // namespace
}  // namespace vitrell::testing
