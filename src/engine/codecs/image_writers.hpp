#pragma once
// One writer per output format. Each replaces the destination whole or not at all.

#include <filesystem>

#include "engine/image/rgba_image.hpp"

namespace vitrell {

// What a writer is asked to write, and where. Every writer takes the same request, so a setting
// that only some formats use joins it as a field and the writers that ignore it stay as they are.
struct WriteRequest {
    const RgbaImage& image;
    const std::filesystem::path& destination;
};

// 8-bit truecolour with alpha, compressed for the smallest output.
void write_png(const WriteRequest& request);

// RGB plus one unassociated-alpha extra sample, 8 bits per sample, LZW.
void write_tiff(const WriteRequest& request);

}  // namespace vitrell
