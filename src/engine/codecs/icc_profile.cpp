#include "engine/codecs/icc_profile.hpp"

#include <algorithm>
#include <array>

namespace vitrell {

namespace {

// A 128-byte header and the tag count that follows it.
constexpr size_t SMALLEST_PROFILE = 132;
constexpr size_t SIGNATURE_AT = 36;
constexpr std::array<uint8_t, 4> PROFILE_SIGNATURE = {'a', 'c', 's', 'p'};

}  // namespace

std::vector<uint8_t> usable_icc_profile(std::span<const uint8_t> embedded) {
    if (embedded.size() < SMALLEST_PROFILE) return {};
    const uint32_t stated = uint32_t{embedded[0]} << 24 | uint32_t{embedded[1]} << 16 | uint32_t{embedded[2]} << 8 |
                            uint32_t{embedded[3]};
    if (stated != embedded.size()) return {};
    if (!std::equal(PROFILE_SIGNATURE.begin(), PROFILE_SIGNATURE.end(), embedded.begin() + SIGNATURE_AT)) return {};
    return {embedded.begin(), embedded.end()};
}

}  // namespace vitrell
