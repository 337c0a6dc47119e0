/*
 * Judges a non-empty embedded profile by three header fields, then either copies it whole into the
 * metadata or records there one reason for dropping it.
 */
#include "engine/codecs/icc_profile.hpp"

#include <algorithm>
#include <array>

namespace vitrell {

namespace {

// A 128-byte header and the tag count that follows it.
constexpr size_t SMALLEST_PROFILE = 132;
constexpr size_t COLOUR_SPACE_AT = 16;
constexpr size_t SIGNATURE_AT = 36;
constexpr std::array<uint8_t, 4> PROFILE_SIGNATURE = {'a', 'c', 's', 'p'};
constexpr std::array<uint8_t, 4> RGB_SPACE = {'R', 'G', 'B', ' '};

// Checks no bounds itself: offset plus the length of expected must fit within bytes.
bool holds_at(std::span<const uint8_t> bytes, size_t offset, std::span<const uint8_t> expected) {
    return std::equal(expected.begin(), expected.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

void keep_icc_profile(ImageMetadata& metadata, std::span<const uint8_t> embedded) {
    if (embedded.empty()) return;
    // Big-endian, so 00 00 02 0C states 524. A block too short for the header states 0, which
    // cannot equal its non-empty size, so the || below stops before holds_at could read past the
    // end.
    const uint32_t stated = embedded.size() < SMALLEST_PROFILE
                                ? 0
                                : uint32_t{embedded[0]} << 24 | uint32_t{embedded[1]} << 16 |
                                      uint32_t{embedded[2]} << 8 | uint32_t{embedded[3]};
    if (stated != embedded.size() || embedded.size() > LARGEST_ICC_PROFILE ||
        !holds_at(embedded, SIGNATURE_AT, PROFILE_SIGNATURE)) {
        metadata.dropped_profile = DroppedProfile::unusable;
    } else if (!holds_at(embedded, COLOUR_SPACE_AT, RGB_SPACE)) {
        metadata.dropped_profile = DroppedProfile::other_colour_space;
    } else {
        metadata.icc_profile.assign(embedded.begin(), embedded.end());
    }
}

}  // namespace vitrell
