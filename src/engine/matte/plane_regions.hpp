#pragma once
// Connected regions and distances on a plane of pixel classes.

#include <cstdint>
#include <vector>

#include "engine/matte/pixel_plane.hpp"

namespace vitrell {

// Pixels [x_begin, x_end) of row y.
struct PixelRun {
    uint32_t y;
    uint32_t x_begin;
    uint32_t x_end;
};

// The region of pixels of class `from` connected to (x, y) through left, right, upper and lower
// neighbours: every one of them is set to `to` (which must differ from `from`) and `runs` receives
// the region's runs. Nothing happens when (x, y) is not of class `from`. The pending work is a list
// of runs, never the call stack.
void take_region(PixelPlane& classes, uint32_t x, uint32_t y, uint8_t from, uint8_t to, std::vector<PixelRun>& runs);

void set_runs(PixelPlane& plane, const std::vector<PixelRun>& runs, uint8_t value);

// Per pixel, the number of steps (any of the eight neighbours being a step) to the nearest pixel
// where `is_source` holds, limited to `limit`; 0 on the sources, `limit` when there are none.
template <class IsSource>
[[nodiscard]] PixelPlane chessboard_distance(uint32_t width, uint32_t height, uint8_t limit, IsSource&& is_source);

}  // namespace vitrell

#include "engine/matte/plane_regions_inl.hpp"
