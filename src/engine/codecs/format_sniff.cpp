/*
 * Tells an image's format from its first bytes and gives each format its display name. The
 * signatures exclude one another, so the order of the tests does not change the result, and
 * content that matches none, or is too short, is Unknown.
 */
#include <algorithm>

#include "engine/codecs/image_format.hpp"

namespace vitrell {

namespace {

bool starts_with(std::span<const uint8_t> head, std::initializer_list<uint8_t> magic, size_t at = 0) {
    // The length test comes first so that std::equal stays inside head: "WEBP" at 8 needs 12
    // bytes, and 11 are no match.
    return head.size() >= at + magic.size() && std::equal(magic.begin(), magic.end(), head.begin() + at);
}

}  // namespace

ImageFormat sniff_format(std::span<const uint8_t> head) {
    if (starts_with(head, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return ImageFormat::Png;
    if (starts_with(head, {0xFF, 0xD8, 0xFF})) return ImageFormat::Jpeg;
    if (starts_with(head, {'R', 'I', 'F', 'F'}) && starts_with(head, {'W', 'E', 'B', 'P'}, 8)) {
        return ImageFormat::Webp;
    }
    // Classic TIFF (42) and BigTIFF (43), in either byte order.
    if (starts_with(head, {'I', 'I', 42, 0}) || starts_with(head, {'M', 'M', 0, 42}) ||
        starts_with(head, {'I', 'I', 43, 0}) || starts_with(head, {'M', 'M', 0, 43})) {
        return ImageFormat::Tiff;
    }
    if (starts_with(head, {'B', 'M'})) return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

std::string_view format_name(ImageFormat format) {
    switch (format) {
        case ImageFormat::Bmp: return "BMP";
        case ImageFormat::Jpeg: return "JPEG";
        case ImageFormat::Png: return "PNG";
        case ImageFormat::Webp: return "WebP";
        case ImageFormat::Tiff: return "TIFF";
        case ImageFormat::Unknown: break;
    }
    return "未知格式";
}

}  // namespace vitrell
