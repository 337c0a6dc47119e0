#pragma once
// PNG row filtering for 8-bit RGBA: each row gets the filter whose output has the smallest sum of
// absolute (signed) byte values, ties going to the lower filter type. That is libpng's own
// adaptive choice, so the filtered stream matches what libpng would compress.

#include <cstdint>

#include "engine/rgba_image.hpp"

namespace vitrell {

// Bytes of one filtered row: the filter-type byte, then the row's filtered bytes.
inline size_t filtered_row_bytes(const RgbaImage& image) { return image.row_bytes() + 1; }

// Filters rows [first_row, end_row) of `image` into `out`, which holds
// (end_row - first_row) * filtered_row_bytes(image) bytes. Rows are independent of each other's
// output (filters look at the unfiltered rows), so disjoint ranges may be filtered concurrently.
void filter_png_rows(const RgbaImage& image, uint32_t first_row, uint32_t end_row, uint8_t* out);

}  // namespace vitrell
