/*
 * Counts alpha values over a whole image and along its outermost ring, as input for the shares the
 * result types compute.
 */
#include "engine/matte/alpha_coverage.hpp"

namespace vitrell {

TransparentCount count_transparent(const RgbaImage& image) {
    size_t transparent = 0;
    size_t translucent = 0;
    const uint8_t* pixels = image.data();
    for (size_t alpha = 3; alpha < image.byte_size(); alpha += 4) {
        transparent += pixels[alpha] == 0;
        translucent += pixels[alpha] != 0 && pixels[alpha] != 255;
    }
    return {transparent, image.pixel_count(), translucent};
}

BorderCoverage count_border_kept(const RgbaImage& image) {
    const uint32_t width = image.width();
    const uint32_t height = image.height();
    BorderCoverage coverage;
    const auto visit = [&](uint32_t x, uint32_t y) {
        ++coverage.total;
        coverage.kept += image.pixel(x, y)[3] != 0;
    };
    if (width == 0 || height == 0) return coverage;
    for (uint32_t x = 0; x < width; ++x) {
        visit(x, 0);
        // In a one-row image the top and bottom rows coincide, so the second visit is skipped.
        if (height > 1) visit(x, height - 1);
    }
    // Leaves out the corners counted above: a 4x3 image gives 8 + 2 = 10 ring pixels.
    for (uint32_t y = 1; y + 1 < height; ++y) {
        visit(0, y);
        if (width > 1) visit(width - 1, y);
    }
    return coverage;
}

}  // namespace vitrell
