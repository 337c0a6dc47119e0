#pragma once
// Width and height of an image in pixels. Every format this program reads keeps its sides within
// 32 bits, so a header's claim fits as well as a decoded raster's size.

#include <cstdint>

namespace vitrell {

struct ImageSize {
    uint32_t width = 0;
    uint32_t height = 0;
    friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

}  // namespace vitrell
