/*
 * Filters resolution numbers that carry no information and turns a resolution along with its
 * raster.
 */
#include "engine/image/image_metadata.hpp"

#include <cmath>
#include <utility>

namespace vitrell {

std::optional<Resolution> resolution_of(double x, double y, ResolutionUnit unit) {
    const auto usable = [](double value) { return std::isfinite(value) && value > 0; };
    // 72 by 72 without a unit is dropped, while 2 by 1 is kept for its aspect ratio.
    if (!usable(x) || !usable(y) || (unit == ResolutionUnit::unknown && x == y)) return std::nullopt;
    return Resolution{x, y, unit};
}

ImageMetadata oriented(ImageMetadata metadata, Orientation orientation) {
    if (is_quarter_turn(orientation) && metadata.resolution) std::swap(metadata.resolution->x, metadata.resolution->y);
    return metadata;
}

}  // namespace vitrell
