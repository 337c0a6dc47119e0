/*
 * Reads images as flat pixel lists and compares two of them for a test assertion. The comparison
 * runs over the raw four-byte pixels and turns to coordinates and pixel_at only to word a failure.
 */
#include "support/pixel_comparison.hpp"

#include <algorithm>
#include <cstddef>

namespace vitrell::testing {

std::vector<Rgba8> all_pixels(const RgbaImage& image) {
    std::vector<Rgba8> pixels;
    pixels.reserve(image.pixel_count());
    for (uint32_t y = 0; y < image.height(); ++y) {
        for (uint32_t x = 0; x < image.width(); ++x) pixels.push_back(pixel_at(image, x, y));
    }
    return pixels;
}

::testing::AssertionResult same_pixels(const RgbaImage& actual, const RgbaImage& expected) {
    // Sizes go first: the loop below indexes both buffers by the pixel count of `actual`, and a
    // 2x3 and a 3x2 image would agree in that count.
    if (actual.width() != expected.width() || actual.height() != expected.height()) {
        return ::testing::AssertionFailure() << "the image is " << actual.width() << "x" << actual.height()
                                             << ", expected " << expected.width() << "x" << expected.height();
    }
    size_t differing = 0;
    size_t first = 0;
    for (size_t i = 0; i < actual.pixel_count(); ++i) {
        const uint8_t* pixel = actual.data() + i * 4;
        if (std::equal(pixel, pixel + 4, expected.data() + i * 4)) continue;
        // The count is still 0 only at the first difference, so `first` is set once.
        if (differing++ == 0) first = i;
    }
    if (differing == 0) {
        return ::testing::AssertionSuccess() << "all " << actual.pixel_count() << " pixels of the "
                                             << actual.width() << "x" << actual.height() << " images are alike";
    }
    // Back from index to coordinates: index 6 in an image 4 wide is (2, 1).
    const auto x = static_cast<uint32_t>(first % actual.width());
    const auto y = static_cast<uint32_t>(first / actual.width());
    return ::testing::AssertionFailure() << differing << " of " << actual.pixel_count() << " pixels differ, the first at ("
                                         << x << ", " << y << "): " << pixel_at(actual, x, y) << ", expected "
                                         << pixel_at(expected, x, y);
}

}  // namespace vitrell::testing
