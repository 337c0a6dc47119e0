#pragma once
// What a format reader delivers: the pixels already converted to RGBA in the order the file
// stores them, the file's own pixel layout, which decides whether the image carries real
// transparency, the orientation it is meant to be seen in, and its resolution and colour profile.

#include <cstdint>
#include <optional>

#include "engine/image/image_metadata.hpp"
#include "engine/image/orientation.hpp"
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
    // From the file's orientation tag; a damaged or missing tag leaves the image as stored.
    Orientation orientation = Orientation::upright;
    ImageMetadata metadata{};  // as stored, before any turn
};

// The image turned as its orientation says, with its metadata turned alike; the orientation is
// then upright. A truncation keeps counting rows in the stored order.
[[nodiscard]] DecodedImage upright(DecodedImage decoded);

// A truncation for `missing_rows` rows, or nothing when no row is missing.
[[nodiscard]] std::optional<Truncation> missing_rows(uint32_t missing);

}  // namespace vitrell
