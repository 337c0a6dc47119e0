#include "engine/codecs/exif.hpp"

#include <algorithm>
#include <array>

namespace vitrell {

namespace {

constexpr std::array<uint8_t, 6> EXIF_PREFIX = {'E', 'x', 'i', 'f', 0, 0};
constexpr uint16_t ORIENTATION_TAG = 0x0112;
constexpr uint16_t SHORT_TYPE = 3;
constexpr size_t ENTRY_SIZE = 12;

// Numbers of the block's own byte order, read only where the block holds them.
class ExifBytes {
public:
    ExifBytes(std::span<const uint8_t> bytes, bool little) : bytes_(bytes), little_(little) {}

    [[nodiscard]] std::optional<uint32_t> number(size_t at, size_t size) const {
        if (at > bytes_.size() || size > bytes_.size() - at) return std::nullopt;
        uint32_t value = 0;
        for (size_t i = 0; i < size; ++i) {
            const uint8_t byte = bytes_[little_ ? at + size - 1 - i : at + i];
            value = value << 8 | byte;
        }
        return value;
    }

private:
    std::span<const uint8_t> bytes_;
    bool little_;
};

}  // namespace

std::optional<Orientation> exif_orientation(std::span<const uint8_t> exif) {
    if (exif.size() >= EXIF_PREFIX.size() && std::equal(EXIF_PREFIX.begin(), EXIF_PREFIX.end(), exif.begin())) {
        exif = exif.subspan(EXIF_PREFIX.size());
    }
    if (exif.size() < 8) return std::nullopt;
    bool little = false;
    if (exif[0] == 'I' && exif[1] == 'I') {
        little = true;
    } else if (exif[0] != 'M' || exif[1] != 'M') {
        return std::nullopt;
    }
    const ExifBytes bytes(exif, little);
    if (bytes.number(2, 2) != 42u) return std::nullopt;
    const std::optional<uint32_t> directory = bytes.number(4, 4);
    if (!directory) return std::nullopt;
    const std::optional<uint32_t> count = bytes.number(*directory, 2);
    if (!count) return std::nullopt;
    for (uint32_t i = 0; i < *count; ++i) {
        const size_t entry = size_t{*directory} + 2 + size_t{i} * ENTRY_SIZE;
        const std::optional<uint32_t> tag = bytes.number(entry, 2);
        if (!tag) return std::nullopt;
        if (*tag != ORIENTATION_TAG) continue;
        if (bytes.number(entry + 2, 2) != SHORT_TYPE) return std::nullopt;
        const std::optional<uint32_t> value = bytes.number(entry + 8, 2);
        return value ? orientation_from_tag(*value) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace vitrell
