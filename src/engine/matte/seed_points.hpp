#pragma once
// Where the matte's flood fills start, and the colour they may paint with.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/image/rgba_image.hpp"

namespace vitrell {

struct SeedPoint {
    uint32_t x = 0;
    uint32_t y = 0;
    friend bool operator==(const SeedPoint&, const SeedPoint&) = default;
};

inline constexpr int SEED_POINTS_PER_EDGE = 5;

// Colours the flood fills may paint with, in the order they are tried.
inline constexpr std::array<Rgb, 5> SENTINEL_CANDIDATES = {{
    {255, 0, 255}, {1, 0, 1}, {0, 255, 255}, {255, 255, 0}, {123, 45, 67}}};

// The four corners, then SEED_POINTS_PER_EDGE evenly spaced points along each edge, each point
// once, in that search order; none for an empty image.
[[nodiscard]] std::vector<SeedPoint> edge_seed_points(uint32_t width, uint32_t height);

// The first sentinel candidate that no seed point of the image shows, else the first candidate.
[[nodiscard]] Rgb sentinel_color(const RgbaImage& image);

}  // namespace vitrell
