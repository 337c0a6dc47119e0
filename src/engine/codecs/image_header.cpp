/*
 * Picks the format from the file's first bytes, then hands the same open reader to that format's
 * probe.
 */
#include "engine/codecs/image_header.hpp"

#include "engine/codecs/format_table.hpp"
#include "engine/codecs/header_probes.hpp"

namespace vitrell {

std::optional<ImageSize> read_image_size(const std::filesystem::path& path) {
    HeaderReader file(path);
    if (!file.is_open()) return std::nullopt;
    // All or nothing: a file shorter than SNIFF_BYTES gives no size.
    const auto head = file.bytes_at<SNIFF_BYTES>(0);
    if (!head) return std::nullopt;
    const std::optional<ImageFormat> format = sniff_format(*head);
    if (!format) return std::nullopt;
    return format_row(*format).stated_size(file);
}

}  // namespace vitrell
