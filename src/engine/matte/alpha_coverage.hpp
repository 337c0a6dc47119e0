#pragma once
// How much of an image a background removal took away.

#include "engine/image/rgba_image.hpp"

namespace vitrell {

// The share (0 to 1) of pixels whose alpha is 0; 0 for an empty image.
[[nodiscard]] double transparent_share(const RgbaImage& image);

}  // namespace vitrell
