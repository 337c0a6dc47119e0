#include "engine/image/decoded_image.hpp"

namespace vitrell {

bool layout_has_alpha_channel(PixelLayout layout) {
    return layout == PixelLayout::rgba || layout == PixelLayout::grey_alpha;
}

std::optional<Truncation> missing_rows(uint32_t missing) {
    if (missing == 0) return std::nullopt;
    return Truncation{missing, false};
}

}  // namespace vitrell
