#pragma once
// PNG row filtering for 8-bit RGBA: each row gets one of the five filters, chosen per row by one of
// two rules (ties going to the lower filter type).

#include <cstdint>

#include "engine/image/rgba_image.hpp"

namespace vitrell {

enum class RowFilterRule {
    // The smallest sum of absolute (signed) byte values: libpng's own adaptive choice, so the
    // filtered stream matches what libpng would compress.
    smallest_sum,
    // The fewest bits by each row's own byte statistics (order-0 entropy). Costs a histogram per
    // candidate; on photographs the stream then deflates a few percent smaller than with the
    // smallest sum, which lets a faster deflate level still beat zlib on libpng's rows.
    least_entropy,
};

// Bytes of one filtered row: the filter-type byte, then the row's filtered bytes.
inline size_t filtered_row_bytes(const RgbaImage& image) { return image.row_bytes() + 1; }

// Filters rows [first_row, end_row) of `image` into `out`, which holds
// (end_row - first_row) * filtered_row_bytes(image) bytes. Rows are independent of each other's
// output (filters look at the unfiltered rows), so disjoint ranges may be filtered concurrently.
void filter_png_rows(const RgbaImage& image, uint32_t first_row, uint32_t end_row, uint8_t* out,
                     RowFilterRule rule);

}  // namespace vitrell
