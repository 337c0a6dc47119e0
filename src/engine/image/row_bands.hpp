#pragma once
// Whole-image passes check the stop token once per band of rows: a band is a few megabytes of
// pixels, so the check costs nothing beside the band's work, and a stop lands within a small
// fraction of a second even on a canvas of hundreds of megapixels.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vitrell {

// About 16 MB of RGBA: a few milliseconds of plain copying or filling.
inline constexpr size_t BAND_PIXELS = size_t{1} << 22;

// The rows of a band when each row costs the work of `row_pixels` pixels; at least one.
[[nodiscard]] constexpr uint32_t rows_per_band(size_t row_pixels) {
    return static_cast<uint32_t>(std::clamp<size_t>(BAND_PIXELS / std::max<size_t>(row_pixels, 1), 1, UINT32_MAX));
}

}  // namespace vitrell
