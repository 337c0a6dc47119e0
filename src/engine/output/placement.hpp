#pragma once
// Laying content onto a transparent image row by row, so that no pass first clears the whole image
// and then copies over it: a large canvas is touched once, and a stop lands between two bands.

#include "engine/image/rgba_image.hpp"
#include "engine/output/visible_bounds.hpp"

namespace vitrell {

// Every pixel of `image` outside `kept` becomes transparent black; `kept` must lie within it.
void clear_around(RgbaImage& image, PixelRect kept);

// `area` of `source` copied to (`left`, `top`) of `target`, every other pixel of `target` cleared;
// the copy must fit.
void place_on_clear(RgbaImage& target, const RgbaImage& source, PixelRect area, uint32_t left, uint32_t top);

}  // namespace vitrell
