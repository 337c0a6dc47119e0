#pragma once
// A pixel of an image by its column and row.

#include <cstdint>

namespace vitrell {

struct ImagePoint {
    uint32_t x = 0;
    uint32_t y = 0;
    friend constexpr bool operator==(const ImagePoint&, const ImagePoint&) = default;
};

}  // namespace vitrell
