#pragma once
// The one Exif block the engine writes: a resolution, for a container (WebP) that has no field of
// its own for it.

#include <cstdint>
#include <vector>

#include "engine/image/image_metadata.hpp"

namespace vitrell {

// TIFF-structured Exif data without the "Exif\0\0" prefix, as a WebP EXIF chunk holds it: one
// directory with XResolution, YResolution and ResolutionUnit and nothing else. Each number is
// stored as a fraction exact to 1/10000 (whole numbers exactly).
[[nodiscard]] std::vector<uint8_t> exif_with_resolution(const Resolution& resolution);

}  // namespace vitrell
