#pragma once
// Baseline for the benchmarks: PNG through libpng, zlib level 9, libpng's default filtering.

#include <cstdint>
#include <vector>

#include "engine/image/rgba_image.hpp"

namespace vitrell::bench {

std::vector<uint8_t> encode_png_baseline(const RgbaImage& image);

}  // namespace vitrell::bench
