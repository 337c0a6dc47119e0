#pragma once
// How a camera stored an image against how it is meant to be seen: the eight orientations of the
// Exif and TIFF orientation tag, and turning a raster upright.

#include <cstdint>
#include <optional>

#include "engine/image/rgba_image.hpp"

namespace vitrell {

// The tag's own values. Each names where the stored first row and first column are seen.
enum class Orientation : uint8_t {
    upright = 1,                  // as stored
    mirrored = 2,                 // first column seen at the right
    upside_down = 3,              // turned half round
    mirrored_upside_down = 4,     // first row seen at the bottom
    transposed = 5,               // first row seen as the left column
    turned_right = 6,             // first row seen as the right column (a quarter turn clockwise)
    transversed = 7,              // first row seen as the right column, first column at the bottom
    turned_left = 8,              // first row seen as the left column, first column at the bottom
};

// The orientation a tag's value names; nothing for a value outside 1..8.
[[nodiscard]] std::optional<Orientation> orientation_from_tag(uint32_t value);

// Whether turning upright swaps width and height (the tag's values 5 to 8).
[[nodiscard]] bool is_quarter_turn(Orientation orientation);

// The raster as it is meant to be seen. Swaps width and height for the quarter turns.
[[nodiscard]] RgbaImage oriented(RgbaImage image, Orientation orientation);

}  // namespace vitrell
