#pragma once
// What a format reader delivers: the pixels already converted to RGBA, and the file's own
// pixel layout, which decides whether the image carries real transparency.

#include <cstdint>
#include <optional>

#include "engine/image/rgba_image.hpp"

namespace vitrell {

enum class PixelLayout {
    bilevel,
    grey,
    grey_alpha,
    palette,  // with or without transparent entries
    rgb,      // with or without a transparent key colour
    rgba,
    cmyk,
    other,  // YCbCr, Lab, floating point and whatever else a reader converts
};

// True only for layouts with an alpha channel of their own (RGBA, grey+alpha).
[[nodiscard]] bool layout_has_alpha_channel(PixelLayout layout);

// How much of an image a file whose pixel data ended early left undecoded.
struct Truncation {
    uint32_t missing_rows = 0;  // rows the data never reached (of the image's or frame's height)
    // The data ended during a later pass or scan of an interlaced or progressive image: every row
    // has pixels, but without their full detail.
    bool missing_detail = false;
    friend bool operator==(const Truncation&, const Truncation&) = default;
};

struct DecodedImage {
    RgbaImage rgba;
    PixelLayout layout = PixelLayout::rgb;
    std::optional<Truncation> truncation;  // absent when the data held the whole image
};

// A truncation for `missing_rows` rows, or nothing when no row is missing.
[[nodiscard]] std::optional<Truncation> missing_rows(uint32_t missing);

}  // namespace vitrell
