#pragma once
// The quality a lossy writer is asked for, checked once for every format that takes one.

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/utf8_path.hpp"

namespace vitrell {

inline constexpr int LOWEST_QUALITY = 1;
inline constexpr int HIGHEST_QUALITY = 100;

// The quality itself, or an error naming the destination when it lies outside 1 to 100.
inline int checked_quality(int quality, const std::filesystem::path& destination) {
    if (quality < LOWEST_QUALITY || quality > HIGHEST_QUALITY) {
        throw std::invalid_argument(path_to_utf8(destination) +
                                    ": 质量应在 1 到 100 之间：" + std::to_string(quality));
    }
    return quality;
}

}  // namespace vitrell
