#pragma once
// Comparing images pixel for pixel, with failures that say where two images part.

#include <gtest/gtest.h>

#include <vector>

#include "engine/image/rgba_image.hpp"
#include "support/fixtures.hpp"

namespace vitrell::testing {

// Every pixel of `image`, row by row from the top.
[[nodiscard]] std::vector<Rgba8> all_pixels(const RgbaImage& image);

// Whether both images have the same size and the same pixels. A failure gives both sizes, or the
// number of differing pixels and the first of them, with both of its values.
[[nodiscard]] ::testing::AssertionResult same_pixels(const RgbaImage& actual, const RgbaImage& expected);

}  // namespace vitrell::testing
