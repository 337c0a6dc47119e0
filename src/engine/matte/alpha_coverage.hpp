#pragma once
// How much of an image a background removal took away.

#include <cstddef>

#include "engine/image/rgba_image.hpp"

namespace vitrell {

struct TransparentCount {
    size_t transparent = 0;  // pixels whose alpha is 0
    size_t total = 0;

    [[nodiscard]] bool all() const { return total > 0 && transparent == total; }
    [[nodiscard]] bool none() const { return transparent == 0; }
    // 0 to 1; 0 for an empty image.
    [[nodiscard]] double share() const {
        return total == 0 ? 0.0 : static_cast<double>(transparent) / static_cast<double>(total);
    }
};

[[nodiscard]] TransparentCount count_transparent(const RgbaImage& image);

// The share (0 to 1) of pixels whose alpha is 0; 0 for an empty image.
[[nodiscard]] inline double transparent_share(const RgbaImage& image) { return count_transparent(image).share(); }

}  // namespace vitrell
