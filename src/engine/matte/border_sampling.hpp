#pragma once
// Where the background estimate reads the border: evenly thinned positions along the four edges.

#include <algorithm>
#include <cstdint>

namespace vitrell::detail {

// Shorter side per sampled position beyond which the border is thinned.
inline constexpr uint32_t BORDER_SAMPLES_PER_SHORT_EDGE = 300;

// Distance between two sampled positions along an edge: at least 1.
[[nodiscard]] inline uint32_t border_sampling_step(uint32_t width, uint32_t height) {
    return std::max<uint32_t>(1, std::min(width, height) / BORDER_SAMPLES_PER_SHORT_EDGE);
}

// Calls visit(x, y) for every sample in order: the top and bottom rows at x = 0, step, ...
// (top first), then the left and right columns at y = 0, step, ... (left first). A pixel on
// two edges, or an edge shared by a one-pixel-thin image, is visited once per edge it lies on.
template <class Visit>
void for_each_border_sample(uint32_t width, uint32_t height, Visit&& visit) {
    if (width == 0 || height == 0) return;
    const uint32_t step = border_sampling_step(width, height);
    for (uint64_t x = 0; x < width; x += step) {
        visit(static_cast<uint32_t>(x), uint32_t{0});
        visit(static_cast<uint32_t>(x), height - 1);
    }
    for (uint64_t y = 0; y < height; y += step) {
        visit(uint32_t{0}, static_cast<uint32_t>(y));
        visit(width - 1, static_cast<uint32_t>(y));
    }
}

}  // namespace vitrell::detail
