/*
 * Writes rows once each, clearing what lies outside a rectangle and leaving the inside to a
 * callback, which either keeps the bytes already there or copies them from another image.
 */
#include "engine/output/placement.hpp"

#include <cstring>

#include "engine/image/row_bands.hpp"
#include "platform/stop_scope.hpp"

namespace vitrell {

namespace {

// Clears each row of `image` outside `kept`; `fill_kept(i, bytes)` gives the kept part of the
// rectangle's row i.
template <typename FillKept>
void clear_outside(RgbaImage& image, PixelRect kept, FillKept fill_kept) {
    const size_t line_bytes = image.row_bytes();
    const size_t kept_start = size_t{kept.left} * 4;
    const size_t kept_end = kept_start + size_t{kept.width} * 4;
    StopCheckEvery stop_check(rows_per_band(image.width()));
    for (uint32_t y = 0; y < image.height(); ++y) {
        stop_check.tick();
        uint8_t* row = image.row(y);
        // The first test must come first: above the rectangle the unsigned subtraction would wrap.
        if (y < kept.top || y - kept.top >= kept.height) {
            std::memset(row, 0, line_bytes);
            continue;
        }
        std::memset(row, 0, kept_start);
        fill_kept(y - kept.top, row + kept_start);
        // A rectangle reaching past the right edge would make this length wrap to a huge value.
        std::memset(row + kept_end, 0, line_bytes - kept_end);
    }
}

}  // namespace

void clear_around(RgbaImage& image, PixelRect kept) {
    clear_outside(image, kept, [](uint32_t, uint8_t*) {});
}

// Source and target must be different images, since target rows are cleared while source rows are
// still being read.
void place_on_clear(RgbaImage& target, const RgbaImage& source, PixelRect area, uint32_t left, uint32_t top) {
    const size_t bytes = size_t{area.width} * 4;
    clear_outside(target, PixelRect{left, top, area.width, area.height}, [&](uint32_t i, uint8_t* kept) {
        std::memcpy(kept, source.pixel(area.left, area.top + i), bytes);
    });
}

}  // namespace vitrell
