#pragma once
// Soft edges for a hard matte: along the edge between the removed background and the kept object,
// each pixel's coverage (fractional alpha) and its object colour with the background taken out.

#include <cstdint>

#include "engine/image/rgba_image.hpp"
#include "engine/matte/background_field.hpp"
#include "engine/matte/pixel_plane.hpp"

namespace vitrell {

// `image` carries the hard matte: alpha 0 on the background, 255 on the object. `distance` is each
// pixel's distance from the background colour (background_distance) and `tolerance` the level up to
// which the matte took a pixel for background. Pixels of the object within the tolerance (a white
// label inside a white-backed logo) stay as they are: only the flood fill's connection tells them
// from the background, and it kept them.
void soften_edges(RgbaImage& image, const BackgroundField& background, const PixelPlane& distance, uint8_t tolerance);

}  // namespace vitrell
