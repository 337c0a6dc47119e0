#pragma once
// A cut-out laid over a plain colour, for outputs that must not be transparent (a JPEG, an ID photo
// on blue).

#include "engine/image/rgba_image.hpp"

namespace vitrell {

// Every pixel becomes opaque: its colour over `background` by its alpha, as an image viewer would
// show it on that colour.
void fill_background(RgbaImage& image, Rgb background);

}  // namespace vitrell
