#pragma once
// The middle of a count of levels (0..255): how the matte reads a noise or a grain from many
// samples without letting an edge or a speck among them pull it.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vitrell::detail {

// The middle level of `total` counted levels; 0 when none were counted.
[[nodiscard]] inline uint8_t median_level(const std::array<size_t, 256>& counts, size_t total) {
    size_t seen = 0;
    for (size_t level = 0; level < counts.size(); ++level) {
        seen += counts[level];
        if (2 * seen > total) return static_cast<uint8_t>(level);
    }
    return 0;
}

}  // namespace vitrell::detail
