/*
 * Palette yields false here, even when some entries are transparent.
 */
#include "engine/decoded_image.hpp"

namespace vitrell {

bool layout_has_alpha_channel(PixelLayout layout) {
    return layout == PixelLayout::Rgba || layout == PixelLayout::GreyAlpha;
}

}  // namespace vitrell
