/*
 * Picks single fields out of the first directory of a TIFF-structured block. Each public function
 * builds a FirstDirectory through of(), which settles the byte order and checks that the
 * directory's entries lie within the block, then asks it for a tag's value. Offsets and values are
 * read through ExifBytes, which gives an empty optional for a range outside the block, and that
 * emptiness is passed up to the caller. The objects only view the caller's bytes; the software
 * text is copied out as a string.
 */
#include "engine/codecs/exif.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "engine/codecs/exif_tags.hpp"

namespace vitrell {

namespace {

constexpr std::array<uint8_t, 6> EXIF_PREFIX = {'E', 'x', 'i', 'f', 0, 0};
using namespace exif_tags;

// Numbers of the block's own byte order, read only where the block holds them.
class ExifBytes {
public:
    ExifBytes(std::span<const uint8_t> bytes, bool little) : bytes_(bytes), little_(little) {}

    // Subtracts instead of adding at + size, which could wrap for a huge offset and pass. In a
    // block of 20 bytes, 8 bytes at 16 fail, since 8 > 20 - 16.
    [[nodiscard]] bool contains(size_t at, size_t size) const {
        return at <= bytes_.size() && size <= bytes_.size() - at;
    }

    [[nodiscard]] std::optional<std::span<const uint8_t>> range(size_t at, size_t size) const {
        if (!contains(at, size)) return std::nullopt;
        return bytes_.subspan(at, size);
    }

    [[nodiscard]] std::optional<uint32_t> number(size_t at, size_t size) const {
        if (!contains(at, size)) return std::nullopt;
        uint32_t value = 0;
        // Takes the most significant byte first, so a little-endian number is walked from its last
        // byte: 2A 00 gives 0x00, then 0x00 << 8 | 0x2A = 42. Beyond four bytes the first ones
        // would be shifted out.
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

// The entries of the block's first image directory.
class FirstDirectory {
public:
    // Nothing when the block has no TIFF header or its directory runs past the block's end.
    static std::optional<FirstDirectory> of(std::span<const uint8_t> exif) {
        // Offsets inside the block count from the TIFF header, so the prefix has to go before one
        // is used.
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
        // With the directory at 8 and 4 entries, bytes 10 to 57 must be there. After this check
        // find() and the readers stay within the block for an entry's own 12 bytes.
        if (!count || !bytes.contains(size_t{*directory} + 2, size_t{*count} * ENTRY_SIZE)) return std::nullopt;
        return FirstDirectory(bytes, *directory, *count);
    }

    // The one SHORT value of a tag.
    [[nodiscard]] std::optional<uint32_t> short_value(uint16_t tag) const {
        const std::optional<size_t> entry = find(tag);
        if (!entry || bytes_.number(*entry + 2, 2) != SHORT_TYPE) return std::nullopt;
        // A SHORT fills the first two bytes of the four-byte value field in either byte order, so
        // offset 8 holds for big-endian blocks too.
        return bytes_.number(*entry + 8, 2);
    }

    [[nodiscard]] bool holds(uint16_t tag) const { return find(tag).has_value(); }

    // The text of an ASCII tag, up to its first NUL: in the entry when it fits in four bytes,
    // else where the entry points.
    [[nodiscard]] std::optional<std::string> ascii_value(uint16_t tag) const {
        const std::optional<size_t> entry = find(tag);
        if (!entry || bytes_.number(*entry + 2, 2) != ASCII_TYPE) return std::nullopt;
        const std::optional<uint32_t> count = bytes_.number(*entry + 4, 4);
        if (!count) return std::nullopt;
        std::optional<uint32_t> at = static_cast<uint32_t>(*entry + 8);
        if (*count > 4) at = bytes_.number(*entry + 8, 4);
        if (!at) return std::nullopt;
        // A count of 0 gives an empty string, not nothing; a range past the block's end gives
        // nothing. Without a NUL the whole range is the text.
        const std::optional<std::span<const uint8_t>> value = bytes_.range(*at, *count);
        if (!value) return std::nullopt;
        const auto end = std::find(value->begin(), value->end(), uint8_t{0});
        return std::string(value->begin(), end);
    }

    // The one RATIONAL value of a tag, stored where the entry points.
    [[nodiscard]] std::optional<double> rational_value(uint16_t tag) const {
        const std::optional<size_t> entry = find(tag);
        if (!entry || bytes_.number(*entry + 2, 2) != RATIONAL_TYPE) return std::nullopt;
        const std::optional<uint32_t> at = bytes_.number(*entry + 8, 4);
        if (!at) return std::nullopt;
        const std::optional<uint32_t> numerator = bytes_.number(*at, 4);
        const std::optional<uint32_t> denominator = bytes_.number(size_t{*at} + 4, 4);
        // A zero denominator counts as no value; 3000000 over 10000 gives 300.
        if (!numerator || !denominator || *denominator == 0) return std::nullopt;
        return static_cast<double>(*numerator) / *denominator;
    }

private:
    FirstDirectory(ExifBytes bytes, uint32_t directory, uint32_t count)
        : bytes_(bytes), directory_(directory), count_(count) {}

    [[nodiscard]] size_t entry_at(uint32_t index) const { return size_t{directory_} + 2 + size_t{index} * ENTRY_SIZE; }

    // Gives the entry's offset in the block, not its index. The scan does not rely on ascending
    // tags, and the first of several equal tags wins.
    [[nodiscard]] std::optional<size_t> find(uint16_t tag) const {
        for (uint32_t i = 0; i < count_; ++i) {
            if (bytes_.number(entry_at(i), 2) == tag) return entry_at(i);
        }
        return std::nullopt;
    }

    ExifBytes bytes_;
    uint32_t directory_;
    uint32_t count_;
};

std::optional<ResolutionUnit> resolution_unit_of(uint32_t tag_value) {
    switch (tag_value) {
        case 1: return ResolutionUnit::unknown;
        case 2: return ResolutionUnit::inch;
        case 3: return ResolutionUnit::centimetre;
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<Orientation> exif_orientation(std::span<const uint8_t> exif) {
    const std::optional<FirstDirectory> directory = FirstDirectory::of(exif);
    if (!directory) return std::nullopt;
    const std::optional<uint32_t> value = directory->short_value(ORIENTATION_TAG);
    return value ? orientation_from_tag(*value) : std::nullopt;
}

std::optional<std::string> exif_software(std::span<const uint8_t> exif) {
    const std::optional<FirstDirectory> directory = FirstDirectory::of(exif);
    if (!directory) return std::nullopt;
    return directory->ascii_value(SOFTWARE_TAG);
}

std::optional<Resolution> exif_resolution(std::span<const uint8_t> exif) {
    const std::optional<FirstDirectory> directory = FirstDirectory::of(exif);
    if (!directory) return std::nullopt;
    const std::optional<double> x = directory->rational_value(X_RESOLUTION_TAG);
    const std::optional<double> y = directory->rational_value(Y_RESOLUTION_TAG);
    if (!x || !y) return std::nullopt;
    std::optional<ResolutionUnit> unit = ResolutionUnit::inch;
    // Inches stand in for a missing tag alone. A tag of another type, or with a value outside 1 to
    // 3, leaves the unit empty and drops the resolution, even when x and y were read.
    if (directory->holds(RESOLUTION_UNIT_TAG)) {
        const std::optional<uint32_t> value = directory->short_value(RESOLUTION_UNIT_TAG);
        unit = value ? resolution_unit_of(*value) : std::nullopt;
    }
    if (!unit) return std::nullopt;
    return resolution_of(*x, *y, *unit);
}

}  // namespace vitrell
