#pragma once
// The one Exif block the engine writes, for a container (WebP) that has no fields of its own for
// the software that made it or a resolution.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/image/image_metadata.hpp"

namespace vitrell {

// TIFF-structured Exif data without the "Exif\0\0" prefix, as a WebP EXIF chunk holds it: one
// directory with Software (SOFTWARE_NAME) and, given a resolution, XResolution, YResolution and
// ResolutionUnit, and nothing else. Each number is stored as a fraction exact to 1/10000 (whole
// numbers exactly).
[[nodiscard]] std::vector<uint8_t> exif_for_output(const std::optional<Resolution>& resolution);

}  // namespace vitrell
