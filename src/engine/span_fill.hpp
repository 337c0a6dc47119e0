#pragma once
// Four-connected flood fill over a one-byte-per-pixel plane, by spans of a row at a time with an
// explicit, bounded list of spans still to visit, so that neither a huge region nor a maze can
// exhaust the call stack or grow memory beyond a fixed share of the image.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/transparent_processor.hpp"

namespace vitrell::detail {

// What the plane records for each pixel.
enum PlaneValue : uint8_t {
    PLANE_OUTSIDE = 0,  // not fillable
    PLANE_INSIDE = 1,   // fillable, not reached yet
    PLANE_FILLED = 2,   // reached
    PLANE_PENDING = 3,  // reached, neighbours not yet visited (only while a fill runs)
};

// Marks PLANE_FILLED every pixel connected through left, right, upper and lower neighbours of
// value PLANE_INSIDE to a seed point of value PLANE_INSIDE; every other value stays as it is.
// The plane holds width * height values, rows top to bottom. At most `max_pending_spans` spans
// wait at once; spans beyond that are left marked in the plane and picked up by rescans.
void fill_regions_from_seeds(uint8_t* plane, uint32_t width, uint32_t height,
                             std::span<const SeedPoint> seeds, size_t max_pending_spans);

// The pending-span limit the matte uses: a list of at most half a byte per pixel.
size_t pending_span_limit(size_t pixel_count);

}  // namespace vitrell::detail
