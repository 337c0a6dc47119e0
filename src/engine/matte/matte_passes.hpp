#pragma once
// The whole-image alpha passes of the matte, four pixels at a time where SSE2 is available.

#include <cstdint>

#include "engine/image/rgba_image.hpp"
#include "engine/matte/matte_options.hpp"

namespace vitrell::detail {

// Alpha 0 where the pixel is within tolerance of `target`, 255 elsewhere.
void set_alpha_by_tolerance(RgbaImage& image, Rgb target, Tolerance tolerance);

// Alpha 255 everywhere.
void set_alpha_opaque(RgbaImage& image);

}  // namespace vitrell::detail
