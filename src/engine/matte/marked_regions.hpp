#pragma once
// The regions of an image the user marked to remove or to keep, each grown from its point as the
// border fill grows: through left, right, upper and lower neighbours within the tolerance of the
// colour under the point.

#include <cstddef>
#include <cstdint>

#include "engine/image/rgba_image.hpp"
#include "engine/matte/matte_options.hpp"
#include "engine/matte/pixel_plane.hpp"

namespace vitrell {

enum MarkedPixel : uint8_t {
    UNMARKED,
    MARKED_REMOVE,
    MARKED_KEEP,  // wins where a remove mark reaches too: keeping never loses what the user wants
};

// Per pixel, the mark that covers it. Points outside the image mark nothing.
[[nodiscard]] PixelPlane marked_regions(const RgbaImage& image, const RegionMarks& marks, Tolerance tolerance);

// The points of the marks that lie outside a width x height image.
[[nodiscard]] size_t marks_outside(const RegionMarks& marks, uint32_t width, uint32_t height);

// Alpha 0 on the pixels marked for removal; the rest stays as it is.
void clear_marked_removals(RgbaImage& image, const PixelPlane& marked);

// The pixels marked to keep take their values from `original` with alpha 255.
void restore_marked_keeps(RgbaImage& image, const RgbaImage& original, const PixelPlane& marked);

}  // namespace vitrell
