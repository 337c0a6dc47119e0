#pragma once
// A smaller copy of an image for quick looks: whole blocks of pixels averaged into one.

#include <cstddef>

#include "engine/image/rgba_image.hpp"

namespace vitrell {

// The whole-number factor that brings `width` x `height` within `max_pixels` (1 when it fits).
[[nodiscard]] uint32_t downscale_factor(uint32_t width, uint32_t height, size_t max_pixels);

// Each output pixel averages a `factor` x `factor` block (smaller at the right and bottom edges).
// Colours are weighted by alpha, so the colour hidden under transparent pixels does not bleed into
// the visible ones; a block that is transparent throughout keeps its plain average colour.
[[nodiscard]] RgbaImage downscaled(const RgbaImage& image, uint32_t factor);

}  // namespace vitrell
