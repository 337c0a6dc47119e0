#include "batch/in_flight_budget.hpp"

#include <optional>

#include "engine/image_header.hpp"

namespace vitrell::batch {

uint64_t estimated_rgba_bytes(const std::filesystem::path& source) {
    const std::optional<ImageSize> size = read_image_size(source);
    // Sides beyond 32 bits are refused by every decoder; the product then cannot overflow.
    if (!size || size->width > UINT32_MAX || size->height > UINT32_MAX) return UNKNOWN_RGBA_BYTES;
    const uint64_t pixels = size->width * size->height;
    return pixels > UNKNOWN_RGBA_BYTES / 4 ? UNKNOWN_RGBA_BYTES : pixels * 4;
}

}  // namespace vitrell::batch
