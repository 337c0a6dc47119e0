#pragma once
// Placing an image in a canvas of fixed size: scaled to fit (down only, unless asked to enlarge)
// and centred, on transparent pixels.

#include "engine/image/rgba_image.hpp"
#include "engine/output/output_layout.hpp"

namespace vitrell {

// The size `image` takes inside `canvas` keeping its proportions, each side at least 1.
[[nodiscard]] CanvasSize fitted_size(uint32_t width, uint32_t height, CanvasSize canvas, bool enlarge);

// Resamples in linear light with colours weighted by alpha, so that an edge against transparency
// neither darkens nor takes on the colour hidden under transparent pixels.
[[nodiscard]] RgbaImage resized(const RgbaImage& image, CanvasSize size);

[[nodiscard]] RgbaImage fitted_into_canvas(const RgbaImage& image, CanvasSize canvas, bool enlarge);

}  // namespace vitrell
