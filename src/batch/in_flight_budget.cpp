/*
 * Turns the dimensions in an image's header into the byte count by which a run decides how many
 * files to hold open at once.
 */
#include "batch/in_flight_budget.hpp"

#include <optional>

#include "engine/codecs/image_header.hpp"

namespace vitrell::batch {

uint64_t estimated_rgba_bytes(const std::filesystem::path& source) {
    const std::optional<ImageSize> size = read_image_size(source);
    if (!size) return UNKNOWN_RGBA_BYTES;
    const uint64_t pixels = uint64_t{size->width} * size->height;
    // Dividing the limit first keeps the multiplication by four from wrapping.
    return pixels > UNKNOWN_RGBA_BYTES / 4 ? UNKNOWN_RGBA_BYTES : pixels * 4;
}

}  // namespace vitrell::batch
