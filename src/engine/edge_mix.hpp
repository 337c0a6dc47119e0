#pragma once
// An edge pixel read as a mix I = a F + (1 - a) B of an object colour F and the background B: its
// coverage a and F, which is what the result keeps of it.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vitrell {

struct EdgeMix {
    float coverage = 1.0f;  // 0..1
    std::array<uint8_t, 3> color{};
};

// A colour channel worked out in floating point, rounded and limited to 0..255.
[[nodiscard]] inline uint8_t to_level(float value) {
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

struct RefinedPixel {
    uint32_t x;
    uint32_t y;
    EdgeMix mix;
};

}  // namespace vitrell
