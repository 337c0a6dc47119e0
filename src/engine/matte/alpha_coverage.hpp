#pragma once
// How much of an image a background removal took away.

#include <cstddef>

#include "engine/image/rgba_image.hpp"

namespace vitrell {

struct TransparentCount {
    size_t transparent = 0;  // pixels whose alpha is 0
    size_t total = 0;
    size_t translucent = 0;  // pixels whose alpha lies between 0 and 255: a soft edge's share

    [[nodiscard]] bool all() const { return total > 0 && transparent == total; }
    [[nodiscard]] bool none() const { return transparent == 0; }
    // 0 to 1; 0 for an empty image.
    [[nodiscard]] double share() const {
        return total == 0 ? 0.0 : static_cast<double>(transparent) / static_cast<double>(total);
    }
};

[[nodiscard]] TransparentCount count_transparent(const RgbaImage& image);

// How much of the image's outermost ring of pixels a removal kept: an object cut off by the frame,
// or a backdrop left standing, keeps much of it.
struct BorderCoverage {
    size_t kept = 0;   // ring pixels whose alpha is above 0
    size_t total = 0;  // every ring pixel, each counted once

    // 0 to 1; 0 for an empty image.
    [[nodiscard]] double share() const {
        return total == 0 ? 0.0 : static_cast<double>(kept) / static_cast<double>(total);
    }
};

[[nodiscard]] BorderCoverage count_border_kept(const RgbaImage& image);

// The share (0 to 1) of pixels whose alpha is 0; 0 for an empty image.
[[nodiscard]] inline double transparent_share(const RgbaImage& image) { return count_transparent(image).share(); }

}  // namespace vitrell
