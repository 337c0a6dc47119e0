// The border flood-fill matte: background pixels within tolerance of a target colour and connected
// to a seed point on the border become transparent.
//
// The matte is defined on a prepared image holding only the target colour (within tolerance) and
// a non-background colour (white, or black for a white target), flood-filled with a sentinel
// colour from each seed point. The non-background colour is never the target nor a sentinel, so
// filling that image amounts to filling the within-tolerance pixels themselves. That is done here
// on the result's own buffer: alpha set to 255 first, then each fill clears the alpha of what it
// reaches, which also keeps it from reaching a pixel twice. No other whole-image buffer is needed.

#include "engine/matte/matte.hpp"

#include "engine/matte/matte_passes.hpp"
#include "engine/matte/region_fill.hpp"
#include "engine/matte/seed_points.hpp"

namespace vitrell {

RgbaImage alpha_from_border_flood_fill(RgbaImage image, Tolerance tolerance, Rgb target) {
    if (image.empty()) return image;

    // The sentinel comes from the source's seed colours alone. When it is the target colour
    // itself, every seed already shows the fill colour, no fill changes anything, and every
    // within-tolerance pixel, connected or not, reads as filled.
    if (sentinel_color(image) == target) {
        detail::set_alpha_by_tolerance(image, target, tolerance);
        return image;
    }

    // A seed point outside the tolerance starts no fill; one inside a region filled already
    // finds it transparent and starts none either.
    detail::set_alpha_opaque(image);
    detail::clear_seeded_regions(image, target, tolerance,
                                 edge_seed_points(image.width(), image.height()),
                                 detail::pending_span_limit(image.pixel_count()));
    return image;
}

}  // namespace vitrell
