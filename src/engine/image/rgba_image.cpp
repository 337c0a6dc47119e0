/*
 * Allocates rasters after a size check and copies them on request.
 */
#include "engine/image/rgba_image.hpp"

#include <cstring>

#include "engine/image/image_limits.hpp"

namespace vitrell {

RgbaImage::RgbaImage(uint32_t width, uint32_t height) : width_(width), height_(height) {
    // Must come before the allocation, so an oversized claim throws without reserving memory.
    check_image_size(width, height);
    pixels_ = allocate_large_buffer(byte_size());
}

RgbaImage RgbaImage::clone() const {
    RgbaImage copy(width_, height_);
    if (!empty()) std::memcpy(copy.data(), data(), byte_size());
    return copy;
}

}  // namespace vitrell
