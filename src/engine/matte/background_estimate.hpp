#pragma once
// The background estimate of the automatic mode.

#include "engine/image/rgba_image.hpp"

namespace vitrell {

// The most frequent coarse colour along the whole border (sampled evenly, see border_sampling),
// averaged exactly over the samples that fell into it; white for an empty image.
[[nodiscard]] Rgb dominant_border_color(const RgbaImage& image);

}  // namespace vitrell
