#pragma once
// Whether the border shows a backdrop at all: the automatic mode's estimate is the commonest border
// colour, which a full-bleed photo or a flag also has.

#include "engine/image/rgba_image.hpp"
#include "engine/matte/matte_options.hpp"

namespace vitrell {

// The share (0 to 1) of the border samples (those the estimate reads) that lie within the
// tolerance, and at least a bin's width, of `background`; 1 for an empty image.
[[nodiscard]] double border_agreement(const RgbaImage& image, Rgb background, Tolerance tolerance);

// Below this share the border hardly shows one backdrop colour.
inline constexpr double MIN_BORDER_AGREEMENT = 0.5;

}  // namespace vitrell
