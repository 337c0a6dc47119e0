#pragma once
// The border flood-fill matte: background pixels within tolerance of a target colour and connected
// to a seed point on the border become transparent.

#include "engine/image/rgba_image.hpp"
#include "engine/matte/matte_options.hpp"

namespace vitrell {

// Takes the image by value: a caller that no longer needs its image moves it in and the matte
// reuses its buffer; red, green and blue come back unchanged, alpha replaced (0 for background,
// 255 elsewhere).
[[nodiscard]] RgbaImage alpha_from_border_flood_fill(RgbaImage image, Tolerance tolerance, Rgb target);

}  // namespace vitrell
