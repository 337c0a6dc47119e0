#pragma once
// Trimming an image to the pixels one can see.

#include <optional>

#include "engine/image/rgba_image.hpp"
#include "engine/output/output_layout.hpp"

namespace vitrell {

// The smallest rectangle holding every pixel whose alpha is above 0.
struct PixelRect {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Nothing for an image with no visible pixel.
[[nodiscard]] std::optional<PixelRect> visible_bounds(const RgbaImage& image);

// The visible content with `margin` of transparent pixels around it on every side (the margin may
// reach beyond the original image). An image with no visible pixel is returned as it is: there is
// nothing to trim to.
[[nodiscard]] RgbaImage trimmed_to_content(RgbaImage image, Margin margin);

// The image at its size with its visible content moved to the middle (by whole pixels, half a
// pixel left and up when the room cannot be split evenly), so that the content rather than the
// whole image is centred when it is fitted into a canvas at the same scale. The rest is cleared.
[[nodiscard]] RgbaImage centred_on_content(RgbaImage image);

}  // namespace vitrell
