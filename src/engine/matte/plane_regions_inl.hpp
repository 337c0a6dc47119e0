/*
 * Computes a capped distance map in two passes over one plane. The downward sweep marks the
 * sources and carries distances right and down; the upward sweep carries them left and up, so
 * is_source is asked just once per pixel.
 */
#pragma once
// Template definitions of plane_regions.hpp.

#include <algorithm>

#include "platform/stop_scope.hpp"

namespace vitrell {

template <class IsSource>
PixelPlane chessboard_distance(uint32_t width, uint32_t height, uint8_t limit, IsSource&& is_source) {
    PixelPlane distance(width, height, limit);
    const auto step_from = [&](uint8_t& d, uint8_t neighbour) {
        // The comparison also keeps the sum from wrapping: a neighbour below d is at most 254.
        if (neighbour < d) d = std::min<uint8_t>(d, static_cast<uint8_t>(neighbour + 1));
    };
    // Two sweeps, down then up, each taking the neighbours it has already passed.
    for (uint32_t y = 0; y < height; ++y) {
        throw_if_stopped();
        uint8_t* row = distance.row(y);
        const uint8_t* above = y > 0 ? distance.row(y - 1) : nullptr;
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t& d = row[x];
            if (is_source(x, y)) {
                d = 0;
                continue;
            }
            if (x > 0) step_from(d, row[x - 1]);
            if (above) {
                step_from(d, above[x]);
                if (x > 0) step_from(d, above[x - 1]);
                if (x + 1 < width) step_from(d, above[x + 1]);
            }
        }
    }
    // Sources stay 0, as nothing is smaller. For one row of four with its source at x = 2 and
    // limit 255, the first sweep leaves 255, 255, 0, 1 and this one makes it 2, 1, 0, 1.
    for (uint32_t y = height; y-- > 0;) {
        throw_if_stopped();
        uint8_t* row = distance.row(y);
        const uint8_t* below = y + 1 < height ? distance.row(y + 1) : nullptr;
        for (uint32_t x = width; x-- > 0;) {
            uint8_t& d = row[x];
            if (x + 1 < width) step_from(d, row[x + 1]);
            if (below) {
                step_from(d, below[x]);
                if (x > 0) step_from(d, below[x - 1]);
                if (x + 1 < width) step_from(d, below[x + 1]);
            }
        }
    }
    return distance;
}

}  // namespace vitrell
