/*
 * Turns a reader's result upright by running raster and metadata through the two `oriented`
 * overloads with one and the same orientation.
 */
#include "engine/image/decoded_image.hpp"

#include <utility>

namespace vitrell {

bool layout_has_alpha_channel(PixelLayout layout) {
    return layout == PixelLayout::rgba || layout == PixelLayout::grey_alpha;
}

DecodedImage upright(DecodedImage decoded) {
    decoded.rgba = oriented(std::move(decoded.rgba), decoded.orientation);
    decoded.metadata = oriented(std::move(decoded.metadata), decoded.orientation);
    // Reset last, since both calls above read it; a second call then changes nothing.
    decoded.orientation = Orientation::upright;
    return decoded;
}

std::optional<Truncation> missing_rows(uint32_t missing) {
    if (missing == 0) return std::nullopt;
    return Truncation{missing, false};
}

}  // namespace vitrell
