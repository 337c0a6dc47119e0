#pragma once
// Readers that stop early (truncated pixel data) leave the rows they never reached transparent black.

#include <cstring>

#include "engine/image/rgba_image.hpp"

namespace vitrell {

inline void clear_rows_from(RgbaImage& image, uint32_t first_row) {
    if (first_row >= image.height()) return;
    std::memset(image.row(first_row), 0, size_t{image.height() - first_row} * image.row_bytes());
}

}  // namespace vitrell
