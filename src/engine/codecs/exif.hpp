#pragma once
// The Exif fields the engine reads: the orientation a camera recorded, and the resolution and the
// software a WebP file can state only there.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/image/image_metadata.hpp"
#include "engine/image/orientation.hpp"

namespace vitrell {

// Each reads the first image directory of an Exif block: the TIFF-structured data, with or without
// the "Exif\0\0" prefix a JPEG's APP1 segment carries. Nothing when the block has no valid field or
// is damaged in any way; such a block is never an error.

// The orientation tag.
[[nodiscard]] std::optional<Orientation> exif_orientation(std::span<const uint8_t> exif);

// The Software tag's text.
[[nodiscard]] std::optional<std::string> exif_software(std::span<const uint8_t> exif);

// XResolution and YResolution in the unit of ResolutionUnit (inches when the tag is absent, as
// TIFF defines it).
[[nodiscard]] std::optional<Resolution> exif_resolution(std::span<const uint8_t> exif);

}  // namespace vitrell
