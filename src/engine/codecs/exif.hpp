#pragma once
// The one Exif field the engine reads: the orientation a camera recorded.

#include <cstdint>
#include <optional>
#include <span>

#include "engine/image/orientation.hpp"

namespace vitrell {

// The orientation tag of the first image directory of an Exif block: the TIFF-structured data,
// with or without the "Exif\0\0" prefix a JPEG's APP1 segment carries. Nothing when the block has
// no valid tag or is damaged in any way; such a block is never an error.
[[nodiscard]] std::optional<Orientation> exif_orientation(std::span<const uint8_t> exif);

}  // namespace vitrell
