#pragma once
// What a format reader delivers: the pixels already converted to RGBA, and the file's own
// pixel layout, which decides whether the image carries real transparency.

#include "engine/rgba_image.hpp"

namespace vitrell {

enum class PixelLayout {
    Bilevel,
    Grey,
    GreyAlpha,
    Palette,  // with or without transparent entries
    Rgb,      // with or without a transparent key colour
    Rgba,
    Cmyk,
    Other,  // YCbCr, Lab, floating point and whatever else a reader converts
};

// True only for layouts with an alpha channel of their own (RGBA, grey+alpha).
bool layout_has_alpha_channel(PixelLayout layout);

struct DecodedImage {
    RgbaImage rgba;
    PixelLayout layout = PixelLayout::Rgb;
};

}  // namespace vitrell
