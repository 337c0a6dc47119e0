/*
 * Builds the border points from integer edge positions and drops repeats; the colour choice then
 * samples the image at those same points, so both work from one list.
 */
#include "engine/matte/seed_points.hpp"

#include <algorithm>

namespace vitrell {

namespace {

// The lower bound of 1 keeps the division valid if there is only one point per edge.
constexpr uint64_t EDGE_DIVISOR = std::max(SEED_POINTS_PER_EDGE - 1, 1);

// Position i of the evenly spaced positions along an edge of `length` pixels:
// (length - 1) * i / EDGE_DIVISOR rounded to the nearest whole number, halves to the even one,
// in exact integer arithmetic.
uint32_t edge_position(uint32_t length, int i) {
    // Needs length of at least 1, or the subtraction wraps; widening first keeps the product from
    // overflowing.
    const uint64_t product = uint64_t{length - 1} * static_cast<uint64_t>(i);
    uint64_t quotient = product / EDGE_DIVISOR;
    const uint64_t twice_remainder = 2 * (product % EDGE_DIVISOR);
    // Length 4, i = 2: 6 / 4 leaves 1 remainder 2, a tie, and odd 1 becomes 2.
    if (twice_remainder > EDGE_DIVISOR || (twice_remainder == EDGE_DIVISOR && quotient % 2 == 1)) {
        ++quotient;
    }
    return static_cast<uint32_t>(quotient);
}

}  // namespace

std::vector<SeedPoint> edge_seed_points(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return {};
    const uint32_t right = width - 1;
    const uint32_t bottom = height - 1;
    std::vector<SeedPoint> candidates = {{0, 0}, {right, 0}, {0, bottom}, {right, bottom}};
    for (int i = 0; i < SEED_POINTS_PER_EDGE; ++i) {
        const uint32_t fx = edge_position(width, i);
        const uint32_t fy = edge_position(height, i);
        candidates.insert(candidates.end(), {{fx, 0}, {fx, bottom}, {0, fy}, {right, fy}});
    }
    std::vector<SeedPoint> seeds;
    for (const SeedPoint& point : candidates) {
        // The first and last edge positions repeat the corners, and tiny images repeat more;
        // keeping the first occurrence preserves the order.
        if (std::find(seeds.begin(), seeds.end(), point) == seeds.end()) seeds.push_back(point);
    }
    return seeds;
}

Rgb sentinel_color(const RgbaImage& image) {
    std::vector<Rgb> seed_colors;
    for (const SeedPoint& seed : edge_seed_points(image.width(), image.height())) {
        seed_colors.push_back(image.rgb_at(seed.x, seed.y));
    }
    for (const Rgb& candidate : SENTINEL_CANDIDATES) {
        // Only seed pixels are compared, so the chosen colour may still occur elsewhere in the
        // image.
        if (std::find(seed_colors.begin(), seed_colors.end(), candidate) == seed_colors.end()) {
            return candidate;
        }
    }
    return SENTINEL_CANDIDATES.front();
}

}  // namespace vitrell
