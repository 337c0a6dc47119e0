#pragma once
// One writer per output format. Each replaces the destination whole or not at all.

#include <filesystem>
#include <optional>

#include "engine/image/image_metadata.hpp"
#include "engine/image/rgba_image.hpp"

namespace vitrell {

// What a writer is asked to write, and where. Every writer takes the same request, so a setting
// that only some formats use joins it as a field and the writers that ignore it stay as they are.
struct WriteRequest {
    inline static const ImageMetadata NO_METADATA{};

    const RgbaImage& image;
    const std::filesystem::path& destination;
    // Written as far as the format holds it.
    const ImageMetadata& metadata = NO_METADATA;
    std::optional<int> quality = std::nullopt;  // 1..100 for the lossy encoders
};

// 8-bit truecolour with alpha, compressed for the smallest output; the resolution as pHYs and the
// colour profile as iCCP.
void write_png(const WriteRequest& request);

// RGB plus one unassociated-alpha extra sample, 8 bits per sample, LZW; the resolution and the
// colour profile in their tags.
void write_tiff(const WriteRequest& request);

}  // namespace vitrell
