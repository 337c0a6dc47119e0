#pragma once
// The matte's flood fill, run directly on the RGBA image: a pixel can be filled while it is opaque
// and within tolerance of the target colour, and filling it sets its alpha to 0. The fill takes a
// row's whole run at once and keeps an explicit, bounded list of runs still to visit, so neither a
// huge region nor a winding one can exhaust the call stack or grow memory beyond a small share of
// the image.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/image/rgba_image.hpp"
#include "engine/matte/matte_options.hpp"
#include "engine/matte/seed_points.hpp"

namespace vitrell::detail {

// Sets alpha 0 on every pixel connected through left, right, upper and lower neighbours that are
// opaque and within tolerance to a seed point that is too. Other pixels keep their alpha. At most
// `max_pending_spans` (at least 2) runs wait at once; runs beyond that are marked in the image and picked up
// by rescans.
void clear_seeded_regions(RgbaImage& image, Rgb target, Tolerance tolerance,
                          std::span<const SeedPoint> seeds, size_t max_pending_spans);

// The limit the matte uses: a pending list of at most a quarter of a byte per pixel.
[[nodiscard]] size_t pending_span_limit(size_t pixel_count);

}  // namespace vitrell::detail
