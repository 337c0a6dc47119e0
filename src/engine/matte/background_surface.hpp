#pragma once
// The local colour of a background that drifts across the image (lighting fall-off on a scan,
// a studio backdrop's gradient, vignetting), estimated from the background itself.

#include <cstdint>
#include <optional>

#include "engine/image/rgba_image.hpp"
#include "engine/matte/background_field.hpp"

namespace vitrell {

struct BackgroundSurface {
    BackgroundField field;
    // How far, in levels of the largest channel difference, the background's own pixels stray from
    // the surface (paper grain, sensor and compression noise).
    uint8_t noise = 0;
};

// The image is cut into square cells; the most common colour of each cell is taken for the
// background where it joins, through cells whose colours change gently, the border cells near
// `border_color` (the colour the mode removes). The other cells, covered by the object, take the
// colour of the background cells around them. Nothing when the estimate has too little to go on (an
// image of a few cells, a background seen in few of them) or finds no drift worth following: the
// background's one colour serves better then.
[[nodiscard]] std::optional<BackgroundSurface> estimate_background_surface(const RgbaImage& image, Rgb border_color,
                                                                           uint8_t tolerance);

}  // namespace vitrell
