#pragma once
// Following a backdrop whose colour drifts across the image (a scan's fall-off, a studio sweep):
// the distances to its local colour, and what following it may add to the one colour's background.

#include <cstdint>

#include "engine/image/rgba_image.hpp"
#include "engine/matte/background_surface.hpp"
#include "engine/matte/pixel_plane.hpp"

namespace vitrell {

// The distances to a drifting background's local colour (never above the one colour's), and the
// level they are compared with.
struct DriftDistance {
    PixelPlane distance;
    uint8_t level;
};

// `one_colour` holds the distances to the background's one colour, compared with `level`.
[[nodiscard]] DriftDistance drift_distance(const RgbaImage& image, const BackgroundSurface& surface,
                                           const PixelPlane& one_colour, uint8_t level);

// `classes` were found following the drift, `plain` with the one colour alone (both in the classes
// of pixel_classes.hpp). What the drift adds to the plain background stays background only where it
// is reached through wide passages and carries the backdrop's grain; the rest is kept as object.
void keep_only_backdrop_additions(PixelPlane& classes, const PixelPlane& plain, const RgbaImage& image);

}  // namespace vitrell
