#include "engine/codecs/header_probes.hpp"

#include <algorithm>
#include <span>

namespace vitrell {

namespace {

bool is_jpeg_frame_marker(uint8_t marker) {
    // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

std::optional<ImageSize> bmp_stated_size(HeaderReader& file) {
    const auto header = file.bytes_at<12>(14);
    if (!header) return std::nullopt;
    const std::span<const uint8_t> fields(*header);
    if (little_endian_number(fields.first(4)) == 12) {  // the old core header: 16-bit sides
        return ImageSize{little_endian_number(fields.subspan(4, 2)), little_endian_number(fields.subspan(6, 2))};
    }
    // Signed 32-bit sides; a negative height stores the rows top-down.
    const auto width = static_cast<int32_t>(little_endian_number(fields.subspan(4, 4)));
    const auto height = static_cast<int32_t>(little_endian_number(fields.subspan(8, 4)));
    const auto side = [](int32_t value) { return static_cast<uint32_t>(value < 0 ? -int64_t{value} : value); };
    return ImageSize{side(width), side(height)};
}

std::optional<ImageSize> jpeg_stated_size(HeaderReader& file) {
    uint64_t offset = 2;  // after SOI
    // Segments until the frame header; metadata segments (thumbnails included) are skipped whole.
    for (;;) {
        const auto marker = file.bytes_at<2>(offset);
        if (!marker || (*marker)[0] != 0xFF) return std::nullopt;
        const uint8_t code = (*marker)[1];
        if (code == 0xFF) {  // fill byte before a marker
            ++offset;
            continue;
        }
        if (code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {  // no length field
            offset += 2;
            continue;
        }
        if (code == 0xD9 || code == 0xDA) return std::nullopt;  // image or scan data before any frame
        const auto length = file.bytes_at<2>(offset + 2);
        if (!length) return std::nullopt;
        if (is_jpeg_frame_marker(code)) {
            const auto frame = file.bytes_at<5>(offset + 4);  // precision, height, width
            if (!frame) return std::nullopt;
            const std::span<const uint8_t> fields(*frame);
            return ImageSize{big_endian_number(fields.subspan(3, 2)), big_endian_number(fields.subspan(1, 2))};
        }
        const uint32_t segment_length = big_endian_number(*length);
        if (segment_length < 2) return std::nullopt;
        offset += 2 + segment_length;
    }
}

std::optional<ImageSize> webp_stated_size(HeaderReader& file) {
    const auto chunk = file.bytes_at<18>(12);  // first chunk: type, length, its first ten bytes
    if (!chunk) return std::nullopt;
    const std::span<const uint8_t> bytes(*chunk);
    const std::span<const uint8_t> type = bytes.first(4);
    const std::span<const uint8_t> data = bytes.subspan(8);
    const auto is = [&](const char* name) { return std::equal(type.begin(), type.end(), name); };
    if (is("VP8X")) {  // extended: canvas width and height minus one, 24 bits each
        return ImageSize{little_endian_number(data.subspan(4, 3)) + 1,
                         little_endian_number(data.subspan(7, 3)) + 1};
    }
    if (is("VP8L")) {  // lossless: signature byte, then 14-bit width and height minus one
        const uint32_t bits = little_endian_number(data.subspan(1, 4));
        return ImageSize{(bits & 0x3FFF) + 1, (bits >> 14 & 0x3FFF) + 1};
    }
    if (is("VP8 ")) {  // lossy: frame tag, start code, then 14-bit width and height
        return ImageSize{little_endian_number(data.subspan(6, 2)) & 0x3FFFu,
                         little_endian_number(data.subspan(8, 2)) & 0x3FFFu};
    }
    return std::nullopt;
}

std::optional<ImageSize> png_stated_size(HeaderReader& file) {
    // Signature, then the IHDR chunk's length and type, then width and height.
    const auto fields = file.bytes_at<8>(16);
    if (!fields) return std::nullopt;
    const std::span<const uint8_t> sides(*fields);
    return ImageSize{big_endian_number(sides.first(4)), big_endian_number(sides.last(4))};
}

std::optional<ImageSize> tiff_stated_size(HeaderReader& file) {
    const auto header = file.bytes_at<8>(0);
    if (!header) return std::nullopt;
    const bool little = (*header)[0] == 'I';
    const auto number = [little](std::span<const uint8_t> bytes) {
        return little ? little_endian_number(bytes) : big_endian_number(bytes);
    };
    if (number(std::span(*header).subspan(2, 2)) != 42) return std::nullopt;  // BigTIFF
    const uint32_t directory = number(std::span(*header).subspan(4, 4));
    const auto count = file.bytes_at<2>(directory);
    if (!count) return std::nullopt;
    std::optional<uint32_t> width;
    std::optional<uint32_t> height;
    for (uint32_t i = 0; i < number(*count) && !(width && height); ++i) {
        const auto entry = file.bytes_at<12>(uint64_t{directory} + 2 + uint64_t{i} * 12);
        if (!entry) return std::nullopt;
        const std::span<const uint8_t> fields(*entry);
        const uint32_t tag = number(fields.first(2));
        const uint32_t type = number(fields.subspan(2, 2));
        if (tag != 256 && tag != 257) continue;
        // SHORT values sit in the first two bytes of the value field, LONG ones fill it.
        const uint32_t value = type == 3 ? number(fields.subspan(8, 2)) : number(fields.subspan(8, 4));
        (tag == 256 ? width : height) = value;
    }
    if (!width || !height) return std::nullopt;
    return ImageSize{*width, *height};
}

}  // namespace vitrell
