/*
 * Holds the process-wide pixel limit, taken from an override or from physical memory, and refuses
 * sizes beyond it.
 */
#include "engine/image/image_limits.hpp"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>

#include "platform/system/memory_size.hpp"

namespace vitrell {

namespace {

// 0 means no override, so the limit from memory applies.
std::atomic<uint64_t> pixel_limit_override{0};

}  // namespace

// The memory figure is read once and kept; the 8 GiB fallback gives 2 GiB of raster, or 536870912
// pixels at 4 bytes each.
uint64_t max_image_pixels() {
    if (const uint64_t chosen = pixel_limit_override.load(std::memory_order_relaxed)) return chosen;
    // A quarter of memory for the raster; never beyond what 32-bit sizes and offsets can address.
    static const uint64_t limit =
        std::min<uint64_t>(platform::physical_memory_bytes().value_or(uint64_t{8} << 30) / 4 / 4, uint64_t{1} << 32);
    return limit;
}

void set_max_image_pixels(uint64_t pixels) {
    pixel_limit_override.store(std::min<uint64_t>(pixels, uint64_t{1} << 32), std::memory_order_relaxed);
}

void check_image_size(uint64_t width, uint64_t height) {
    // Zero sides pass. Dividing rounds down without admitting too much: with a limit of 10 and
    // width 3, height 3 passes and 4 is refused.
    if (width > UINT32_MAX || height > UINT32_MAX ||
        (width != 0 && height > max_image_pixels() / width)) {
        throw std::runtime_error("图像尺寸过大：" + std::to_string(width) + "x" +
                                 std::to_string(height) + "，超出可处理的上限（" +
                                 std::to_string(max_image_pixels() / 1000000) + " 百万像素）");
    }
}

}  // namespace vitrell
