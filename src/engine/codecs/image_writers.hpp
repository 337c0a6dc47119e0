#pragma once
// Writers for the two output formats. Each replaces the destination whole or not at all.

#include <filesystem>

#include "engine/image/rgba_image.hpp"

namespace vitrell {

// 8-bit truecolour with alpha, compressed for the smallest output.
void write_png(const RgbaImage& image, const std::filesystem::path& destination);

// RGB plus one unassociated-alpha extra sample, 8 bits per sample, LZW.
void write_tiff(const RgbaImage& image, const std::filesystem::path& destination);

}  // namespace vitrell
