#pragma once
// What an image's border says about its backdrop, and the refinements chosen from it when the user
// leaves the choice to the program: read from the border alone, plus one coarse pass over the image
// where the border does not show one colour.

#include <cstdint>

#include <optional>

#include "engine/image/rgba_image.hpp"
#include "engine/matte/background_surface.hpp"
#include "engine/matte/matte_options.hpp"

namespace vitrell {

struct BackdropReading {
    // The share (0 to 1) of the border's samples that the one backdrop colour explains.
    double agreement = 1.0;
    // The backdrop's colour drifts across the image (a scan's fall-off, a studio gradient) and its
    // local estimate explains the border where the one colour does not.
    bool drifts = false;
    // The median step, in levels, between neighbouring samples along the border: grain and noise.
    uint8_t noise = 0;
    // The backdrop's local colour where it drifts, when it was looked for (see read_backdrop).
    std::optional<BackgroundSurface> surface;
};

// `background` is the colour the mode removes. The drift's surface is estimated where the border does
// not show one colour, and with `surface_wanted` (uneven handling will follow it) whatever the border
// shows: then `surface` is the estimate, nothing meaning no drift to follow.
[[nodiscard]] BackdropReading read_backdrop(const RgbaImage& image, Rgb background, Tolerance tolerance,
                                            bool surface_wanted);

// The refinements that help this image: following the backdrop where it drifts, or else soft edges
// where the backdrop is clean and light or coloured and the image large enough to have edges worth
// softening. Enclosed regions are never cleared by this choice: colour alone cannot tell the inside
// of a ring from a white page inside an icon.
[[nodiscard]] MatteRefinements automatic_refinements(const RgbaImage& image, Rgb background,
                                                     const BackdropReading& reading);

}  // namespace vitrell
